// Formatted output on standard output, standard error or another stream. Through vprintf and
// vfprintf, which glibc fortifies (-D_FORTIFY_SOURCE=2) in C++ for every
// compiler; its printf and fprintf it fortifies there for g++ alone.
#ifndef FORMATTED_OUTPUT_H
#define FORMATTED_OUTPUT_H

#include <cstdarg>
#include <cstdio>

// printf-style wrappers, their formats checked by the compiler.
// NOLINTBEGIN(cert-dcl50-cpp,cppcoreguidelines-pro-bounds-array-to-pointer-decay)
__attribute__((format(printf, 1, 2))) inline void print_formatted(const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    static_cast<void>(std::vprintf(format, arguments));
    va_end(arguments);
}

__attribute__((format(printf, 2, 3))) inline void print_to(std::FILE *stream, const char *format,
                                                           ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    static_cast<void>(std::vfprintf(stream, format, arguments));
    va_end(arguments);
}

__attribute__((format(printf, 1, 2))) inline void print_error(const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    static_cast<void>(std::vfprintf(stderr, format, arguments));
    va_end(arguments);
}
// NOLINTEND(cert-dcl50-cpp,cppcoreguidelines-pro-bounds-array-to-pointer-decay)

#endif
