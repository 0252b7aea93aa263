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
//   raw10     lag 5 over lag 1 along the luma rows; raw10 below 0.8
//             (each of these four raised, where that is more, to its
//             threshold times 1.75 less the share of the frame's parts
//             that show the layout: the checker needs 3/4 of them)
//   p010      the even luma bytes' share with a low 6 bits set; p010 at
//             0.001 or less (and the odd bytes' at 0.01 or more)
//   luma-as-chroma  the largest of its three tests' figures, each the least
//             of its conditions as a ratio to its bound: the chroma a
//             picture (its bytes two along at least half as far apart as
//             an odd byte and the next over its first sampled rows,
//             further than 1.02 times a byte and the next, a row down
//             nearer than 0.8 times half a row along, and the bytes
//             further from 128 than 1.5 times from two along); the chroma
//             the luma at half size; the chroma going on from the luma's
//             last rows; luma-as-chroma above 1
//   nv16      the least of nv16's conditions, each as a ratio to its bound:
//             the chroma's mean distance from 128 over 3, its changes'
//             energy over 0.03, the share that two chroma rows to a luma
//             block row explain over 0.1, over twice NV12's one row's share
//             and twice the pairs' over NV12's two block rows, and over
//             1.5 times that of a block row 4 off; nv16 at 1 or
//             more (chroma.cpp's chroma_full_height)
//   chroma-offset  the least of chroma-offset's conditions, each as a ratio
//             to its bound: the best offset's share over 0.1, over 1.25
//             times no offset's, over 1.5 times the best share more than 2
//             chroma rows from it, and what it explains over 0.08 levels
//             squared, and for a chroma 2 to 8 rows higher the rows before
//             the luma seen (at a first row 1 to 2 more than the offset,
//             the row above it correlated with it under 0.25, it with the
//             next at least 0.5);
//             chroma-offset at 1 or more (chroma.cpp's chroma_offset and
//             rows_before_luma_seen)
// nv16 and chroma-offset are -1 where the checker does not judge them from
// the picture's block rows (too few windows, changes on a JPEG's block
// grid); nv16's other guards (a padded stride, fields) and chroma-offset's
// (I420's rows) are not measured.
//
// Usage: sweep_margins WIDTHxHEIGHT FILE...
// Prints a line of names and thresholds, "#" first, then a line a file:
// its name and each figure, tab-separated; -1 where a ratio has no
// differences to divide by (a plane of one value), which no verdict
// judges. Exits 1 on a file it cannot
// read whole, 2 on a usage error.
#include <algorithm>
#include <array>
#include <cmath>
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

constexpr std::array<figure, 11> figures = {{
    {"zero", "<=", 0.0001},
    {"constant", "<=", 0.0001},
    {"green", "==", 0},
    {"bayer", "<", 1},
    {"packed-422", "<", 0.6},
    {"rgb24/raw12", "<", 0.8},
    {"raw10", "<", 0.8},
    {"p010", "<=", 0.001},
    {"luma-as-chroma", ">", 1},
    {"nv16", ">=", 1},
    {"chroma-offset", ">=", 1},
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
        ++histogram[bytes[index]]; // NOLINT(*-constant-array-index)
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
    double raw10;
    double p010;
};

// The differences a byte over a part of the sampled rows (layouts.cpp's
// lags_of): along the rows at lags of 1 to 5 bytes, and down at 1 and 2
// rows and at the rows of packed raw (3 widths) and of RGB (9/4).
struct part_lags {
    std::array<double, 6> along;
    double row_1;
    double row_2;
    double raw12_row;
    double rgb24_row;
};

part_lags lags_of(const unsigned char *frame, long width, long row_step, long first_row, long rows,
                  long first, long count)
{
    const unsigned char *start = frame + first_row * row_step * width + first;
    const auto at = [&](long lag) {
        std::uint64_t sum = 0;
        for (long index = 0; index < rows; ++index) {
            const unsigned char *here = start + index * row_step * width;
            for (long byte = 0; byte < count; ++byte) {
                sum += static_cast<std::uint64_t>(std::abs(here[byte] - here[byte + lag]));
            }
        }
        return static_cast<double>(sum) / static_cast<double>(rows * count);
    };
    return {{0, at(1), at(2), at(3), at(4), at(5)},
            at(width),
            at(2 * width),
            at(3 * width),
            at(9 * width / 4)};
}

enum class layout_kind { raw10, bayer, packed_422, raw12, rgb24 };

// layouts.cpp's lags_show: whether a part's lags show the layout's period.
bool shows(layout_kind kind, const part_lags &lags)
{
    const double lag_1 = lags.along[1];
    if (lag_1 <= 0) {
        return false;
    }
    switch (kind) {
    case layout_kind::raw10:
        return lags.along[5] < lag_1 * 0.8;
    case layout_kind::bayer:
        return lags.along[2] < lag_1 * 0.95 && lags.row_2 < lags.row_1 * 0.95 &&
               lags.along[2] + lags.row_2 < (lag_1 + lags.row_1) * 0.8;
    case layout_kind::packed_422:
        return lags.along[4] < lag_1 * 0.6;
    default:
        return lags.along[3] < lag_1 * 0.8 &&
               (lags.raw12_row < lags.rgb24_row) == (kind == layout_kind::raw12);
    }
}

// The share of the parts with detail (16 bands of the sampled rows down,
// each cut in 16 across, bytes a level from the next on average) that show
// the layout; the checker's verdict needs 3/4 of them (layouts.cpp's
// shows_across). 0 where no part has detail.
double share_showing(const unsigned char *frame, long width, long rows, long row_step,
                     layout_kind kind)
{
    long detailed = 0;
    long showing = 0;
    for (long band = 0; band < 16; ++band) {
        const long first_row = band * rows / 16;
        const long band_rows = (band + 1) * rows / 16 - first_row;
        for (long column = 0; column < 16; ++column) {
            const long first = column * width / 16;
            const long count = (column + 1) * width / 16 - first;
            if (band_rows < 1 || count < 1) {
                continue;
            }
            const part_lags lags =
                lags_of(frame, width, row_step, first_row, band_rows, first, count);
            if (lags.along[1] < 1) {
                continue;
            }
            ++detailed;
            showing += shows(kind, lags) ? 1 : 0;
        }
    }
    return detailed > 0 ? static_cast<double>(showing) / static_cast<double>(detailed) : 0;
}

// A layout's figure, below threshold where the checker finds it: the
// whole frame's ratio, or where the share of parts that show it falls
// short of 3/4, the threshold raised by that share's shortfall and 1/4.
double with_parts(double ratio, double threshold, double share)
{
    const double parts = share >= 0.75 ? 0 : threshold * (1.75 - share);
    return ratio > parts ? ratio : parts;
}

// Over the rows that the checker samples: at most 64, spread down the
// frame, each with 3 rows below it.
luma_lags measure_luma(const unsigned char *frame, long width, long height)
{
    const long rows = height - 4 < 64 ? height - 4 : 64;
    const long row_step = (height - 4) / rows;
    const part_lags whole = lags_of(frame, width, row_step, 0, rows, 0, width);
    const double lag_1 = whole.along[1];
    const double lag_2 = whole.along[2];
    const double row_1 = whole.row_1;
    const double row_2 = whole.row_2;
    // A plane without differences has no layout: no figure (-1).
    luma_lags lags{-1, -1, -1, -1, 0};
    const auto share = [&](layout_kind kind) {
        return share_showing(frame, width, rows, row_step, kind);
    };
    if (lag_1 > 0 && row_1 > 0) {
        const double along_rows = lag_2 / lag_1 / 0.95;
        const double down = row_2 / row_1 / 0.95;
        const double both = (lag_2 + row_2) / (lag_1 + row_1) / 0.8;
        lags.bayer = with_parts(std::max({along_rows, down, both}), 1, share(layout_kind::bayer));
    }
    if (lag_1 > 0) {
        lags.packed_422 = with_parts(whole.along[4] / lag_1, 0.6, share(layout_kind::packed_422));
        const layout_kind three_byte =
            whole.raw12_row < whole.rgb24_row ? layout_kind::raw12 : layout_kind::rgb24;
        lags.three_byte = with_parts(whole.along[3] / lag_1, 0.8, share(three_byte));
        lags.raw10 = with_parts(whole.along[5] / lag_1, 0.8, share(layout_kind::raw10));
    }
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

// Mean squared differences a compared pair of the sampled chroma rows:
// each byte and the next, from the even bytes and from the odd ones, and
// each byte and the one two along (layouts.cpp's chroma_lags).
struct byte_lags {
    double from_even;
    double from_odd;
    double two_along;
};

byte_lags chroma_lags(const unsigned char *chroma, long width, long rows, long row_step)
{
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
    const auto compared = static_cast<double>(rows * pairs);
    return {static_cast<double>(from_even) / compared, static_cast<double>(from_odd) / compared,
            static_cast<double>(two_along) / compared / 2};
}

// A condition's figure over its bound, which holds above 1; where the
// bound is 0, any figure above it holds (as 1e9) and 0 does not.
double over(double value, double bound)
{
    if (bound > 0) {
        return value / bound;
    }
    return value > 0 ? 1e9 : 0;
}

// How far the sampled chroma rows lie from a neutral 128, on average.
double off_neutral(const unsigned char *chroma, long width, long rows, long row_step)
{
    std::uint64_t sum = 0;
    for (long index = 0; index < rows; ++index) {
        for (long at = 0; at < width; ++at) {
            sum +=
                static_cast<std::uint64_t>(std::abs(chroma[index * row_step * width + at] - 128));
        }
    }
    return static_cast<double>(sum) / static_cast<double>(rows * width);
}

// luma-as-chroma's four conditions (layouts.cpp's chroma_is_a_picture), the
// least as a ratio to its bound: over an eighth of at most 128 chroma rows,
// two along at least half as far as the next from an odd byte; over all
// of them, two along beyond 1.02 times the next from either; over at most
// 32 rows, a row down nearer than 0.8 times half a row along, and the
// bytes further from 128 than 1.5 times from the byte two along.
double chroma_picture_figure(const unsigned char *chroma, long width, long height)
{
    const long available = height / 2 - 1;
    const long lag_rows = available < 128 ? available : 128;
    const long lag_step = available / lag_rows;
    const long first_rows = lag_rows / 8 > 0 ? lag_rows / 8 : 1;
    const byte_lags first = chroma_lags(chroma, width, first_rows, lag_step);
    const byte_lags lags = chroma_lags(chroma, width, lag_rows, lag_step);
    const double next = lags.from_even > lags.from_odd ? lags.from_even : lags.from_odd;
    const long rows = available < 32 ? available : 32;
    const long row_step = available / rows;
    const auto along = [&](long lag) {
        return mean_difference(chroma, width, rows, row_step, lag, width - 2);
    };
    return std::min({over(first.two_along * 2, first.from_odd), over(lags.two_along, next * 1.02),
                     over(along(width / 2) * 0.8, along(width)),
                     over(off_neutral(chroma, width, rows, row_step), along(2) * 1.5)});
}

// The chroma's bytes against the luma under their site at half size (the
// mean of its 2x2, rounded), there and a site along or down
// (layouts.cpp's chroma_is_half_luma): the nearer other at least 0.5, and
// over twice the site's own.
double half_luma_figure(const unsigned char *frame, long width, long height)
{
    const long available = height / 2 - 1;
    const long rows = available < 32 ? available : 32;
    const long row_step = available / rows;
    const unsigned char *chroma = frame + width * height;
    const auto half_luma = [&](long row, long site) {
        const unsigned char *top = frame + 2 * row * width + 2 * site;
        return (top[0] + top[1] + top[width] + top[width + 1] + 2) / 4;
    };
    std::uint64_t at_site = 0;
    std::uint64_t along = 0;
    std::uint64_t down = 0;
    const long sites = width / 2 - 1;
    for (long index = 0; index < rows; ++index) {
        const long row = index * row_step;
        for (long site = 0; site < sites; ++site) {
            for (long byte = 0; byte < 2; ++byte) {
                const int value = chroma[row * width + 2 * site + byte];
                at_site += static_cast<std::uint64_t>(std::abs(value - half_luma(row, site)));
                along += static_cast<std::uint64_t>(std::abs(value - half_luma(row, site + 1)));
                down += static_cast<std::uint64_t>(std::abs(value - half_luma(row + 1, site)));
            }
        }
    }
    const auto compared = static_cast<double>(rows * sites * 2);
    const double nearest = static_cast<double>(std::min(along, down)) / compared;
    return std::min(over(nearest, 0.5), over(nearest, static_cast<double>(at_site) / compared * 2));
}

// The chroma plane going on from the luma's picture (layouts.cpp's
// chroma_goes_on_from_luma): over blocks of 32 bytes, the means of the
// chroma's first 4 rows at least 8 from 128 on average, and as near those
// of the luma's last 4 rows as 1.5 times those last 4 rows' to the 4
// before and a level, and 8 levels; their even bytes' within 4 of their
// odd bytes'. (Its rows lining up at the width is not measured.)
double goes_on_figure(const unsigned char *frame, long width, long height)
{
    const long blocks = width / 32;
    const unsigned char *chroma = frame + width * height;
    const auto means = [&](const unsigned char *start, int which) {
        std::uint64_t sum = 0;
        for (long row = 0; row < 4; ++row) {
            for (long at = 0; at < 32; ++at) {
                sum += which < 0 || at % 2 == which ? start[row * width + at] : 0U;
            }
        }
        return static_cast<double>(sum) / (which < 0 ? 128.0 : 64.0);
    };
    double across = 0;
    double within = 0;
    double unalike = 0;
    double off = 0;
    for (long block = 0; block < blocks; ++block) {
        const unsigned char *first = chroma + block * 32;
        const double first_mean = means(first, -1);
        const double last_mean = means(first - 4 * width, -1);
        across += std::abs(first_mean - last_mean);
        within += std::abs(last_mean - means(first - 8 * width, -1));
        unalike += std::abs(means(first, 0) - means(first, 1));
        off += std::abs(first_mean - 128);
    }
    if (blocks < 1) {
        return -1;
    }
    const auto count = static_cast<double>(blocks);
    const double bound = within / count * 1.5 + 1;
    return std::min({off / count / 8, over(8, across / count), over(bound, across / count),
                     over(4, unalike / count)});
}

// luma-as-chroma's three tests, the one nearest holding (each holds above
// 1).
double luma_as_chroma_figure(const unsigned char *frame, long width, long height)
{
    return std::max({chroma_picture_figure(frame + width * height, width, height),
                     half_luma_figure(frame, width, height), goes_on_figure(frame, width, height)});
}

// The row pass's block sums (checker/facts/frame_pass.cpp): blocks of a
// 32nd of the width rounded up to 16 pixels; for each chroma row, the sum
// of its two luma rows' samples over a block, and of its Cb and of its Cr
// bytes over the same columns.
struct block_rows {
    std::vector<std::uint32_t> luma;
    std::vector<std::uint32_t> u;
    std::vector<std::uint32_t> v;
    long block_width;
    long blocks;
};

block_rows sum_blocks(const unsigned char *frame, long width, long height)
{
    block_rows sums{};
    sums.block_width = ((width + 31) / 32 + 15) / 16 * 16;
    sums.blocks = (width + sums.block_width - 1) / sums.block_width;
    const auto cells = static_cast<std::size_t>(sums.blocks * (height / 2));
    sums.luma.assign(cells, 0);
    sums.u.assign(cells, 0);
    sums.v.assign(cells, 0);
    const unsigned char *chroma = frame + width * height;
    for (long row = 0; row < height / 2 * 2; ++row) {
        for (long block = 0; block < sums.blocks; ++block) {
            const long start = block * sums.block_width;
            const long end = std::min(start + sums.block_width, width);
            std::uint32_t sum = 0;
            for (long column = start; column < end; ++column) {
                sum += frame[row * width + column];
            }
            sums.luma[static_cast<std::size_t>(row / 2 * sums.blocks + block)] += sum;
        }
    }
    for (long row = 0; row < height / 2; ++row) {
        for (long block = 0; block < sums.blocks; ++block) {
            const long start = block * sums.block_width;
            const long end = std::min(start + sums.block_width, width);
            std::uint32_t u = 0;
            std::uint32_t v = 0;
            for (long column = start; column + 1 < end + 1; column += 2) {
                u += chroma[row * width + column];
                v += column + 1 < end ? chroma[row * width + column + 1] : 0;
            }
            sums.u[static_cast<std::size_t>(row * sums.blocks + block)] = u;
            sums.v[static_cast<std::size_t>(row * sums.blocks + block)] = v;
        }
    }
    return sums;
}

// The changes from each block row to the next, and the chroma rows first to
// last that the shares are judged over (checker/facts/chroma.cpp).
struct block_changes {
    std::vector<float> luma;
    std::vector<float> u;
    std::vector<float> v;
    long blocks;
    long first;
    long last;
    float chroma_energy;
};

constexpr long window_rows = 16;

float change(std::uint32_t from, std::uint32_t to)
{
    return static_cast<float>(static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from));
}

block_changes changes_of(const block_rows &sums, long change_rows, long first, long last)
{
    const auto cells = static_cast<std::size_t>(change_rows * sums.blocks);
    block_changes changes{std::vector<float>(cells),
                          std::vector<float>(cells),
                          std::vector<float>(cells),
                          sums.blocks,
                          first,
                          last,
                          0};
    const auto blocks = static_cast<std::size_t>(sums.blocks);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        changes.luma[cell] = change(sums.luma[cell], sums.luma[cell + blocks]);
        changes.u[cell] = change(sums.u[cell], sums.u[cell + blocks]);
        changes.v[cell] = change(sums.v[cell], sums.v[cell + blocks]);
    }
    return changes;
}

float chroma_energy(const block_changes &changes)
{
    const long windows = (changes.last - changes.first) / window_rows;
    float energy = 0;
    for (long cell = changes.first * changes.blocks;
         cell < (changes.first + windows * window_rows) * changes.blocks; ++cell) {
        const auto at = static_cast<std::size_t>(cell);
        energy += changes.u[at] * changes.u[at] + changes.v[at] * changes.v[at];
    }
    return energy;
}

float explained_levels(const block_changes &changes, float share, long block_width)
{
    const long windows = (changes.last - changes.first) / window_rows;
    const float samples = static_cast<float>(block_width) / 2;
    return share * changes.chroma_energy /
           static_cast<float>(windows * window_rows * changes.blocks) / (samples * samples);
}

float explained_share(const block_changes &changes, long shift)
{
    const long blocks = changes.blocks;
    float explained = 0;
    for (long start = changes.first; start + window_rows <= changes.last; start += window_rows) {
        std::array<float, 32> luma_luma_sums{};
        std::array<float, 32> luma_u_sums{};
        std::array<float, 32> luma_v_sums{};
        float *luma_luma = luma_luma_sums.data();
        float *luma_u = luma_u_sums.data();
        float *luma_v = luma_v_sums.data();
        for (long row = start; row < start + window_rows; ++row) {
            const float *luma = changes.luma.data() + (row - shift) * blocks;
            const float *u = changes.u.data() + row * blocks;
            const float *v = changes.v.data() + row * blocks;
            for (long block = 0; block < blocks; ++block) {
                luma_luma[block] += luma[block] * luma[block];
                luma_u[block] += luma[block] * u[block];
                luma_v[block] += luma[block] * v[block];
            }
        }
        for (long block = 0; block < blocks; ++block) {
            if (luma_luma[block] > 0) {
                explained += (luma_u[block] * luma_u[block] + luma_v[block] * luma_v[block]) /
                             luma_luma[block];
            }
        }
    }
    return changes.chroma_energy > 0 ? explained / changes.chroma_energy : 0;
}

bool on_block_grid(const block_changes &changes, long change_rows, float share)
{
    std::array<float, 8> by_phase{};
    float most_in_a_row = 0;
    for (long row = 0; row < change_rows; ++row) {
        float energy = 0;
        for (long block = 0; block < changes.blocks; ++block) {
            const auto cell = static_cast<std::size_t>(row * changes.blocks + block);
            energy += changes.u[cell] * changes.u[cell] + changes.v[cell] * changes.v[cell];
        }
        by_phase[static_cast<std::size_t>(row % 8)] += energy; // NOLINT(*-constant-array-index)
        most_in_a_row = energy > most_in_a_row ? energy : most_in_a_row;
    }
    std::sort(by_phase.begin(), by_phase.end());
    float total = 0;
    for (const float energy : by_phase) {
        total += energy;
    }
    return by_phase[7] + by_phase[6] > total * share && most_in_a_row < total * 0.8F;
}

void centre_in_windows(std::vector<float> *values, const block_changes &changes)
{
    const long blocks = changes.blocks;
    for (long start = changes.first; start + window_rows <= changes.last; start += window_rows) {
        for (long block = 0; block < blocks; ++block) {
            float sum = 0;
            for (long row = start; row < start + window_rows; ++row) {
                sum += (*values)[static_cast<std::size_t>(row * blocks + block)];
            }
            const float mean = sum / window_rows;
            for (long row = start; row < start + window_rows; ++row) {
                (*values)[static_cast<std::size_t>(row * blocks + block)] -= mean;
            }
        }
    }
}

double nv16_figure(const block_rows &sums, const unsigned char *chroma, long width, long height)
{
    const long blocks = sums.blocks;
    const long change_rows = height / 4 - 1;
    const long first = change_rows / 2;
    const long windows = (change_rows - 4 - first) / window_rows;
    if (blocks < 1 || blocks > 32 || windows * blocks < 64) {
        return -1;
    }
    block_changes changes = changes_of(sums, change_rows, first, first + windows * window_rows);
    if (on_block_grid(changes, change_rows, 0.6F)) {
        return -1;
    }
    centre_in_windows(&changes.luma, changes);
    centre_in_windows(&changes.u, changes);
    centre_in_windows(&changes.v, changes);
    changes.chroma_energy = chroma_energy(changes);
    const float as_nv12 = explained_share(changes, 0);
    for (long row = 0; row < change_rows; ++row) {
        for (long block = 0; block < blocks; ++block) {
            const std::uint32_t *u = sums.u.data() + 2 * row * blocks + block;
            const std::uint32_t *v = sums.v.data() + 2 * row * blocks + block;
            const auto cell = static_cast<std::size_t>(row * blocks + block);
            changes.u[cell] = change(u[0] + u[blocks], u[2 * blocks] + u[3 * blocks]) / 2;
            changes.v[cell] = change(v[0] + v[blocks], v[2 * blocks] + v[3 * blocks]) / 2;
        }
    }
    centre_in_windows(&changes.u, changes);
    centre_in_windows(&changes.v, changes);
    changes.chroma_energy = chroma_energy(changes);
    const float as_nv16 = explained_share(changes, 0);
    const float along_grid = std::max(explained_share(changes, 4), explained_share(changes, -4));
    const float energy = explained_levels(changes, 1, sums.block_width);
    // The same row pairs over the two luma block rows NV12 puts them on.
    for (long row = 0; row < change_rows; ++row) {
        for (long block = 0; block < blocks; ++block) {
            const std::uint32_t *luma = sums.luma.data() + 2 * row * blocks + block;
            changes.luma[static_cast<std::size_t>(row * blocks + block)] =
                change(luma[0] + luma[blocks], luma[2 * blocks] + luma[3 * blocks]) / 2;
        }
    }
    centre_in_windows(&changes.luma, changes);
    const float as_nv12_pairs = explained_share(changes, 0);
    // Over at most 32 chroma rows spread down the plane (layouts.cpp's
    // chroma_is_coloured).
    const long chroma_rows = height / 2;
    const long rows = chroma_rows < 32 ? chroma_rows : 32;
    return std::min({off_neutral(chroma, width, rows, chroma_rows / rows) / 3, energy / 0.03,
                     as_nv16 / 0.1, over(as_nv16, std::max(as_nv12, as_nv12_pairs) * 2.0),
                     over(as_nv16, along_grid * 1.5)});
}

// The correlation of two luma rows, 0 where either is a single value.
double row_correlation(const unsigned char *one, const unsigned char *other, long width)
{
    double one_sum = 0;
    double other_sum = 0;
    for (long at = 0; at < width; ++at) {
        one_sum += one[at];
        other_sum += other[at];
    }
    const double one_mean = one_sum / static_cast<double>(width);
    const double other_mean = other_sum / static_cast<double>(width);
    double product = 0;
    double one_square = 0;
    double other_square = 0;
    for (long at = 0; at < width; ++at) {
        const double one_off = one[at] - one_mean;
        const double other_off = other[at] - other_mean;
        product += one_off * other_off;
        one_square += one_off * one_off;
        other_square += other_off * other_off;
    }
    return one_square > 0 && other_square > 0 ? product / std::sqrt(one_square * other_square) : 0;
}

// How many luma rows higher the chroma lies for the best shift (chroma.cpp's
// rows_higher): between the shifts either side, rounded to pairs of rows
// half a row towards none.
long rows_higher(const block_changes &changes, long shift, float share, float aligned,
                 long most_higher)
{
    const float nearer = shift + 1 == 0 ? aligned : explained_share(changes, shift + 1);
    float peak = static_cast<float>(shift);
    if (shift - 1 >= -most_higher) {
        const float farther = explained_share(changes, shift - 1);
        const float curvature = farther - 2 * share + nearer;
        if (curvature < 0) {
            peak += 0.5F * (farther - nearer) / curvature;
        }
    }
    const float luma_rows = -2 * peak - 0.5F;
    const long pairs = luma_rows > 0 ? static_cast<long>((luma_rows + 1) / 2) : 0;
    return pairs > 0 ? -2 * pairs : -2;
}

// For a chroma 8 rows higher or fewer (chroma.h's
// most_rows_higher_by_the_camera), the rows before the luma seen at some
// first row from 1 to rows + 2: the row above it correlated with it less
// than 0.25, it with the row below at least 0.5 (rows_before_luma_seen);
// as a figure, the best first row's lesser of the two ratios to their
// bounds.
double rows_before_luma_figure(const unsigned char *luma, long width, long height, long rows)
{
    double best = 0;
    for (long first_row = 1; first_row <= rows + 2 && first_row + 1 < height; ++first_row) {
        const unsigned char *first = luma + first_row * width;
        const double above = row_correlation(first - width, first, width);
        const double below = row_correlation(first, first + width, width);
        best = std::max(best, std::min(above > 0 ? 0.25 / above : 1e9, below / 0.5));
    }
    return best;
}

double chroma_offset_figure(const block_rows &sums, const unsigned char *luma, long width,
                            long height)
{
    const long change_rows = height / 2 - 1;
    const long blocks = sums.blocks;
    const long most_lower = change_rows / 4;
    const long most_higher = change_rows / 8 < 16 ? change_rows / 8 : 16;
    if (change_rows < 1 || blocks < 1 || blocks > 32) {
        return -1;
    }
    const auto round_up = [](long value, long step) { return (value + step - 1) / step * step; };
    long lowest = 0;
    for (long padded = round_up(height + 1, 8);
         padded <= round_up(height, 128) && padded - height <= most_lower; padded += 8) {
        lowest = padded - height;
    }
    block_changes changes = changes_of(sums, change_rows, lowest, change_rows - most_higher);
    const long windows = (changes.last - changes.first) / window_rows;
    if (windows * blocks < 64 || on_block_grid(changes, change_rows, 0.95F)) {
        return -1;
    }
    changes.chroma_energy = chroma_energy(changes);
    std::vector<float> shares;
    std::vector<long> shifts;
    const auto try_shift = [&](long shift) {
        shares.push_back(explained_share(changes, shift));
        shifts.push_back(shift);
    };
    try_shift(0);
    for (long shift = -1; shift >= -most_higher; --shift) {
        try_shift(shift);
    }
    for (long padded = round_up(height + 1, 8); padded - height <= lowest; padded += 8) {
        try_shift(padded - height);
    }
    float best = 0;
    long best_shift = 0;
    for (std::size_t index = 1; index < shares.size(); ++index) {
        if (shares[index] > best) {
            best = shares[index];
            best_shift = shifts[index];
        }
    }
    float elsewhere = 0;
    for (std::size_t index = 0; index < shares.size(); ++index) {
        if (std::labs(shifts[index] - best_shift) > 2 && shares[index] > elsewhere) {
            elsewhere = shares[index];
        }
    }
    const float explained = explained_levels(changes, best, sums.block_width);
    const double figure = std::min(
        {best / 0.1, over(best, shares[0] * 1.25), over(best, elsewhere * 1.5), explained / 0.08});
    if (best_shift >= 0) {
        return figure;
    }
    const long offset = rows_higher(changes, best_shift, best, shares[0], most_higher);
    return -offset <= 8 ? std::min(figure, rows_before_luma_figure(luma, width, height, -offset))
                        : figure;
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
        const block_rows sums = sum_blocks(frame.data(), width, height);
        static_cast<void>(
            std::printf("%s\t%.6f\t%.6f\t%.6f\t%.4f\t%.4f\t%.4f\t%.4f\t%.6f\t%.4f\t%.4f\t%.4f\n",
                        argv[index], luma_nonzero > chroma_nonzero ? luma_nonzero : chroma_nonzero,
                        luma_off > chroma_off ? luma_off : chroma_off, chroma_nonzero, lags.bayer,
                        lags.packed_422, lags.three_byte, lags.raw10, lags.p010,
                        luma_as_chroma_figure(frame.data(), width, height),
                        nv16_figure(sums, chroma, width, height),
                        chroma_offset_figure(sums, frame.data(), width, height)));
    }
    return std::fflush(stdout) == 0 ? status : 1;
}
