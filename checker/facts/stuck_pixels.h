// Dead or stuck pixels: the dead-pixels verdict. In a noisy frame every
// working pixel carries noise, and clipped light is areas, not lines: a
// column or row at one value through the whole frame while its neighbours
// vary, a block of one value that the rest of the frame never holds over a
// block, or single pixels of 0 or 255 far from their neighbours, are dead.
#ifndef CHECKER_FACTS_STUCK_PIXELS_H
#define CHECKER_FACTS_STUCK_PIXELS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "../frame/findings.h"
#include "row_figures.h"

// Where the chunks of 16 pixels of one value lie, by value: a block needs
// 16 rows of them, one above the other.
struct flat_area {
    long first_row; // -1 for none
    long last_row;
    long first_chunk;
    long last_chunk;
    bool has_block;
};

// Each chunk column's flat run down the frame, kept while it goes on and
// added to its value's area where it ends, so that a drawn picture's
// columns of flat chunks cost a comparison a chunk.
struct flat_census {
    std::array<flat_area, 256> values;
    unsigned char *run_value; // a chunk column: the value of its flat run
    long *run_start;          // a chunk column: its flat run's first row, -1 for none
    // Of 0 and of 255: those that sit in noise, and those amid a picture's
    // detail.
    std::array<long, 2> specks;
    std::array<long, 2> textured_specks;
};

// The dead pixels' figures of the one pass, taken from rows->work (with
// drawn.h's).
std::size_t dead_figures_size(frame_geometry geometry);
bool allocate_dead_figures(frame_geometry geometry, row_figures *rows);

// The figures of luma row row; first is the frame's first row.
void measure_dead_row(const unsigned char *line, const unsigned char *first, long width, long row,
                      const row_figures &rows);

// The dead columns, rows, blocks and specks into places; true where there
// are any. It ends the flat runs that reach the frame's last row.
bool find_dead_pixels(const unsigned char *frame, frame_geometry geometry, const row_figures &rows,
                      dead_pixel_places *places);

#endif
