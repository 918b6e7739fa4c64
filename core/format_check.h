#pragma once

// Lets the compiler check printf-style calls against their format string.
#if defined(__MINGW32__)
#define KORB_PRINTF_LIKE(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define KORB_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KORB_PRINTF_LIKE(fmt, args)
#endif
