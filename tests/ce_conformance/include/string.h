/* The C library's string and memory routines that CE's COREDLL exports. */
#ifndef ZORVIK_CE_STRING_H
#define ZORVIK_CE_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* memchr(const void* buf, int c, size_t count);
int memcmp(const void* buf1, const void* buf2, size_t count);
void* memcpy(void* dest, const void* src, size_t count);
void* memmove(void* dest, const void* src, size_t count);
void* memset(void* dest, int c, size_t count);

char* strcat(char* strDestination, const char* strSource);
char* strchr(const char* string, int c);
int strcmp(const char* string1, const char* string2);
char* strcpy(char* strDestination, const char* strSource);
size_t strlen(const char* string);
char* strncat(char* strDest, const char* strSource, size_t count);
int strncmp(const char* string1, const char* string2, size_t count);
char* strncpy(char* strDest, const char* strSource, size_t count);
char* strrchr(const char* string, int c);
char* strstr(const char* string, const char* strCharSet);
int _stricmp(const char* string1, const char* string2);
int _strnicmp(const char* string1, const char* string2, size_t count);

#ifdef __cplusplus
}
#endif

#endif
