#include "frame_compare.h"

#include <cstdint>

#include "byte_sums.h"

namespace {

constexpr double equal_frames_psnr = 1e9;
constexpr double ln_10 = 2.302585092994045684;
constexpr double ln_2 = 0.693147180559945309;

// The natural logarithm of a positive x, by hand, so that the checker needs
// no maths library: x = m * 2^e with m in [1, 2), then ln m from its series
// in (m - 1) / (m + 1), which is below 1/3.
double natural_log(double x)
{
    int exponent = 0;
    while (x >= 2) {
        x /= 2;
        ++exponent;
    }
    while (x < 1) {
        x *= 2;
        --exponent;
    }
    const double t = (x - 1) / (x + 1);
    const double t_squared = t * t;
    double power = t;
    double sum = 0;
    for (int term = 1; term < 40; term += 2) {
        sum += power / term;
        power *= t_squared;
    }
    return 2 * sum + exponent * ln_2;
}

} // namespace

double frames_psnr(const unsigned char *a, const unsigned char *b, std::size_t count)
{
    const std::uint64_t squared = sum_squared_difference(a, b, count);
    if (squared == 0 || count == 0) {
        return equal_frames_psnr;
    }
    const double mean_squared = static_cast<double>(squared) / static_cast<double>(count);
    return 10 * natural_log(255.0 * 255.0 / mean_squared) / ln_10;
}
