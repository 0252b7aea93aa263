// The checker's reports of its frames: one line a frame for a person, or one
// JSON document for a script.
#ifndef CHECKER_REPORTS_REPORT_H
#define CHECKER_REPORTS_REPORT_H

#include <cstddef>
#include <cstdio>

#include "../frame/finding_text.h"
#include "../frame/findings.h"
#include "../judge/verdict_table.h"

bool frame_passes(const checked_frame &frame);

// "NAME: pass; ..." or "NAME: FAIL: ..." and the verdicts' meanings, a line.
void print_text_frame(std::FILE *out, const checked_frame &frame, frame_geometry geometry);

// The document is {"frames": [FRAME, ...], "pass": BOOL}, a frame a line.
void print_json_start(std::FILE *out);
void print_json_frame(std::FILE *out, const checked_frame &frame, std::size_t index);
void print_json_end(std::FILE *out, bool pass);

#endif
