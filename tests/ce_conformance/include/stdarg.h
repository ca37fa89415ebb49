/* Variable arguments. The device's compiler brings its own; this one names g++'s builtins. */
#ifndef ZORVIK_CE_STDARG_H
#define ZORVIK_CE_STDARG_H

typedef __builtin_va_list va_list;
#define va_start(ap, last) __builtin_va_start(ap, last)
#define va_arg(ap, type) __builtin_va_arg(ap, type)
#define va_end(ap) __builtin_va_end(ap)

#endif
