#include "shear.h"

#include <cstdint>

#include "../frame/byte_sums.h"

namespace {

// Each sampled row is smoothed along the row, with the two rows before it,
// by a mean of this many bytes: that keeps the picture's edges (four Cb and
// four Cr samples at any start, in chroma) and takes most of a sensor's
// noise, which would otherwise hide a stride.
constexpr long smoothing = 8;
// Rows from the third on, so that every compared byte lies in the plane.
constexpr long first_row = 2;
// The luma search samples this many rows, spread over the frame; the
// chroma's this many.
constexpr long luma_sampled_rows = 24;
constexpr long chroma_sampled_rows = 8;

// The rows a search samples: count of them from first_row, every row_step
// rows, or spread evenly over span rows where row_step is 0.
struct shear_sampling {
    long count;
    long row_step;
    long span;
};

long sampled_row(shear_sampling sampling, long index)
{
    return first_row + (sampling.row_step > 0 ? index * sampling.row_step
                                              : index * sampling.span / sampling.count);
}

// How far the smoothed rows (3 x width bytes each, the row itself last) are
// from the bytes stride bytes before them; or a figure of at least limit,
// once the rows so far reach it.
std::uint64_t misalignment(const unsigned char *smoothed, long count, long width, long stride,
                           std::uint64_t limit)
{
    std::uint64_t difference = 0;
    for (long index = 0; index < count && difference < limit; ++index) {
        const unsigned char *here = smoothed + (index * 3 + 2) * width;
        difference += sum_abs_difference(here, here - stride, static_cast<std::size_t>(width));
    }
    return difference;
}

// Whether some part of the plane (a band of the sampled rows, a strip of
// the columns) lines up shear_part_margin times better at the width than
// at stride, and not flat at stride: then what lines up at stride is a
// local pattern, not the plane.
bool lines_up_at_the_width_somewhere(const unsigned char *smoothed, long count, long width,
                                     long stride)
{
    for (long band = 0; band < shear_bands; ++band) {
        for (long strip = 0; strip < shear_strips; ++strip) {
            const long left = strip * width / shear_strips;
            const auto length = static_cast<std::size_t>((strip + 1) * width / shear_strips - left);
            const long first = band * count / shear_bands;
            const long last = (band + 1) * count / shear_bands;
            std::uint64_t at_width = 0;
            std::uint64_t at_stride = 0;
            for (long index = first; index < last; ++index) {
                const unsigned char *here = smoothed + (index * 3 + 2) * width + left;
                at_width += sum_abs_difference(here, here - width, length);
                at_stride += sum_abs_difference(here, here - stride, length);
            }
            const auto flat = static_cast<std::uint64_t>(shear_flat_difference * (last - first)) *
                              static_cast<std::uint64_t>(length);
            if (static_cast<double>(at_width) * shear_part_margin <
                    static_cast<double>(at_stride) &&
                at_stride > flat) {
                return true;
            }
        }
    }
    return false;
}

long shear_stride(const unsigned char *plane, long width, shear_sampling sampling,
                  work_memory *work)
{
    const long count = sampling.count;
    const std::size_t mark = work->used;
    auto *smoothed = take_array<unsigned char>(work, static_cast<std::size_t>(count * 3 * width));
    if (smoothed == nullptr) {
        return 0;
    }
    for (long index = 0; index < count; ++index) {
        // The mean of each byte and the 7 after it, which for a luma row's
        // last bytes lie in the next row, or in the chroma plane after the
        // last.
        const unsigned char *from = plane + (sampled_row(sampling, index) - 2) * width;
        unsigned char *to = smoothed + index * 3 * width;
        // Written out, so that the compiler adds many columns at a time.
        for (long at = 0; at < 3 * width; ++at) {
            const unsigned char *taps = from + at;
            const unsigned sum =
                taps[0] + taps[1] + taps[2] + taps[3] + taps[4] + taps[5] + taps[6] + taps[7];
            to[at] = static_cast<unsigned char>(sum / smoothing);
        }
    }
    const std::uint64_t packed = misalignment(smoothed, count, width, width, UINT64_MAX);
    std::uint64_t best = packed;
    long best_stride = width;
    const auto try_stride = [&](long stride) {
        // A stride no better than the best so far is not measured to the end.
        const std::uint64_t difference = misalignment(smoothed, count, width, stride, best);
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
    for (long stride = round_up(width + diagonal_change + 1, shear_stride_alignment);
         stride <= 2 * width; stride += shear_stride_alignment) {
        try_stride(stride);
    }
    const std::uint64_t compared =
        static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(width);
    const bool padded = best_stride > width && best_stride % shear_stride_alignment == 0;
    const bool clearly_better =
        best * shear_margin < packed && packed > shear_flat_difference * compared;
    const bool sheared = padded && clearly_better &&
                         !lines_up_at_the_width_somewhere(smoothed, count, width, best_stride);
    give_back(work, mark);
    return sheared ? best_stride : 0;
}

shear_sampling luma_sampling(frame_geometry geometry)
{
    const long rows = geometry.height - first_row;
    const long row_step = rows / luma_sampled_rows > 0 ? rows / luma_sampled_rows : 1;
    return {rows > 0 ? (rows + row_step - 1) / row_step : 0, row_step, 0};
}

// Rows from the third to the last but one, so that each byte smoothed lies
// in the plane.
shear_sampling chroma_sampling(frame_geometry geometry)
{
    const long span = geometry.height / 2 - 2 - first_row + 1;
    return {span < chroma_sampled_rows ? span : chroma_sampled_rows, 0, span};
}

} // namespace

long luma_shear_stride(const unsigned char *frame, frame_geometry geometry, work_memory *work)
{
    // A frame too small to smooth is not searched.
    if (geometry.height <= first_row || geometry.width < 2 * smoothing) {
        return 0;
    }
    return shear_stride(frame, geometry.width, luma_sampling(geometry), work);
}

long chroma_shear_stride(const unsigned char *frame, frame_geometry geometry, work_memory *work)
{
    const shear_sampling sampling = chroma_sampling(geometry);
    if (sampling.span < 1 || geometry.width < 2 * smoothing) {
        return 0;
    }
    return shear_stride(frame + geometry.width * geometry.height, geometry.width, sampling, work);
}

std::size_t luma_shear_memory(frame_geometry geometry)
{
    return memory_for(static_cast<std::size_t>(luma_sampling(geometry).count * 3 * geometry.width));
}

std::size_t chroma_shear_memory(frame_geometry geometry)
{
    return memory_for(static_cast<std::size_t>(chroma_sampled_rows * 3 * geometry.width));
}
