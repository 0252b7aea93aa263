// What the checker and the soak share at their command line's edges: a
// usage error's lines and status, and the last check that their report
// reached its reader.
#ifndef PROGRAM_EXIT_H
#define PROGRAM_EXIT_H

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formatted_output.h"

// "<program>: <problem> '<argument>'", then where to look; ends the program
// with status.
[[noreturn]] inline void usage_error(const char *program, const char *problem, const char *argument,
                                     int status)
{
    print_error("%s: %s '%s'\nTry '%s --help'.\n", program, problem, argument, program);
    std::exit(status);
}

// Flushes and closes standard output, as the GNU tools do at their end; a
// failure (a full disk, an I/O error) gets its line on standard error.
inline bool close_output(const char *program)
{
    const bool failed_before = std::ferror(stdout) != 0;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    if (failed_before || !closed) {
        print_error("%s: write error: %s\n", program,
                    errno != 0 ? std::strerror(errno) : "the output failed");
        return false;
    }
    return true;
}

#endif
