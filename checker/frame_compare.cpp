/*
 * Scores two equally long buffers by turning their summed squared byte differences into decibels.
 */
#include "frame_compare.h"

#include <cmath>
#include <cstdint>

#include "byte_sums.h"

namespace {

constexpr double equal_frames_psnr = 1e9;

} // namespace

double frames_psnr(const unsigned char *a, const unsigned char *b, std::size_t count)
{
    const std::uint64_t squared = sum_squared_difference(a, b, count);
    // Leaves before a zero could become a divisor below.
    if (squared == 0 || count == 0) {
        return equal_frames_psnr;
    }
    const double mean_squared = static_cast<double>(squared) / static_cast<double>(count);
    // A mean of 65.025 gives a ratio of 1000, so 30 dB.
    return 10 * std::log10(255.0 * 255.0 / mean_squared);
}
