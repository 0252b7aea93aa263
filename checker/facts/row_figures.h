// What the one pass over a frame's rows finds (frame_pass.h), kept for the
// verdicts that look at rows, bands of rows and blocks of them.
#ifndef CHECKER_FACTS_ROW_FIGURES_H
#define CHECKER_FACTS_ROW_FIGURES_H

#include <cstdint>

#include "../frame/findings.h"
#include "../frame/work_memory.h"

struct flat_census;

struct row_figures {
    unsigned char *luma_min;     // a row
    unsigned char *luma_max;     // a row
    std::uint32_t *chroma_u_sum; // a chroma row
    std::uint32_t *chroma_v_sum;
    unsigned char *chroma_uniform; // a chroma row whose pairs are all one pair
    std::uint32_t *luma_blocks;    // a chroma row's two luma rows, block_count a row
    std::uint32_t *u_blocks;       // a chroma row's Cb sums, block_count a row
    std::uint32_t *v_blocks;
    long block_width; // in luma pixels, which is also in chroma bytes
    long block_count;
    // Taken apart, by allocate_row_detail (row_bands.h).
    std::uint32_t *luma_sum;        // a row
    std::uint64_t *luma_digest;     // a row
    std::uint32_t *luma_extrema;    // a row: samples above or below both neighbours
    std::uint32_t *luma_relief;     // a row: how many levels its blocks' means span
    std::uint32_t *luma_row_blocks; // detail_blocks a row: the sums of its blocks' pairs
    std::int32_t *detail_product;   // detail_blocks a row: the detail's product with the row above
    std::int32_t *detail_energy;    // detail_blocks a row: the detail's own square
    std::int16_t *detail_scratch; // the detail of this row and the one above, this row's pair sums
    // Taken apart, by allocate_dead_figures (stuck_pixels.h).
    std::uint32_t *drawn_pixels;   // a row: in flat runs with sharp ends (drawn.h)
    unsigned char *column_changes; // a column: its bytes' differences from row 0, ored
    std::uint32_t *column_sums;    // a column: its bytes' sum, in every 4th row
    std::uint32_t *column_peaks;   // a column: those rows where it is above both neighbours
    flat_census *flat;             // the flat chunks and specks (stuck_pixels.h)
    // Where all of the above lie, and what the verdicts take while they
    // look.
    work_memory *work;
};

#endif
