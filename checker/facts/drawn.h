// Whether a frame is drawn rather than light through a lens: the
// test-pattern verdict. A lens never draws: its rows never repeat one
// another, and it leaves no exactly flat runs with sharp ends over most of
// a frame. A frame decoded from a JPEG repeats rows only within its 8-row
// blocks, and its flat blocks step by a level or two, so it is not drawn.
#ifndef CHECKER_FACTS_DRAWN_H
#define CHECKER_FACTS_DRAWN_H

#include <cstddef>

#include "../frame/findings.h"
#include "row_figures.h"

// The flat runs counted are at least this long: far longer than a
// compressed block. A guard.
constexpr long drawn_run_pixels = 32;

// The pixels of the row in flat runs with sharp ends, into
// rows.drawn_pixels[row]; part of the one pass over the rows.
void measure_drawn_row(const unsigned char *line, long width, long row, const row_figures &rows);

// Whether the frame is drawn: its rows repeat rows outside their own 8-row
// block, or most of it lies in flat runs with sharp ends, and hardly a row
// carries noise. False, with rows.work->ran_short, without the memory.
bool looks_drawn(const unsigned char *frame, frame_geometry geometry, const row_figures &rows);

// What looks_drawn takes of rows.work.
std::size_t drawn_steps_memory(frame_geometry geometry);

#endif
