// Whether a frame's rows are an interlaced sensor's two fields, one after
// the other: the even rows in the top half, then the odd rows (or the odd
// first). Such a frame is one picture twice, each half squashed.
#ifndef CHECKER_FACTS_FIELDS_H
#define CHECKER_FACTS_FIELDS_H

#include "../frame/findings.h"
#include "row_figures.h"

// From the means of the rows' blocks: the interlaced verdict.
bool rows_are_fields(frame_geometry geometry, const row_figures &rows);

#endif
