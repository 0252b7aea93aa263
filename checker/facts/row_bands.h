// What the frame's rows tell of each other: a camera's rows continue one
// another, and no row that carries a sensor's noise is ever byte for byte
// another. The verdicts that rows break: unfilled, torn, garbage, doubled.
#ifndef CHECKER_FACTS_ROW_BANDS_H
#define CHECKER_FACTS_ROW_BANDS_H

#include <cstddef>
#include <cstdint>

#include "../frame/findings.h"
#include "row_figures.h"

// The row's detail is measured in this many blocks across it. A guard.
constexpr long detail_blocks = 16;

// The rows' detail, taken from rows->work.
std::size_t row_detail_size(frame_geometry geometry);
bool allocate_row_detail(frame_geometry geometry, row_figures *rows);

// What the verdicts of rows take of rows.work, at most, one at a time.
std::size_t row_steps_memory(frame_geometry geometry);

// The figures of luma row row that the verdicts of rows need; above is the
// row before it, or null for the first.
void measure_row_detail(const unsigned char *line, const unsigned char *above, long width, long row,
                        const row_figures &rows);

// Whether a luma row carries a sensor's noise (or a photograph's texture):
// a drawn picture repeats its rows, a camera's rows never repeat.
// The sums of the pairs of samples of the row measure_row_detail measured
// last, width / 2 of them.
const std::int16_t *row_pair_sums(long width, const row_figures &rows);

bool row_carries_noise(long width, const row_figures &rows, long row);

// Luma rows never written: 0 under chroma that is 0 too or carries colour
// (where the band is not the dark end of the picture), 0 under neutral
// chroma between rows of a limited range, mid-grey beside rows with a
// sensor's noise, or one fill byte in both planes; and chroma rows of 0.
// Sets the inspection's bands and the luma band's byte; true when either
// holds. The chroma plane is judged only where it is where the file
// says (not sheared) and not all 0.
bool find_unfilled(const unsigned char *frame, frame_geometry geometry, const row_figures &rows,
                   bool judge_chroma, frame_inspection *inspection);

// The first row of another picture (or of the same scene moved) below the
// rows above it, found where the rows on both sides have detail; -1 for none.
long torn_row(frame_geometry geometry, const row_figures &rows);

// The longest band of rows that no camera writes: random bytes, or noisy
// rows that are byte for byte other rows further away than the next.
row_band garbage_rows(const unsigned char *frame, frame_geometry geometry, const row_figures &rows);

// The longest band of noisy rows that are byte for byte the row above.
row_band doubled_rows(const unsigned char *frame, frame_geometry geometry, const row_figures &rows);

// The slots of a table of the rows' digests: a power of two, at least
// twice the rows.
std::size_t repeated_row_slots(frame_geometry geometry);

#endif
