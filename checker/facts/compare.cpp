#include "compare.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "../frame/byte_sums.h"

namespace {

// The PSNR of frames equal byte for byte, whose error is 0: a stand-in for
// infinity.
constexpr double equal_frames_psnr = 1e9;

// The blocks that detail is judged and compared in, and the change of luma
// mean to a neighbouring block that counts as detail (a sensor's noise moves
// a block's mean by a fraction of a level). Fewer blocks of detail than
// this share of them tell nothing. Guards, the scene's cells' own.
constexpr long detail_block_width = 64;
constexpr long detail_block_rows = 16;
constexpr double detail_levels = 3.0;
constexpr long min_detail_share = 256;

// A block's sums: both frames' luma, their squared difference in luma and
// chroma, and the bytes that cover.
struct detail_block {
    std::uint64_t a_luma;
    std::uint64_t b_luma;
    std::uint64_t squared;
    std::uint64_t luma_bytes;
    std::uint64_t bytes;
    bool detail;
};

double psnr_of(std::uint64_t squared, std::uint64_t bytes)
{
    const double mean_squared = static_cast<double>(squared) / static_cast<double>(bytes);
    return 10 * std::log10(255.0 * 255.0 / mean_squared);
}

// Marks both blocks where either frame's luma means differ by detail_levels.
void mark_detail(detail_block *first, detail_block *second)
{
    const auto differs = [](std::uint64_t x, std::uint64_t x_bytes, std::uint64_t y,
                            std::uint64_t y_bytes) {
        const double x_mean = static_cast<double>(x) / static_cast<double>(x_bytes);
        const double y_mean = static_cast<double>(y) / static_cast<double>(y_bytes);
        return x_mean - y_mean >= detail_levels || y_mean - x_mean >= detail_levels;
    };
    if (differs(first->a_luma, first->luma_bytes, second->a_luma, second->luma_bytes) ||
        differs(first->b_luma, first->luma_bytes, second->b_luma, second->luma_bytes)) {
        first->detail = true;
        second->detail = true;
    }
}

// Blocks of the comparison, across and down.
std::size_t detail_block_count(frame_geometry geometry)
{
    const long columns = (geometry.width + detail_block_width - 1) / detail_block_width;
    const long block_rows = (geometry.height + detail_block_rows - 1) / detail_block_rows;
    return static_cast<std::size_t>(columns * block_rows);
}

} // namespace

double frames_psnr(const unsigned char *a, const unsigned char *b, std::size_t count)
{
    const std::uint64_t squared = sum_squared_difference(a, b, count);
    if (squared == 0 || count == 0) {
        return equal_frames_psnr;
    }
    return psnr_of(squared, count);
}

bool compare_detail(const unsigned char *a, const unsigned char *b, frame_geometry geometry,
                    detail_comparison *comparison, work_memory *work)
{
    *comparison = detail_comparison{};
    const long width = geometry.width;
    const long columns = (width + detail_block_width - 1) / detail_block_width;
    const long block_rows = (geometry.height + detail_block_rows - 1) / detail_block_rows;
    const std::size_t count = detail_block_count(geometry);
    const std::size_t mark = work->used;
    auto *blocks = take_array<detail_block>(work, count);
    if (blocks == nullptr) {
        return false;
    }
    const auto add_row = [&](long offset, long block_row, bool luma) {
        detail_block *row_blocks = blocks + block_row * columns;
        for (long column = 0; column < columns; ++column) {
            const long start = column * detail_block_width;
            const long end =
                width - start < detail_block_width ? width : start + detail_block_width;
            const auto length = static_cast<std::size_t>(end - start);
            const unsigned char *x = a + offset + start;
            const unsigned char *y = b + offset + start;
            detail_block &block = row_blocks[column];
            if (luma) {
                block.a_luma += sum_bytes(x, length);
                block.b_luma += sum_bytes(y, length);
                block.luma_bytes += length;
            }
            block.squared += sum_squared_difference(x, y, length);
            block.bytes += length;
        }
    };
    for (long row = 0; row < geometry.height; ++row) {
        add_row(row * width, row / detail_block_rows, true);
    }
    // A chroma row lies over luma rows 2 row and 2 row + 1.
    for (long row = 0; row < geometry.height / 2; ++row) {
        add_row((geometry.height + row) * width, 2 * row / detail_block_rows, false);
    }
    for (long block_row = 0; block_row < block_rows; ++block_row) {
        for (long column = 0; column < columns; ++column) {
            detail_block *block = blocks + block_row * columns + column;
            if (column + 1 < columns) {
                mark_detail(block, block + 1);
            }
            if (block_row + 1 < block_rows) {
                mark_detail(block, block + columns);
            }
        }
    }
    std::uint64_t squared = 0;
    std::uint64_t bytes = 0;
    std::size_t detail_blocks = 0;
    for (std::size_t index = 0; index < count; ++index) {
        if (blocks[index].detail) {
            squared += blocks[index].squared;
            bytes += blocks[index].bytes;
            ++detail_blocks;
        }
    }
    give_back(work, mark);
    comparison->has_detail =
        detail_blocks > 0 && detail_blocks * static_cast<std::size_t>(min_detail_share) >= count;
    if (comparison->has_detail) {
        comparison->psnr = squared == 0 ? equal_frames_psnr : psnr_of(squared, bytes);
    }
    return true;
}

std::size_t detail_comparison_memory(frame_geometry geometry)
{
    return memory_for(detail_block_count(geometry) * sizeof(detail_block));
}
