#include "stuck_pixels.h"

#include <cstring>

#include "../frame/work_memory.h"
#include "row_bands.h"

namespace {

// Flat chunks of this many pixels make a block: a guard, as are the
// block's sizes. A block is at least 16 rows of such chunks, and at most so
// many pixels each way: larger is an area of light.
constexpr long chunk_pixels = 16;
constexpr long block_rows = 16;
// The chunks are looked at in every so many rows: a block of 16 rows holds
// at least 4 of them.
constexpr long census_rows_apart = 4;
constexpr long largest_block = 128;
// Values that hold blocks in a noisy frame: clipped white and black, and
// dead ones; more are flat parts of a picture without noise. A guard.
constexpr long block_values_allowed = 4;
// A dead block's edge steps by at least this many levels to the picture
// beside it; light clipped amid noise fades into it. A guard.
constexpr int block_edge_step = 16;
// Dead columns and rows come alone or a few side by side; more are a band.
// Guards, as is the share.
constexpr long widest_dead_line = 3;
// A dead column's neighbours hold its value in at most one row in so many.
constexpr long neighbour_alike_share = 4;
// A speck: a run of at most so many pixels of 0 or 255, at least so many
// levels from the pixels on either side and above it (a JPEG's ringing
// clipped at an edge runs along the edge); and there are at least so many
// of them. Guards.
constexpr long widest_speck = 3;
constexpr int speck_step = 64;
constexpr long min_specks = 16;
// A dead pixel sits in noise: its neighbours step by at most so many levels,
// summed, to the pixels beyond them. Clipped highlights of a bright picture
// lie amid its detail (white paint, sharpening's rings); where most specks
// do, they are light: a value's specks count where at most so many lie amid
// detail for each one that sits in noise (a dead pixel lands on detail too).
// Guards: the tests' clipped highlights pass at 53 and 5.
constexpr int noise_around_speck = 48;
constexpr long textured_specks_per_speck = 4;
// A column stuck from a row down to the last: at least so many rows, most
// of them carrying noise, while its neighbours vary there (as a whole dead
// column's do).
constexpr long min_stuck_column_rows = 64;
// A hot column: its mean at least so many levels above the mean of the two
// columns beside it, which differ from each other by at most a share of
// that; above both of them in at least 3 rows of 4 (noise makes it a third
// of a column's rows); and alone, no column within so many each way above
// both its neighbours in half its rows. A thin bright line of a scene
// leans, ends or shades off; a readout's offset holds down the whole
// frame.
constexpr long min_hot_column_levels = 16;
constexpr long hot_neighbours_share = 4;
constexpr long hot_rows_share_of_four = 3;
constexpr long hot_column_alone = 8;
// The columns' sums and peaks are taken in every so many rows: 135 rows
// of 1080 measure a column's mean to a third of a level through a
// sensor's noise (a guard, against the pass's cost).
constexpr long hot_rows_apart = 8;

constexpr std::uint64_t byte_ones = 0x0101010101010101ULL;

int step_between(int a, int b)
{
    return a > b ? a - b : b - a;
}

std::size_t chunk_count(frame_geometry geometry)
{
    return static_cast<std::size_t>(geometry.width / chunk_pixels);
}

// Whether the speck at column, ending before after, sits in noise: the
// pixels beside and above it step little to the pixels beyond them.
bool speck_in_noise(const unsigned char *line, const unsigned char *above, long column, long after,
                    long width, long row)
{
    if (row < 2 || column < 2 || after + 1 >= width) {
        return false;
    }
    const unsigned char *two_above = above - width;
    return step_between(line[column - 1], line[column - 2]) +
               step_between(line[after], line[after + 1]) +
               step_between(above[column], two_above[column]) <=
           noise_around_speck;
}

// The pixels of the chunk at start that begin a speck, into census.
void specks_in(const unsigned char *line, const unsigned char *above, long start, long end,
               long width, long row, flat_census *census)
{
    for (long column = start > 0 ? start : 1; column < end; ++column) {
        const unsigned char value = line[column];
        if ((value != 0 && value != 255) || line[column - 1] == value ||
            step_between(value, above[column]) < speck_step) {
            continue;
        }
        long after = column + 1;
        while (after < width && after - column <= widest_speck && line[after] == value) {
            ++after;
        }
        if (after < width && after - column <= widest_speck &&
            step_between(value, line[column - 1]) >= speck_step &&
            step_between(value, line[after]) >= speck_step) {
            const std::size_t white = value == 255 ? 1 : 0;
            if (speck_in_noise(line, above, column, after, width, row)) {
                ++census->specks[white]; // NOLINT(*-constant-array-index)
            } else {
                ++census->textured_specks[white]; // NOLINT(*-constant-array-index)
            }
        }
    }
}

// At the frame's edge a line of one value may be a border or a header.
bool rows_noisy(long width, const row_figures &rows, long first, long last, long height)
{
    return first >= 0 && last < height && row_carries_noise(width, rows, first) &&
           row_carries_noise(width, rows, last);
}

void keep(std::array<long, dead_places_kept> *list, std::size_t *count, long place)
{
    if (*count < list->size()) {
        (*list)[*count] = place; // NOLINT(*-constant-array-index)
    }
    ++*count;
}

void keep_column(dead_pixel_places *places, long column, row_band rows)
{
    if (places->column_count < places->columns.size()) {
        places->column_rows[places->column_count] = rows; // NOLINT(*-constant-array-index)
    }
    keep(&places->columns, &places->column_count, column);
}

void find_dead_rows(frame_geometry geometry, const row_figures &rows, dead_pixel_places *places)
{
    for (long row = 0; row < geometry.height;) {
        if (rows.luma_min[row] != rows.luma_max[row]) {
            ++row;
            continue;
        }
        long end = row + 1;
        while (end < geometry.height && rows.luma_min[end] == rows.luma_max[end]) {
            ++end;
        }
        if (end - row <= widest_dead_line &&
            rows_noisy(geometry.width, rows, row - 1, end, geometry.height)) {
            for (long dead = row; dead < end; ++dead) {
                keep(&places->rows, &places->row_count, dead);
            }
        }
        row = end;
    }
}

// Whether the column holds value in at most a share of the rows from
// first on.
bool column_varies(const unsigned char *frame, frame_geometry geometry, long column,
                   unsigned char value, long first = 0)
{
    long alike = 0;
    for (long row = first; row < geometry.height; ++row) {
        alike += frame[row * geometry.width + column] == value ? 1 : 0;
    }
    return alike * neighbour_alike_share <= geometry.height - first;
}

// The first row from which the column is stuck to the last, where it is
// stuck over enough noisy rows while it varies before; -1 for none. Walked
// up from the last row: a working column stops within a row or two.
long stuck_from(const unsigned char *frame, frame_geometry geometry, const row_figures &rows,
                long column)
{
    const unsigned char *at = frame + (geometry.height - 1) * geometry.width + column;
    const unsigned char value = *at;
    long first = geometry.height - 1;
    while (first > 0 && at[(first - 1 - (geometry.height - 1)) * geometry.width] == value) {
        --first;
    }
    if (first <= 0 || geometry.height - first < min_stuck_column_rows) {
        return -1;
    }
    long noisy = 0;
    for (long row = first; row < geometry.height; ++row) {
        noisy += row_carries_noise(geometry.width, rows, row) ? 1 : 0;
    }
    return noisy * 2 >= geometry.height - first ? first : -1;
}

void find_dead_columns(const unsigned char *frame, frame_geometry geometry, const row_figures &rows,
                       dead_pixel_places *places)
{
    const long width = geometry.width;
    for (long column = 0; column < width;) {
        if (rows.column_changes[column] != 0) {
            ++column;
            continue;
        }
        long end = column + 1;
        while (end < width && rows.column_changes[end] == 0) {
            ++end;
        }
        const unsigned char value = frame[column];
        if (end - column <= widest_dead_line && column > 0 && end < width &&
            column_varies(frame, geometry, column - 1, value) &&
            column_varies(frame, geometry, end, value)) {
            for (long dead = column; dead < end; ++dead) {
                keep_column(places, dead, {0, geometry.height - 1});
            }
        }
        column = end;
    }
}

// Columns stuck from a row down to the last, a sensor's column fault from
// that row on.
void find_columns_stuck_below(const unsigned char *frame, frame_geometry geometry,
                              const row_figures &rows, dead_pixel_places *places)
{
    const long width = geometry.width;
    const unsigned char *last_line = frame + (geometry.height - 1) * width;
    for (long column = 1; column + 1 < width;) {
        const long first = stuck_from(frame, geometry, rows, column);
        if (first < 0) {
            ++column;
            continue;
        }
        long end = column + 1;
        while (end + 1 < width && stuck_from(frame, geometry, rows, end) >= 0) {
            ++end;
        }
        if (end - column <= widest_dead_line && end < width) {
            for (long dead = column; dead < end; ++dead) {
                const long from = stuck_from(frame, geometry, rows, dead);
                const unsigned char value = last_line[dead];
                if (column_varies(frame, geometry, column - 1, value, from) &&
                    column_varies(frame, geometry, end, value, from)) {
                    keep_column(places, dead, {from, geometry.height - 1});
                }
            }
        }
        column = end;
    }
}

// Whether the column stands above both its neighbours in half its rows or
// more.
bool column_peaks_often(const row_figures &rows, long column, long height)
{
    return static_cast<long>(rows.column_peaks[column]) * 2 >= height;
}

void find_hot_columns(frame_geometry geometry, const row_figures &rows, dead_pixel_places *places)
{
    const long width = geometry.width;
    // The rows summed.
    const long height = (geometry.height + hot_rows_apart - 1) / hot_rows_apart;
    for (long column = 1; column + 1 < width; ++column) {
        const auto here = static_cast<long>(rows.column_sums[column]);
        const auto left = static_cast<long>(rows.column_sums[column - 1]);
        const auto right = static_cast<long>(rows.column_sums[column + 1]);
        const long above = here - (left + right) / 2;
        const long apart = left > right ? left - right : right - left;
        if (rows.column_changes[column] == 0 || above < min_hot_column_levels * height ||
            apart * hot_neighbours_share > above ||
            static_cast<long>(rows.column_peaks[column]) * 4 < hot_rows_share_of_four * height) {
            continue;
        }
        bool alone = true;
        for (long other = column - hot_column_alone; other <= column + hot_column_alone; ++other) {
            alone = alone && (other == column || other < 1 || other + 1 >= width ||
                              !column_peaks_often(rows, other, height));
        }
        if (!alone) {
            continue;
        }
        if (places->hot_column_count < places->hot_columns.size()) {
            const std::size_t at = places->hot_column_count;
            const row_band whole{0, geometry.height - 1};
            places->hot_columns[at] = column;               // NOLINT(*-constant-array-index)
            places->hot_column_rows[at] = whole;            // NOLINT(*-constant-array-index)
            places->hot_column_levels[at] = above / height; // NOLINT(*-constant-array-index)
        }
        ++places->hot_column_count;
    }
}

// The block of one value around the flat chunks of value, its edges found
// in its middle row; false where an edge fades into the picture beside it.
bool block_of(const unsigned char *frame, frame_geometry geometry, const flat_area &area, int value,
              dead_block *block)
{
    const long middle = (area.first_row + area.last_row) / 2;
    const unsigned char *line = frame + middle * geometry.width;
    long start = area.first_chunk * chunk_pixels;
    while (start > 0 && line[start - 1] == value) {
        --start;
    }
    long end = (area.last_chunk + 1) * chunk_pixels;
    while (end < geometry.width && line[end] == value) {
        ++end;
    }
    // Its rows, in the column through its middle.
    const long column = (start + end) / 2;
    long top = area.first_row;
    while (top > 0 && frame[(top - 1) * geometry.width + column] == value) {
        --top;
    }
    long bottom = area.last_row;
    while (bottom + 1 < geometry.height && frame[(bottom + 1) * geometry.width + column] == value) {
        ++bottom;
    }
    *block = {start, top, end - start, bottom - top + 1, value};
    return (start == 0 || step_between(value, line[start - 1]) >= block_edge_step) &&
           (end == geometry.width || step_between(value, line[end]) >= block_edge_step);
}

void find_dead_blocks(const unsigned char *frame, frame_geometry geometry, const row_figures &rows,
                      dead_pixel_places *places)
{
    long values = 0;
    for (const flat_area &area : rows.flat->values) {
        values += area.has_block ? 1 : 0;
    }
    if (values > block_values_allowed) {
        return;
    }
    for (int value = 0; value < 256; ++value) {
        const flat_area &area =
            rows.flat->values[static_cast<std::size_t>(value)]; // NOLINT(*-constant-array-index)
        dead_block block{};
        if (!area.has_block ||
            (area.last_chunk - area.first_chunk + 1) * chunk_pixels > largest_block ||
            area.last_row - area.first_row + 1 > largest_block ||
            !block_of(frame, geometry, area, value, &block)) {
            continue;
        }
        if (places->block_count < places->blocks.size()) {
            places->blocks[places->block_count] = block; // NOLINT(*-constant-array-index)
        }
        ++places->block_count;
    }
}

// The flat run of the chunk column, from its first row to the row looked
// at before end, into its value's area.
void end_run(flat_census *census, long chunk, long end)
{
    const long start = census->run_start[chunk];
    flat_area &area = census->values[census->run_value[chunk]]; // NOLINT(*-constant-array-index)
    if (area.first_row < 0) {
        area = {start, end - census_rows_apart, chunk, chunk, false};
    }
    area.first_row = start < area.first_row ? start : area.first_row;
    const long last = end - census_rows_apart;
    area.last_row = last > area.last_row ? last : area.last_row;
    area.first_chunk = chunk < area.first_chunk ? chunk : area.first_chunk;
    area.last_chunk = chunk > area.last_chunk ? chunk : area.last_chunk;
    area.has_block = area.has_block || end - start >= block_rows;
    census->run_start[chunk] = -1;
}

} // namespace

std::size_t dead_figures_size(frame_geometry geometry)
{
    const std::size_t chunks = chunk_count(geometry);
    const auto columns = static_cast<std::size_t>(geometry.width);
    return memory_for(sizeof(flat_census)) +
           memory_for(static_cast<std::size_t>(geometry.height) * sizeof(std::uint32_t)) +
           memory_for(columns) + 2 * memory_for(columns * sizeof(std::uint32_t)) +
           memory_for(chunks * sizeof(long)) + memory_for(chunks);
}

bool allocate_dead_figures(frame_geometry geometry, row_figures *rows)
{
    const std::size_t chunks = chunk_count(geometry);
    rows->flat = take_array<flat_census>(rows->work, 1);
    rows->drawn_pixels =
        take_array<std::uint32_t>(rows->work, static_cast<std::size_t>(geometry.height));
    rows->column_changes =
        take_array<unsigned char>(rows->work, static_cast<std::size_t>(geometry.width));
    const auto columns = static_cast<std::size_t>(geometry.width);
    rows->column_sums = take_array<std::uint32_t>(rows->work, columns);
    rows->column_peaks = take_array<std::uint32_t>(rows->work, columns);
    auto *run_start = take_array<long>(rows->work, chunks);
    auto *run_value = take_array<unsigned char>(rows->work, chunks);
    if (rows->flat == nullptr || rows->drawn_pixels == nullptr || rows->column_changes == nullptr ||
        rows->column_sums == nullptr || rows->column_peaks == nullptr || run_start == nullptr ||
        run_value == nullptr) {
        return false;
    }
    for (std::size_t column = 0; column < columns; ++column) {
        rows->column_sums[column] = 0;
        rows->column_peaks[column] = 0;
    }
    for (flat_area &area : rows->flat->values) {
        area = {-1, -1, 0, 0, false};
    }
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        run_start[chunk] = -1;
    }
    rows->flat->run_start = run_start;
    rows->flat->run_value = run_value;
    return true;
}

void measure_dead_row(const unsigned char *line, const unsigned char *first, long width, long row,
                      const row_figures &rows)
{
    // Through a local pointer that the stores cannot change, so that the
    // compiler takes many bytes at a time.
    unsigned char *changes = rows.column_changes;
    for (long column = 0; column < width; ++column) {
        changes[column] |= static_cast<unsigned char>(line[column] ^ first[column]);
    }
    if (row % hot_rows_apart == 0) {
        std::uint32_t *sums = rows.column_sums;
        std::uint32_t *peaks = rows.column_peaks;
        for (long column = 0; column < width; ++column) {
            sums[column] += line[column];
        }
        for (long column = 1; column + 1 < width; ++column) {
            peaks[column] += static_cast<std::uint32_t>(line[column] > line[column - 1]) &
                             static_cast<std::uint32_t>(line[column] > line[column + 1]);
        }
    }
    // Specks are rare: only a row that holds 0 or 255 is looked at, and
    // pixel by pixel only where one of them stands out from the pixels
    // left of and above it.
    flat_census &census = *rows.flat;
    if (row > 0 && (rows.luma_min[row] == 0 || rows.luma_max[row] == 255)) {
        const unsigned char *above = line - width;
        unsigned char candidates = 0;
        for (long column = 1; column < width; ++column) {
            const unsigned char value = line[column];
            const unsigned char left = line[column - 1];
            const unsigned char up = above[column];
            const unsigned dark = static_cast<unsigned>(value == 0) &
                                  static_cast<unsigned>(left >= speck_step) &
                                  static_cast<unsigned>(up >= speck_step);
            const unsigned bright = static_cast<unsigned>(value == 255) &
                                    static_cast<unsigned>(left <= 255 - speck_step) &
                                    static_cast<unsigned>(up <= 255 - speck_step);
            candidates |= static_cast<unsigned char>(dark | bright);
        }
        if (candidates != 0) {
            specks_in(line, above, 1, width, width, row, &census);
        }
    }
    if (row % census_rows_apart != 0) {
        return;
    }
    long *run_start = census.run_start;
    unsigned char *run_value = census.run_value;
    const long chunks = width / chunk_pixels;
    for (long chunk = 0; chunk < chunks; ++chunk) {
        // Eight pixels a word: a chunk is flat when both words are its
        // first pixel's eight times.
        const unsigned char *at = line + chunk * chunk_pixels;
        std::uint64_t left = 0;
        std::uint64_t right = 0;
        std::memcpy(&left, at, sizeof left);
        std::memcpy(&right, at + sizeof left, sizeof right);
        const unsigned char value = at[0];
        const std::uint64_t repeated = value * byte_ones;
        const bool flat = left == repeated && right == repeated;
        if (flat && run_start[chunk] >= 0 && run_value[chunk] == value) {
            continue;
        }
        if (run_start[chunk] >= 0) {
            end_run(&census, chunk, row);
        }
        run_start[chunk] = flat ? row : -1;
        run_value[chunk] = value;
    }
}

bool find_dead_pixels(const unsigned char *frame, frame_geometry geometry, const row_figures &rows,
                      dead_pixel_places *places)
{
    *places = dead_pixel_places{};
    for (long chunk = 0; chunk < geometry.width / chunk_pixels; ++chunk) {
        if (rows.flat->run_start[chunk] >= 0) {
            end_run(rows.flat, chunk, round_up(geometry.height, census_rows_apart));
        }
    }
    find_dead_rows(geometry, rows, places);
    find_dead_columns(frame, geometry, rows, places);
    find_columns_stuck_below(frame, geometry, rows, places);
    // Blocks, specks and hot columns only where the picture carries noise.
    long noisy = 0;
    for (long row = 0; row < geometry.height; ++row) {
        noisy += row_carries_noise(geometry.width, rows, row) ? 1 : 0;
    }
    if (noisy * 2 >= geometry.height) {
        find_dead_blocks(frame, geometry, rows, places);
        find_hot_columns(geometry, rows, places);
        // Each value on its own: a bright picture's white highlights leave
        // its black dead pixels counted.
        for (std::size_t white = 0; white < 2; ++white) {
            const long specks = rows.flat->specks[white]; // NOLINT(*-constant-array-index)
            const long textured =
                rows.flat->textured_specks[white]; // NOLINT(*-constant-array-index)
            places->specks += specks * textured_specks_per_speck >= textured ? specks : 0;
        }
        places->specks = places->specks >= min_specks ? places->specks : 0;
    }
    return places->row_count + places->column_count + places->hot_column_count +
                   places->block_count >
               0 ||
           places->specks > 0;
}
