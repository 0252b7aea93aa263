// The one pass over a frame's rows: each row measured once, for every fact
// and verdict that reads rows.
#ifndef CHECKER_FACTS_FRAME_PASS_H
#define CHECKER_FACTS_FRAME_PASS_H

#include <cstddef>

#include "../frame/findings.h"
#include "row_figures.h"

// One pass over the frame: its rows' figures into rows, taken from
// rows->work, the frame's into figures. False when there is too little
// left of it.
bool measure_frame(const unsigned char *frame, frame_geometry geometry, row_figures *rows,
                   frame_figures *figures);

// What measure_frame takes.
std::size_t row_figures_memory(frame_geometry geometry);

#endif
