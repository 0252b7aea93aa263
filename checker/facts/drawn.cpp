#include "drawn.h"

#include <cstdint>
#include <cstring>

#include "../frame/work_memory.h"
#include "row_bands.h"

namespace {

// Flat runs are found from chunks of this many pixels that hold one value.
// A guard, half the shortest run counted.
constexpr long chunk_pixels = 16;
// A run's end is sharp when the next pixel is at least this many levels
// away (a drawn edge); a JPEG's flat blocks step by a level or two, and
// light fades into what it clips. A guard: the tests' JPEGs pass at 2.
constexpr int sharp_step = 4;
// Runs at the limited range's black and white, and beyond, and at the
// row's brightest value are clipped light, not drawn. From the format.
constexpr int clipped_black = 16;
constexpr int clipped_white = 235;
// Drawn: at least half the rows with a picture repeat another row, or at
// least half the frame lies in such runs; and at most one row in so many
// carries noise. Guards.
constexpr long drawn_share = 2;
constexpr long noisy_rows_allowed = 64;
// A JPEG's blocks are this many rows high. From the format.
constexpr long jpeg_block_rows = 8;
// A drawn run fades by at most this many levels a row. A guard: a
// sensor's bars fading to grey fade by a tenth of a level a row.
constexpr int faded_step = 1;

int step_between(int a, int b)
{
    return a > b ? a - b : b - a;
}

// Whether the row above holds the run too, flat over the same pixels at
// a value at most a level away: a drawn shape goes on down the frame (or
// fades), where a JPEG's next block row steps by its DC's quantum.
bool continues(const unsigned char *above, long start, long end, unsigned char value)
{
    const unsigned char first = above[start];
    if (step_between(first, value) > faded_step) {
        return false;
    }
    unsigned char differs = 0;
    for (long column = start + 1; column < end; ++column) {
        differs |= static_cast<unsigned char>(above[column] ^ first);
    }
    return differs == 0;
}

// The rows with a picture (not one value throughout), and those of them
// that are byte for byte a row outside their own JPEG block row.
void count_repeated_rows(const unsigned char *frame, frame_geometry geometry,
                         const row_figures &rows, long *pictured, long *repeated)
{
    *pictured = 0;
    *repeated = 0;
    const std::size_t slots = repeated_row_slots(geometry);
    const std::size_t mark = rows.work->used;
    auto *first_rows = take_array<long>(rows.work, slots);
    if (first_rows == nullptr) {
        return;
    }
    for (std::size_t slot = 0; slot < slots; ++slot) {
        first_rows[slot] = -1;
    }
    const auto width = static_cast<std::size_t>(geometry.width);
    for (long row = 0; row < geometry.height; ++row) {
        if (rows.luma_min[row] == rows.luma_max[row]) {
            continue;
        }
        ++*pictured;
        const std::uint64_t digest = rows.luma_digest[row];
        std::size_t slot = static_cast<std::size_t>(digest) & (slots - 1);
        bool known = false;
        // Each slot keeps the first row of its bytes.
        for (; first_rows[slot] >= 0; slot = (slot + 1) & (slots - 1)) {
            const long first = first_rows[slot];
            if (rows.luma_digest[first] == digest &&
                std::memcmp(frame + first * geometry.width, frame + row * geometry.width, width) ==
                    0) {
                known = true;
                *repeated += first / jpeg_block_rows != row / jpeg_block_rows ? 1 : 0;
                break;
            }
        }
        if (!known) {
            first_rows[slot] = row;
        }
    }
    give_back(rows.work, mark);
}

} // namespace

void measure_drawn_row(const unsigned char *line, long width, long row, const row_figures &rows)
{
    std::uint32_t drawn = 0;
    rows.drawn_pixels[row] = 0;
    // Only the first row of each JPEG block row, beside the last of the
    // block row above: a JPEG's flat blocks end there.
    if (row % jpeg_block_rows != 0 || row == 0) {
        return;
    }
    const unsigned char *above = line - width;
    const long chunks = width / chunk_pixels;
    for (long chunk = 0; chunk < chunks;) {
        const unsigned char *at = line + chunk * chunk_pixels;
        unsigned char differs = 0;
        for (long index = 1; index < chunk_pixels; ++index) {
            differs |= static_cast<unsigned char>(at[index] ^ at[0]);
        }
        if (differs != 0) {
            ++chunk;
            continue;
        }
        // The whole run of the chunk's value.
        const unsigned char value = at[0];
        long start = chunk * chunk_pixels;
        while (start > 0 && line[start - 1] == value) {
            --start;
        }
        long end = (chunk + 1) * chunk_pixels;
        while (end < width && line[end] == value) {
            ++end;
        }
        chunk = (end + chunk_pixels - 1) / chunk_pixels;
        // A row of one value throughout is no run between edges.
        if (end - start < drawn_run_pixels || (start == 0 && end == width) ||
            value <= clipped_black || value >= clipped_white || value == rows.luma_max[row]) {
            continue;
        }
        const bool sharp_start = start == 0 || step_between(value, line[start - 1]) >= sharp_step;
        const bool sharp_end = end == width || step_between(value, line[end]) >= sharp_step;
        if (sharp_start && sharp_end && continues(above, start, end, value)) {
            drawn += static_cast<std::uint32_t>(end - start);
        }
    }
    rows.drawn_pixels[row] = drawn;
}

bool looks_drawn(const unsigned char *frame, frame_geometry geometry, const row_figures &rows)
{
    long noisy = 0;
    std::uint64_t drawn = 0;
    for (long row = 0; row < geometry.height; ++row) {
        noisy += row_carries_noise(geometry.width, rows, row) ? 1 : 0;
        drawn += rows.drawn_pixels[row];
    }
    if (noisy * noisy_rows_allowed > geometry.height) {
        return false;
    }
    // Of the rows measured.
    const auto area = static_cast<std::uint64_t>(geometry.width) *
                      static_cast<std::uint64_t>((geometry.height - 1) / jpeg_block_rows);
    if (area > 0 && drawn * drawn_share >= area) {
        return true;
    }
    long pictured = 0;
    long repeated = 0;
    count_repeated_rows(frame, geometry, rows, &pictured, &repeated);
    return pictured > 0 && repeated * drawn_share >= pictured;
}

std::size_t drawn_steps_memory(frame_geometry geometry)
{
    return memory_for(repeated_row_slots(geometry) * sizeof(long));
}
