// One check of frame files, as the checker's command line asks for it:
// each file read, judged beside those before it, and reported, the report
// written to a stream of the caller's (the checker's standard output, or a
// test's memory stream).
#ifndef CHECKER_CHECK_FILES_H
#define CHECKER_CHECK_FILES_H

#include <cstddef>
#include <cstdio>

#include "frame/geometry.h"

constexpr int check_status_pass = 0;
constexpr int check_status_fail = 1;
constexpr int check_status_trouble = 2;

struct check_options {
    frame_geometry geometry;
    bool json;
    bool png;  // in a build with PNG pictures
    bool show; // not with json
};

// Checks name_count files into out: 0 when every frame passes, 1 when one
// fails, 2 for a file it cannot read, a picture it cannot write or too
// little memory (each told on standard error).
int check_files(const check_options &options, const char *const *names, std::size_t name_count,
                std::FILE *out);

#endif
