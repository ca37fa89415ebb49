/* The C library's formatted output and streams that CE's COREDLL exports. */
#ifndef ZORVIK_CE_STDIO_H
#define ZORVIK_CE_STDIO_H

#include <stdarg.h>
#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The C library's; programs only pass its address. */
typedef struct _FILE FILE;

#define EOF (-1)

int printf(const char* format, ...);
int sprintf(char* buffer, const char* format, ...);
int _snprintf(char* buffer, size_t count, const char* format, ...);
int vsprintf(char* buffer, const char* format, va_list argptr);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list argptr);
int sscanf(const char* buffer, const char* format, ...);

FILE* fopen(const char* filename, const char* mode);
FILE* _wfopen(const wchar_t* filename, const wchar_t* mode);
int fclose(FILE* stream);
size_t fread(void* buffer, size_t size, size_t count, FILE* stream);
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream);
int fflush(FILE* stream);
int fprintf(FILE* stream, const char* format, ...);
int fwprintf(FILE* stream, const wchar_t* format, ...);
char* fgets(char* string, int n, FILE* stream);
int fputs(const char* string, FILE* stream);

#ifdef __cplusplus
}
#endif

#endif
