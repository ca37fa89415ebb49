/* Structured exception handling, as CE's compilers provide it: the filter's verdicts, the
   exception record, and GetExceptionInformation inside a filter.

   g++ has no __try/__except. The stand-ins below are compile-only: the guarded block is an
   ordinary block and the filter expression is type-checked but never evaluated, so no handler
   is installed. The images built with them run nowhere; they prove that the source and its
   imports are CE's, not that a handler works. */
#ifndef ZORVIK_CE_EXCPT_H
#define ZORVIK_CE_EXCPT_H

#ifdef __cplusplus
extern "C" {
#endif

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

#define EXCEPTION_MAXIMUM_PARAMETERS 15

typedef struct _EXCEPTION_RECORD {
    unsigned long ExceptionCode;
    unsigned long ExceptionFlags;
    struct _EXCEPTION_RECORD* ExceptionRecord;
    void* ExceptionAddress;
    unsigned long NumberParameters;
    unsigned long ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

/* The processor's registers at the fault; only its address is passed around. */
typedef struct _CONTEXT CONTEXT, *PCONTEXT;

typedef struct _EXCEPTION_POINTERS {
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS, *LPEXCEPTION_POINTERS;

#ifdef __cplusplus
}
#endif

/* Unformatted: clang-format reads __except as the keyword and would split the macro's name. */
/* clang-format off */
#ifdef _MSC_VER
/* A compiler in Microsoft's mode has the keywords; inside a filter the two intrinsics give the
   fault's code and its record with the registers, as Microsoft's excpt.h names them. */
#ifdef __cplusplus
extern "C" {
#endif
unsigned long _exception_code(void);
void* _exception_info(void);
#ifdef __cplusplus
}
#endif
#define GetExceptionCode() _exception_code()
#define GetExceptionInformation() ((EXCEPTION_POINTERS*)_exception_info())
#else
#define __try if (1)
#define __except(filter) else if (sizeof(filter) == 0)
#define GetExceptionInformation() ((EXCEPTION_POINTERS*)0)
#define GetExceptionCode() 0UL
#endif
/* clang-format on */

#endif
