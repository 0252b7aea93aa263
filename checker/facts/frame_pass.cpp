/*
 * Goes over a frame's luma rows and then its chroma rows, and fills row_figures with the extremes,
 * block sums and uniformity that later tests read. measure_frame takes the arrays from the working
 * memory, runs the pass, then folds the per-row results into the whole frame's minimum, maximum
 * and means without reading the pixels again. The steps within a luma row depend on one another,
 * so their order matters. The caller sets rows->work beforehand, and the arrays stay in that
 * memory after the return.
 */
#include "frame_pass.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../frame/byte_sums.h"
#include "drawn.h"
#include "row_bands.h"
#include "stuck_pixels.h"

namespace {

// The chroma offset is looked for in blocks of rows this many across.
constexpr long offset_blocks = 32;

// The blocks the rows are summed in, and the bytes of the rows' figures.
long block_width_of(frame_geometry geometry)
{
    // Whole vectors of 16 bytes where the frame is that wide.
    return round_up((geometry.width + offset_blocks - 1) / offset_blocks, 16);
}

// Must agree with the layout in allocate_rows, which takes exactly this many bytes: an array added
// there needs its share here. A 1920 by 1080 frame has blocks 64 wide, so 30 across and 16,200 in
// all; that makes 49,680 words and 2,700 single bytes, 201,420 bytes together.
std::size_t rows_size(frame_geometry geometry)
{
    const auto luma_rows = static_cast<std::size_t>(geometry.height);
    const std::size_t chroma_rows = luma_rows / 2;
    const long block_width = block_width_of(geometry);
    const auto blocks =
        static_cast<std::size_t>((geometry.width + block_width - 1) / block_width) * chroma_rows;
    const std::size_t words = chroma_rows * 2 + blocks * 3;
    return words * sizeof(std::uint32_t) + luma_rows * 2 + chroma_rows;
}

// Takes one piece of memory and cuts it into all the arrays, so there is a single failure to
// handle. On false the array pointers are not set.
bool allocate_rows(frame_geometry geometry, row_figures *rows)
{
    const auto luma_rows = static_cast<std::size_t>(geometry.height);
    const std::size_t chroma_rows = luma_rows / 2;
    rows->block_width = block_width_of(geometry);
    rows->block_count = (geometry.width + rows->block_width - 1) / rows->block_width;
    const auto blocks = static_cast<std::size_t>(rows->block_count) * chroma_rows;
    const std::size_t words = chroma_rows * 2 + blocks * 3;
    auto *base = static_cast<unsigned char *>(take_memory(rows->work, rows_size(geometry)));
    if (base == nullptr) {
        return false;
    }
    // The 32-bit arrays come first and the byte arrays last, so that no word lands on an odd
    // address behind a run of bytes.
    auto *word = reinterpret_cast<std::uint32_t *>(base); // NOLINT(*-reinterpret-cast)
    rows->chroma_u_sum = word;
    rows->chroma_v_sum = word + chroma_rows;
    // Luma has one row of blocks for two rows of pixels, the same shape as the Cb and Cr blocks,
    // so one index reaches the luma and the chroma of the same place.
    rows->luma_blocks = word + chroma_rows * 2;
    rows->u_blocks = rows->luma_blocks + blocks;
    rows->v_blocks = rows->u_blocks + blocks;
    unsigned char *byte = base + words * sizeof(std::uint32_t);
    rows->luma_min = byte;
    rows->luma_max = byte + luma_rows;
    rows->chroma_uniform = byte + luma_rows * 2;
    return true;
}

void measure_rows(const unsigned char *frame, frame_geometry geometry, const row_figures &rows)
{
    const long width = geometry.width;
    for (long row = 0; row < geometry.height; ++row) {
        const unsigned char *line = frame + row * width;
        // Low and high start at the opposite ends of the range, so the first pixel replaces both
        // or equals them.
        unsigned char low = 255;
        unsigned char high = 0;
        for (long column = 0; column < width; ++column) {
            low = line[column] < low ? line[column] : low;
            high = line[column] > high ? line[column] : high;
        }
        rows.luma_min[row] = low;
        rows.luma_max[row] = high;
        measure_row_detail(line, row > 0 ? line - width : nullptr, width, row, rows);
        // Reads rows.luma_max[row] to leave out runs at the row's brightest value, so it has to
        // follow the store of the maximum above.
        measure_drawn_row(line, width, row, rows);
        measure_dead_row(line, frame, width, row, rows);
        // The blocks' sums from the row's pairs of samples, which the row's
        // detail has just summed (blocks are a whole number of pairs wide).
        const std::int16_t *pair_sums = row_pair_sums(width, rows);
        // Luma rows 0 and 1 both add to block row 0, rows 2 and 3 to block row 1. The sums
        // therefore have to be zero before the pass, and the height even for the last row to stay
        // inside the array.
        std::uint32_t *blocks = rows.luma_blocks + row / 2 * rows.block_count;
        for (long block = 0; block < rows.block_count; ++block) {
            // Counted in pairs, not pixels, hence the halves. The last block may be narrower: at
            // width 1000 the blocks are 32 wide, and block 31 covers pairs 496 to 499.
            const long start = block * rows.block_width / 2;
            const long end =
                start + rows.block_width / 2 < width / 2 ? start + rows.block_width / 2 : width / 2;
            std::uint32_t block_sum = 0;
            for (long pair = start; pair < end; ++pair) {
                block_sum += static_cast<std::uint32_t>(pair_sums[pair]);
            }
            blocks[block] += block_sum;
        }
    }
    const unsigned char *chroma = frame + width * geometry.height;
    for (long row = 0; row < geometry.height / 2; ++row) {
        const unsigned char *line = chroma + row * width;
        std::uint32_t *u_blocks = rows.u_blocks + row * rows.block_count;
        std::uint32_t *v_blocks = rows.v_blocks + row * rows.block_count;
        std::uint32_t u_row = 0;
        std::uint32_t v_row = 0;
        for (long block = 0; block < rows.block_count; ++block) {
            const long start = block * rows.block_width;
            // Here the bounds are in bytes. The block width is a multiple of 16, so each block
            // starts on a Cb byte and the two sums never swap.
            const long end = width - start < rows.block_width ? width : start + rows.block_width;
            std::uint64_t u_sum = 0;
            std::uint64_t v_sum = 0;
            sum_byte_pairs(line + start, static_cast<std::size_t>(end - start), &u_sum, &v_sum);
            u_blocks[block] = static_cast<std::uint32_t>(u_sum);
            v_blocks[block] = static_cast<std::uint32_t>(v_sum);
            u_row += static_cast<std::uint32_t>(u_sum);
            v_row += static_cast<std::uint32_t>(v_sum);
        }
        rows.chroma_u_sum[row] = u_row;
        rows.chroma_v_sum[row] = v_row;
        // Comparing the row with itself two bytes on finds it uniform when every Cb equals the
        // next Cb and every Cr the next Cr: 120 130 120 130 gives 1, though the two values differ.
        // The width must be at least 2, or the length would wrap round to a huge one.
        rows.chroma_uniform[row] =
            std::memcmp(line, line + 2, static_cast<std::size_t>(width - 2)) == 0 ? 1 : 0;
    }
}

} // namespace

bool measure_frame(const unsigned char *frame, frame_geometry geometry, row_figures *rows,
                   frame_figures *figures)
{
    // Clearing *rows below would lose the caller's working memory, so the pointer is saved and put
    // back before the first allocation needs it.
    work_memory *work = rows->work;
    *rows = row_figures{};
    rows->work = work;
    // Every array has to exist before the pass, which writes to them without a check. On false,
    // figures is left as it was.
    if (!allocate_rows(geometry, rows) || !allocate_row_detail(geometry, rows) ||
        !allocate_dead_figures(geometry, rows)) {
        return false;
    }
    measure_rows(frame, geometry, *rows);

    int y_min = 255;
    int y_max = 0;
    std::uint64_t y_sum = 0;
    for (long row = 0; row < geometry.height; ++row) {
        y_min = rows->luma_min[row] < y_min ? rows->luma_min[row] : y_min;
        y_max = rows->luma_max[row] > y_max ? rows->luma_max[row] : y_max;
    }
    // The blocks cover each luma pixel once, so their total is the sum of the plane.
    const std::size_t block_sums =
        static_cast<std::size_t>(rows->block_count) * static_cast<std::size_t>(geometry.height / 2);
    for (std::size_t index = 0; index < block_sums; ++index) {
        y_sum += rows->luma_blocks[index];
    }
    std::uint64_t u_sum = 0;
    std::uint64_t v_sum = 0;
    for (long row = 0; row < geometry.height / 2; ++row) {
        u_sum += rows->chroma_u_sum[row];
        v_sum += rows->chroma_v_sum[row];
    }
    const std::size_t luma_size =
        static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height);
    // Each pair is one Cb and one Cr sample.
    const auto pairs = static_cast<double>(luma_size) / 4;
    *figures = {y_min, y_max, static_cast<double>(y_sum) / static_cast<double>(luma_size),
                static_cast<double>(u_sum) / pairs, static_cast<double>(v_sum) / pairs};
    return true;
}

std::size_t row_figures_memory(frame_geometry geometry)
{
    // The sum of what the three allocations in measure_frame take; one added there has to be added
    // here, or memory sized by this figure would run short.
    return memory_for(rows_size(geometry)) + memory_for(row_detail_size(geometry)) +
           dead_figures_size(geometry);
}
