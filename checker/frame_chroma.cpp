#include "frame_chroma.h"

#include <cstdint>
#include <cstdlib>

#include "byte_sums.h"

namespace {

// The padded luma heights tried: multiples of this, up to the height
// rounded up to a multiple of the other.
constexpr long padded_height_step = 8;
constexpr long padded_height_limit = 128;
// The best offset's correlation of edges must reach the first figure, and
// be this many times that of no offset at all (both squared).
constexpr double offset_min_correlation_squared = 0.1;
constexpr double offset_margin_squared = 2.25;

// The chroma plane reads as two planes (I420) when its blocks' Cb and Cr
// means differ this many times less than neighbouring blocks do, and those
// by more than this many levels.
constexpr double planar_ratio = 4;
constexpr double planar_min_block_difference = 1;

// The chroma shear search compares this many chroma rows, spread over the
// plane, each smoothed along the row by a mean of this many bytes (four Cb
// and four Cr samples at any start), with the bytes one candidate stride
// before them.
constexpr long shear_sampled_rows = 16;
constexpr long shear_smoothing = 8;
// Strides this close to the width line up the rows of a diagonal colour
// edge, and are tried first; a padded stride must line the rows up this
// many times better than the width, which must leave them more than this
// many levels a byte apart, for the chroma to count as sheared.
constexpr long shear_diagonal_change = 15;
constexpr long shear_margin = 2;
constexpr long shear_flat_difference = 1;
constexpr long stride_alignment = 16;

long round_up(long value, long multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// How far the sampled chroma rows (3 x width smoothed bytes each, the row
// itself last) are from the bytes stride bytes before them.
std::uint64_t chroma_misalignment(const unsigned char *smoothed, long count, long width,
                                  long stride)
{
    std::uint64_t difference = 0;
    for (long index = 0; index < count; ++index) {
        const unsigned char *here = smoothed + (index * 3 + 2) * width;
        difference += sum_abs_difference(here, here - stride, static_cast<std::size_t>(width));
    }
    return difference;
}

std::uint32_t distance(std::uint32_t a, std::uint32_t b)
{
    return a > b ? a - b : b - a;
}

} // namespace

// How many luma rows lower the chroma lies than the luma it belongs to, as
// when a library pads the luma plane to more rows and the chroma follows
// the padding: found by lining up the chroma's edges with the luma's (how
// much each block changes from one chroma row to the next). 0 when it lines
// up as it stands, or the picture has too few edges to tell.
long chroma_offset(frame_geometry geometry, const row_figures &rows)
{
    const long edge_rows = geometry.height / 2 - 1;
    const long blocks = rows.block_count;
    if (edge_rows < 1) {
        return 0;
    }
    const auto cells = static_cast<std::size_t>(edge_rows * blocks);
    auto *luma_edges = static_cast<std::uint32_t *>(std::malloc(2 * cells * sizeof(std::uint32_t)));
    if (luma_edges == nullptr) {
        return 0;
    }
    std::uint32_t *chroma_edges = luma_edges + cells;
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const auto below = cell + static_cast<std::size_t>(blocks);
        luma_edges[cell] = distance(rows.luma_blocks[cell], rows.luma_blocks[below]);
        chroma_edges[cell] = distance(rows.u_blocks[cell], rows.u_blocks[below]) +
                             distance(rows.v_blocks[cell], rows.v_blocks[below]);
    }
    double best_squared = 0;
    double aligned_squared = 0;
    long best_shift = 0;
    const long last_height = round_up(geometry.height, padded_height_limit);
    for (long height = geometry.height; height <= last_height;
         height = round_up(height + 1, padded_height_step)) {
        // In chroma rows, half the luma rows the chroma lies lower by.
        const long shift = height - geometry.height;
        if (shift >= edge_rows) {
            break;
        }
        const auto overlap = static_cast<std::size_t>((edge_rows - shift) * blocks);
        const std::uint32_t *chroma = chroma_edges + shift * blocks;
        double product = 0;
        double luma_energy = 0;
        double chroma_energy = 0;
        for (std::size_t cell = 0; cell < overlap; ++cell) {
            const auto luma_edge = static_cast<double>(luma_edges[cell]);
            const auto chroma_edge = static_cast<double>(chroma[cell]);
            product += luma_edge * chroma_edge;
            luma_energy += luma_edge * luma_edge;
            chroma_energy += chroma_edge * chroma_edge;
        }
        if (luma_energy <= 0 || chroma_energy <= 0) {
            continue;
        }
        const double correlation_squared = product * product / (luma_energy * chroma_energy);
        if (shift == 0) {
            aligned_squared = correlation_squared;
        } else if (correlation_squared > best_squared) {
            best_squared = correlation_squared;
            best_shift = shift;
        }
    }
    std::free(luma_edges);
    const bool clear = best_squared >= offset_min_correlation_squared &&
                       best_squared > aligned_squared * offset_margin_squared;
    return clear ? 2 * best_shift : 0;
}

// Whether the chroma plane holds a Cb plane and a Cr plane one after the
// other, as I420 and YV12 lay them out, instead of NV12's pairs. Then what
// NV12 reads as a Cb and a Cr are two neighbours of one plane: alike in
// every block of a row, though the blocks differ from each other.
bool planar_chroma(frame_geometry geometry, const row_figures &rows)
{
    if (geometry.width < 4 || rows.block_count < 2) {
        return false;
    }
    std::uint64_t pair_difference = 0;
    std::uint64_t block_difference = 0;
    const long blocks = rows.block_count;
    for (long row = 0; row < geometry.height / 2; ++row) {
        const std::uint32_t *u = rows.u_blocks + row * blocks;
        const std::uint32_t *v = rows.v_blocks + row * blocks;
        for (long block = 0; block + 1 < blocks; ++block) {
            pair_difference += u[block] > v[block] ? u[block] - v[block] : v[block] - u[block];
            block_difference +=
                u[block] > u[block + 1] ? u[block] - u[block + 1] : u[block + 1] - u[block];
        }
    }
    // The blocks' sums, in levels of a sample.
    const double samples = static_cast<double>(rows.block_width) / 2;
    const double block_pairs =
        static_cast<double>(blocks - 1) * (static_cast<double>(geometry.height) / 2);
    const double mean_pair_difference =
        static_cast<double>(pair_difference) / samples / block_pairs;
    const double mean_block_difference =
        static_cast<double>(block_difference) / samples / block_pairs;

    return mean_block_difference > planar_min_block_difference &&
           mean_pair_difference * planar_ratio < mean_block_difference;
}

long chroma_sheared_stride(const unsigned char *frame, frame_geometry geometry)
{
    const long width = geometry.width;
    const long chroma_rows = geometry.height / 2;
    // Rows from the third to the last but one, so that each compared byte
    // and each byte smoothed lies in the plane.
    const long first_row = 2;
    const long last_row = chroma_rows - 2;
    if (last_row < first_row || width < 2 * shear_smoothing) {
        return 0;
    }
    const long span = last_row - first_row + 1;
    const long count = span < shear_sampled_rows ? span : shear_sampled_rows;
    auto *smoothed =
        static_cast<unsigned char *>(std::malloc(static_cast<std::size_t>(count * 3 * width)));
    if (smoothed == nullptr) {
        return 0;
    }
    const unsigned char *chroma = frame + width * geometry.height;
    for (long index = 0; index < count; ++index) {
        const long row = count > 1 ? first_row + index * (span - 1) / (count - 1) : first_row;
        const unsigned char *from = chroma + (row - 2) * width;
        unsigned char *to = smoothed + index * 3 * width;
        for (long at = 0; at < 3 * width; ++at) {
            const unsigned char *taps = from + at;
            const unsigned sum =
                taps[0] + taps[1] + taps[2] + taps[3] + taps[4] + taps[5] + taps[6] + taps[7];
            to[at] = static_cast<unsigned char>(sum / shear_smoothing);
        }
    }
    const std::uint64_t packed = chroma_misalignment(smoothed, count, width, width);
    std::uint64_t best = packed;
    long best_stride = width;
    const auto try_stride = [&](long stride) {
        const std::uint64_t difference = chroma_misalignment(smoothed, count, width, stride);
        if (difference < best) {
            best = difference;
            best_stride = stride;
        }
    };
    const long diagonal_change =
        width / 2 < shear_diagonal_change ? width / 2 : shear_diagonal_change;
    for (long change = 1; change <= diagonal_change; ++change) {
        try_stride(width + change);
        try_stride(width - change);
    }
    for (long stride = round_up(width + diagonal_change + 1, stride_alignment); stride <= 2 * width;
         stride += stride_alignment) {
        try_stride(stride);
    }
    std::free(smoothed);
    const std::uint64_t compared = static_cast<std::uint64_t>(count * width);
    const bool padded = best_stride > width && best_stride % stride_alignment == 0;
    const bool clearly_better =
        best * shear_margin < packed && packed > shear_flat_difference * compared;
    return padded && clearly_better ? best_stride : 0;
}
