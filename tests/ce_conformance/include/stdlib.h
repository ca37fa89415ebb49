/* The C library's memory, conversion and sorting routines that CE's COREDLL exports. */
#ifndef ZORVIK_CE_STDLIB_H
#define ZORVIK_CE_STDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* malloc(size_t size);
void* calloc(size_t num, size_t size);
void* realloc(void* memblock, size_t size);
void free(void* memblock);

int atoi(const char* string);
long atol(const char* string);
int _wtoi(const wchar_t* string);
long _wtol(const wchar_t* string);
long strtol(const char* nptr, char** endptr, int base);
unsigned long strtoul(const char* nptr, char** endptr, int base);
int abs(int n);
long labs(long n);
int rand(void);
void srand(unsigned int seed);
void qsort(void* base, size_t num, size_t width, int (*compare)(const void*, const void*));
void* bsearch(const void* key, const void* base, size_t num, size_t width,
              int (*compare)(const void*, const void*));

#ifdef __cplusplus
}
#endif

#endif
