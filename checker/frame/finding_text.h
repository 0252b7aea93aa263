// How the findings are written, for a person and for JSON: the pieces
// every verdict's writers and the reports use.
#ifndef CHECKER_FRAME_FINDING_TEXT_H
#define CHECKER_FRAME_FINDING_TEXT_H

#include <cstdio>

#include "findings.h"

void print_text(std::FILE *out, const char *text);

// SEPARATOR"KEY": [FIRST, LAST]
void print_json_band(std::FILE *out, const char *key, row_band band, const char *separator);

// A file name for a terminal: control characters as \xNN, so that each
// frame keeps to its one line.
void print_name(std::FILE *out, const char *name);

// A JSON string for any file name: quotes, backslashes and control
// characters escaped, well-formed UTF-8 kept, and each byte that is not
// part of it given as U+FFFD, the replacement character.
void print_json_string(std::FILE *out, const char *text);

#endif
