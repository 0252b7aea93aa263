// The photograph sweep's margins: for each NV12 frame, the figures that the
// checker's failing verdicts compare with a threshold, where they can be
// measured from outside the checker exactly as it measures them (over the
// same sampled rows), so that the sweep sees how near its real frames come
// to a verdict they should not get. The figures and thresholds are the
// checker's own (checker/facts/frame_facts.cpp and layouts.cpp), copied:
// when those change, these must.
//
//   zero      the larger of the luma's and the chroma's share of bytes not 0;
//             zero at 0.0001 or less (in both)
//   constant  the larger of the luma's and the chroma's share of bytes off
//             their commonest value (Cb and Cr each their own); constant
//             at 0.0001 or less
//   green     the chroma's share of bytes not 0; green at 0
//   bayer     lag 2 over lag 1 along the luma rows, over 0.95; 2 rows over
//             1 row down, over 0.95; the two summed over lag 1's and 1
//             row's, over 0.8: the largest of the three; bayer below 1
//   packed-422  lag 4 over lag 1 along the luma rows; packed-422 below 0.6
//   rgb24/raw12 lag 3 over lag 1 along the luma rows; below 0.8
//   p010      the even luma bytes' share with a low 6 bits set; p010 at
//             0.001 or less (and the odd bytes' at 0.01 or more)
//   luma-as-chroma  the chroma's mean squared difference two bytes along
//             over that to the next, from an even byte or an odd one, the
//             larger; the first of luma-as-chroma's three conditions, which
//             holds above 1.02
//
// Usage: sweep_margins WIDTHxHEIGHT FILE...
// Prints a line of names and thresholds, "#" first, then a line a file:
// its name and each figure, tab-separated; -1 where a ratio has no
// differences to divide by (a plane of one value), which no verdict
// judges. Exits 1 on a file it cannot
// read whole, 2 on a usage error.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame_io.h"

namespace {

struct figure {
    const char *name;
    const char *holds; // how the verdict's condition reads: "<=", "<", ">", "=="
    double threshold;
};

constexpr std::array<figure, 8> figures = {{
    {"zero", "<=", 0.0001},
    {"constant", "<=", 0.0001},
    {"green", "==", 0},
    {"bayer", "<", 1},
    {"packed-422", "<", 0.6},
    {"rgb24/raw12", "<", 0.8},
    {"p010", "<=", 0.001},
    {"luma-as-chroma", ">", 1.02},
}};

double share_nonzero(const unsigned char *bytes, std::size_t count)
{
    std::size_t nonzero = 0;
    for (std::size_t index = 0; index < count; ++index) {
        nonzero += bytes[index] != 0 ? 1 : 0;
    }
    return static_cast<double>(nonzero) / static_cast<double>(count);
}

// Of every step-th byte from the first, those not the commonest of them.
std::size_t off_the_commonest(const unsigned char *bytes, std::size_t count, std::size_t step)
{
    std::array<std::size_t, 256> histogram{};
    for (std::size_t index = 0; index < count; index += step) {
        ++histogram[bytes[index]];
    }
    std::size_t commonest = 0;
    for (const std::size_t seen : histogram) {
        commonest = seen > commonest ? seen : commonest;
    }
    return (count + step - 1) / step - commonest;
}

// Mean absolute difference a byte between the sampled rows' first count
// bytes and those lag after them.
double mean_difference(const unsigned char *plane, long width, long rows, long row_step, long lag,
                       long count)
{
    std::uint64_t sum = 0;
    for (long index = 0; index < rows; ++index) {
        const unsigned char *here = plane + index * row_step * width;
        for (long at = 0; at < count; ++at) {
            sum += static_cast<std::uint64_t>(std::abs(here[at] - here[at + lag]));
        }
    }
    return static_cast<double>(sum) / static_cast<double>(rows * count);
}

struct luma_lags {
    double bayer;
    double packed_422;
    double three_byte;
    double p010;
};

// Over the rows that the checker samples: at most 64, spread down the
// frame, each with 3 rows below it.
luma_lags measure_luma(const unsigned char *frame, long width, long height)
{
    const long rows = height - 4 < 64 ? height - 4 : 64;
    const long row_step = (height - 4) / rows;
    const auto along = [&](long lag) {
        return mean_difference(frame, width, rows, row_step, lag, width);
    };
    const double lag_1 = along(1);
    const double lag_2 = along(2);
    const double row_1 = along(width);
    const double row_2 = along(2 * width);
    // A plane without differences has no layout: no figure (-1).
    luma_lags lags{-1, -1, -1, 0};
    if (lag_1 > 0 && row_1 > 0) {
        const double along_rows = lag_2 / lag_1 / 0.95;
        const double down = row_2 / row_1 / 0.95;
        const double both = (lag_2 + row_2) / (lag_1 + row_1) / 0.8;
        lags.bayer = along_rows > down ? (along_rows > both ? along_rows : both)
                                       : (down > both ? down : both);
    }
    lags.packed_422 = lag_1 > 0 ? along(4) / lag_1 : -1;
    lags.three_byte = lag_1 > 0 ? along(3) / lag_1 : -1;
    long even_set = 0;
    long pairs = 0;
    for (long index = 0; index < rows; ++index) {
        const unsigned char *here = frame + index * row_step * width;
        for (long at = 0; at + 1 < width; at += 2) {
            even_set += (here[at] & 0x3FU) != 0 ? 1 : 0;
            ++pairs;
        }
    }
    lags.p010 = static_cast<double>(even_set) / static_cast<double>(pairs);
    return lags;
}

// Over at most 128 chroma rows spread down the plane, each with a row
// below it.
double chroma_lag_ratio(const unsigned char *chroma, long width, long height)
{
    const long available = height / 2 - 1;
    const long rows = available < 128 ? available : 128;
    const long row_step = available / rows;
    const long pairs = (width - 2) / 2;
    std::uint64_t from_even = 0;
    std::uint64_t from_odd = 0;
    std::uint64_t two_along = 0;
    for (long index = 0; index < rows; ++index) {
        const unsigned char *here = chroma + index * row_step * width;
        for (long pair = 0; pair < pairs; ++pair) {
            const int even = here[2 * pair] - here[2 * pair + 1];
            const int odd = here[2 * pair + 1] - here[2 * pair + 2];
            from_even += static_cast<std::uint64_t>(even * even);
            from_odd += static_cast<std::uint64_t>(odd * odd);
        }
        for (long at = 0; at < 2 * pairs; ++at) {
            const int two = here[at] - here[at + 2];
            two_along += static_cast<std::uint64_t>(two * two);
        }
    }
    const double next = static_cast<double>(from_even > from_odd ? from_even : from_odd);
    return next > 0 ? static_cast<double>(two_along) / 2 / next : -1;
}

} // namespace

int main(int argc, char **argv)
{
    long width = 0;
    long height = 0;
    if (argc < 2 || !parse_size(argv[1], &width, &height) || width < 8 || height < 8) {
        static_cast<void>(std::fputs("usage: sweep_margins WIDTHxHEIGHT FILE...\n", stderr));
        return 2;
    }
    static_cast<void>(std::fputs("#file", stdout));
    for (const figure &each : figures) {
        static_cast<void>(std::printf("\t%s %s %g", each.name, each.holds, each.threshold));
    }
    static_cast<void>(std::fputs("\n", stdout));
    const auto luma_size = static_cast<std::size_t>(width * height);
    const std::size_t chroma_size = luma_size / 2;
    std::vector<unsigned char> frame(luma_size + chroma_size);
    int status = 0;
    for (int index = 2; index < argc; ++index) {
        if (!read_frame("sweep_margins", argv[index], &frame)) {
            status = 1;
            continue;
        }
        const unsigned char *chroma = frame.data() + luma_size;
        const double luma_nonzero = share_nonzero(frame.data(), luma_size);
        const double chroma_nonzero = share_nonzero(chroma, chroma_size);
        const double luma_off = static_cast<double>(off_the_commonest(frame.data(), luma_size, 1)) /
                                static_cast<double>(luma_size);
        const double chroma_off =
            static_cast<double>(off_the_commonest(chroma, chroma_size, 2) +
                                off_the_commonest(chroma + 1, chroma_size - 1, 2)) /
            static_cast<double>(chroma_size);
        const luma_lags lags = measure_luma(frame.data(), width, height);
        static_cast<void>(std::printf(
            "%s\t%.6f\t%.6f\t%.6f\t%.4f\t%.4f\t%.4f\t%.6f\t%.4f\n", argv[index],
            luma_nonzero > chroma_nonzero ? luma_nonzero : chroma_nonzero,
            luma_off > chroma_off ? luma_off : chroma_off, chroma_nonzero, lags.bayer,
            lags.packed_422, lags.three_byte, lags.p010,
            chroma_lag_ratio(chroma, width, height)));
    }
    return std::fflush(stdout) == 0 ? status : 1;
}
