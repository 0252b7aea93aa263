// The files the checker reads: each frame read whole into a buffer of its
// own.
#ifndef CHECKER_FRAME_FILES_H
#define CHECKER_FRAME_FILES_H

#include <cstddef>

#include "reports/report.h"

// The name that begins each of the checker's lines on standard error.
constexpr const char *checker_name = "dual_mipi_min_check";

// "dual_mipi_min_check: NAME: REASON" on standard error.
void report_file_trouble(const char *name, const char *reason);

// A buffer for one frame of frame_size bytes, or null.
unsigned char *allocate_frame(std::size_t frame_size);

// Reads the file into frame_buffer when it has the frame's size (then
// has_figures is set); a file of another size is only measured. False, with
// the reason already on standard error, for a file that cannot be read as a
// frame: missing, unreadable, a directory, a FIFO, shorter than it was.
bool read_frame(const char *name, std::size_t frame_size, unsigned char *frame_buffer,
                checked_frame *frame);

#endif
