// The checker's reports of its frames: one line a frame for a person, or one
// JSON document for a script.
#ifndef CHECKER_FRAME_REPORT_H
#define CHECKER_FRAME_REPORT_H

#include <cstddef>
#include <cstdio>

#include "frame_check.h"
#include "frame_layout.h"

// All that is known of one file once it is checked.
struct checked_frame {
    const char *name;
    std::size_t bytes;
    bool has_figures; // it had the frame's size
    frame_inspection inspection;
    padded_layout layout; // with wrong-size, when found_layout
    bool found_layout;
    const char *const *formats;    // with wrong-size: other formats of its size, or null
    const char *identical_to;      // with identical
    const char *near_identical_to; // with near-identical
    double psnr;                   // with near-identical
    const char *png_name;          // the picture written of it, if one was
    double detail_psnr;            // with near-identical: where the pictures have detail
    const char *nv12_size;         // with wrong-size: a common size whose NV12 frame it is
    const char *copied_from;       // with copied
    row_band copied_rows;          // with copied: the longest band of rows found in copied_from
    // With unlike-exposure, unlike-colour or flipped: the frame of the pair,
    // which shows the same scene, and how this one differs from it.
    const char *scene_of;
    double stops;     // with unlike-exposure
    const char *cast; // with unlike-colour, but where swapped
    double cast_cb;   // levels
    double cast_cr;
    bool swapped;        // with unlike-colour: U and V the other way round
    const char *flipped; // with flipped: vertical, horizontal or both
};

bool frame_passes(const checked_frame &frame);

// A file name for a terminal: control characters as \xNN, so that each
// frame keeps to its one line.
void print_name(std::FILE *out, const char *name);

// A JSON string for any file name: quotes, backslashes and control
// characters escaped, well-formed UTF-8 kept, and each byte that is not
// part of it given as U+FFFD, the replacement character.
void print_json_string(std::FILE *out, const char *text);

// "NAME: pass; ..." or "NAME: FAIL: ..." and the verdicts' meanings, a line.
void print_text_frame(std::FILE *out, const checked_frame &frame, frame_geometry geometry);

// The document is {"frames": [FRAME, ...], "pass": BOOL}, a frame a line.
void print_json_start(std::FILE *out);
void print_json_frame(std::FILE *out, const checked_frame &frame, std::size_t index);
void print_json_end(std::FILE *out, bool pass);

#endif
