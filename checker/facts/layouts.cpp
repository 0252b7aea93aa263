#include "layouts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../frame/byte_sums.h"
#include "../frame/work_memory.h"
#include "chroma.h"
#include "shear.h"

namespace {

// The layout figures sample this many rows of each plane: enough bytes that
// a ratio of two of their mean differences is good to a per cent.
constexpr long layout_luma_rows = 64;
constexpr long layout_chroma_rows = 32;

// A picture's bytes differ more the further apart they lie, so along a row
// no lag of 2 to 5 bytes brings them closer than 1 does, nor 2 rows down
// than 1. Data whose bytes take turns between kinds of sample (colours of a
// mosaic, luma and chroma, R, G and B, high bytes and low bits) are closest
// at the lag of their period, which must bring them closer than lag 1 by
// these ratios to count (photographs, noisy or not, stay at 1 or above).
constexpr double period_ratio = 0.95;
constexpr double bayer_ratio = 0.8;
constexpr double packed_422_ratio = 0.6;
constexpr double three_byte_ratio = 0.8;
constexpr double raw10_ratio = 0.8;
// The layout must hold in this share of the parts of the frame (the
// sampled rows in bands of 4 down it, each cut in 16 across) whose bytes
// differ from the next by this much on average: a layout's bytes have
// their period everywhere (all parts but a few in a flat sky), a scene's
// stripes only where they are (a screen of them over a quarter of the
// frame, turned: under half of the parts).
constexpr long layout_parts_down = 16;
constexpr long layout_parts_across = 16;
constexpr double layout_detail = 1;
constexpr long layout_share_numerator = 3;
constexpr long layout_share_denominator = 4;
// A chroma plane that is a picture: its bytes further from the bytes two
// along than from the next, from an even byte and from an odd one alike,
// by this factor in mean squared difference; its rows lined up at the
// width better than at half of it (I420's Cb and Cr rows are half as long)
// by this factor; and its bytes this many times further from a neutral 128
// on average than from the next sample.
constexpr double picture_lag_ratio = 1.02;
constexpr double chroma_row_ratio = 0.8;
constexpr double off_neutral_ratio = 1.5;
// One greyscale picture filling the whole buffer goes on from the luma
// plane into the chroma: the means of blocks of this many bytes over
// the chroma plane's first rows (this many) lie as near those over the
// luma's last rows as those lie to the rows before them, within this
// factor and a level, and within this many levels on average; their even
// and odd bytes' means within this many levels (unlike Cb and Cr, but for
// greens and purples); and at least this far from 128 on average (no flat
// grey card).
constexpr long continued_block_bytes = 32;
constexpr long continued_rows = 4;
constexpr double continued_margin = 1.5;
constexpr double continued_most = 8;
constexpr double continued_most_unalike = 4;
constexpr double continued_off_neutral = 8;
// The lags are compared over this many chroma rows: a sensor's noise at
// its worst moves the ratio of two of their mean squared differences by
// well under the ratio's margin.
constexpr long picture_lag_rows = 128;
// A chroma plane whose first sampled rows (one in this many of them) have
// its Cr this many times further from the next Cb than that Cb from its
// neighbour is NV12's without a doubt (a picture's are alike to a few per
// cent).
constexpr long picture_lag_first_rows = 8;
constexpr double picture_lag_first_margin = 2;
// Chroma that carries the luma's picture at half size lies this many times
// nearer the luma under its own site than under the next, and the next
// this far away at least (mean differences a byte).
constexpr double half_luma_margin = 2;
constexpr double half_luma_least_difference = 0.5;
// A few of the sampled rows, spread down the frame, tell a camera's chroma
// at once, lying nearer its own site by less than this factor (a guard,
// looser than the margin: cameras' chroma lies about as near the next site
// as its own).
constexpr long half_luma_first_rows = 4;
constexpr double half_luma_first_margin = 1.2;

// Mean differences a byte between sampled rows and the bytes lag after them.
double mean_difference(const unsigned char *plane, long width, long rows, long row_step, long lag,
                       long count)
{
    std::uint64_t sum = 0;
    for (long index = 0; index < rows; ++index) {
        const unsigned char *here = plane + index * row_step * width;
        sum += sum_abs_difference(here, here + lag, static_cast<std::size_t>(count));
    }
    return static_cast<double>(sum) / static_cast<double>(rows * count);
}

const other_layout bayer_layout = {
    "bayer", "raw sensor data (a Bayer mosaic, its 2x2 sites unlike one another): the camera's "
             "image processor was bypassed"};
const other_layout raw10_layout = {
    "raw10", "packed 10-bit raw sensor data (4 pixels in 5 bytes, MIPI RAW10): the camera's "
             "image processor was bypassed"};
const other_layout raw12_layout = {
    "raw12", "packed 12-bit raw sensor data (2 pixels in 3 bytes): the camera's image processor "
             "was bypassed"};
const other_layout packed_422_layout = {
    "packed-422", "packed 4:2:2 (YUYV or UYVY, luma and chroma bytes in turn): the camera or the "
                  "library delivered another format"};
const other_layout rgb24_layout = {
    "rgb24", "RGB or BGR, 3 bytes a pixel: the image processor or the library converted the frame "
             "to RGB"};
const other_layout p010_layout = {
    "p010", "P010 (16-bit samples, 10 bits of value in the high bits of each, the low 6 bits 0): "
            "the camera or the library delivered 10-bit YUV"};
const other_layout nv16_layout = {
    "nv16", "NV16 (4:2:2, a chroma row for every luma row): the chroma rows follow the luma "
            "rows one to one, not one to two, and stop half way down the picture"};
const other_layout luma_as_chroma_layout = {
    "luma-as-chroma", "the chroma plane holds a picture (greyscale data, or a copy of the luma), "
                      "not colour: the library filled it from the luma, or the sensor is set to "
                      "greyscale"};

// A P010 frame's samples are 16 bits little-endian, their value in the high
// 10: every even byte is a low byte, its 6 low bits 0, while the odd bytes
// are a picture's. A stray byte in this many of the even ones is allowed,
// and at least one in this many odd ones must have low bits set (guards:
// P010 from ffmpeg has none, a picture's even bytes have them in most).
constexpr long p010_stray_ratio = 1000;
constexpr long p010_varied_ratio = 100;
constexpr unsigned p010_unused_bits = 0x3FU;

bool luma_is_p010(const unsigned char *frame, long width, long rows, long row_step)
{
    const long pairs = rows * (width / 2);
    long even_set = 0;
    long odd_set = 0;
    for (long index = 0; index < rows; ++index) {
        const unsigned char *here = frame + index * row_step * width;
        for (long at = 0; at + 1 < width; at += 2) {
            even_set += (here[at] & p010_unused_bits) != 0 ? 1 : 0;
            odd_set += (here[at + 1] & p010_unused_bits) != 0 ? 1 : 0;
        }
        // A picture's even bytes have them set from the first row on.
        if (even_set * p010_stray_ratio > pairs) {
            return false;
        }
    }
    return odd_set * p010_varied_ratio >= pairs;
}

// The luma's differences a byte over a part of the sampled rows: along the
// rows at lags of 1 to 5 bytes, and down the frame at lags of whole rows
// and of the rows of the other layouts' widths.
struct luma_lags {
    double along_1;
    double along_2;
    double along_3;
    double along_4;
    double along_5;
    double row_1;
    double row_2;
    double raw12_row; // 3/2 of the width, twice: a mosaic's period
    double rgb24_row; // 9/4 of the width (1440x720 at 1920x1080's size)
};

// The sampled rows first to last, bytes first to first + count along each.
struct luma_part {
    long first_row;
    long rows;
    long first;
    long count;
};

luma_lags lags_of(const unsigned char *frame, long width, long row_step, luma_part part)
{
    const unsigned char *start = frame + part.first_row * row_step * width + part.first;
    const auto along = [&](long lag) {
        std::uint64_t sum = 0;
        for (long index = 0; index < part.rows; ++index) {
            const unsigned char *here = start + index * row_step * width;
            sum += sum_abs_difference(here, here + lag, static_cast<std::size_t>(part.count));
        }
        return static_cast<double>(sum) / static_cast<double>(part.rows * part.count);
    };
    return {along(1),         along(2),         along(3),
            along(4),         along(5),         along(width),
            along(2 * width), along(3 * width), along(9 * width / 4)};
}

// Whether the lags show the period of layout's bytes.
bool lags_show(const other_layout *layout, const luma_lags &lags)
{
    if (lags.along_1 <= 0) {
        return false;
    }
    if (layout == &raw10_layout) {
        // The high bytes of four samples then a byte of their low bits:
        // like bytes 5 apart, unlike any picture's (an odd lag, as 1 is,
        // but further along).
        return lags.along_5 < lags.along_1 * raw10_ratio;
    }
    if (layout == &bayer_layout) {
        // The 2x2 sites of a mosaic: like bytes 2 apart both ways.
        return lags.along_2 < lags.along_1 * period_ratio &&
               lags.row_2 < lags.row_1 * period_ratio &&
               lags.along_2 + lags.row_2 < (lags.along_1 + lags.row_1) * bayer_ratio;
    }
    if (layout == &packed_422_layout) {
        return lags.along_4 < lags.along_1 * packed_422_ratio;
    }
    // Packed raw rows are 3/2 of the width, two of them a mosaic's period;
    // RGB rows at NV12's size (1440x720 for 1920x1080) 9/4.
    return lags.along_3 < lags.along_1 * three_byte_ratio &&
           (lags.raw12_row < lags.rgb24_row) == (layout == &raw12_layout);
}

// Whether the layout's period shows in most parts of the frame that have
// any detail, not only where a scene has a period of its own (a screen's
// stripes, in part of it).
bool shows_across(const unsigned char *frame, long width, long rows, long row_step,
                  const other_layout *layout)
{
    long detailed = 0;
    long showing = 0;
    for (long band = 0; band < layout_parts_down; ++band) {
        const long first_row = band * rows / layout_parts_down;
        const long band_rows = (band + 1) * rows / layout_parts_down - first_row;
        for (long column = 0; column < layout_parts_across; ++column) {
            const long first = column * width / layout_parts_across;
            const long count = (column + 1) * width / layout_parts_across - first;
            if (band_rows < 1 || count < 1) {
                continue;
            }
            const luma_lags lags =
                lags_of(frame, width, row_step, {first_row, band_rows, first, count});
            if (lags.along_1 < layout_detail) {
                continue;
            }
            ++detailed;
            showing += lags_show(layout, lags) ? 1 : 0;
        }
    }
    return detailed > 0 && showing * layout_share_denominator >= detailed * layout_share_numerator;
}

// The layout of the luma plane's bytes, from the sampled rows' differences
// along them and down the frame, over the whole and in its parts; null for
// a picture's.
const other_layout *luma_layout(const unsigned char *frame, frame_geometry geometry)
{
    const long width = geometry.width;
    // Every compared byte lies in the frame: the lags reach 3 rows down.
    const long rows =
        geometry.height - 4 < layout_luma_rows ? geometry.height - 4 : layout_luma_rows;
    const long row_step = (geometry.height - 4) / rows;
    if (luma_is_p010(frame, width, rows, row_step)) {
        return &p010_layout;
    }
    const luma_lags whole = lags_of(frame, width, row_step, {0, rows, 0, width});
    for (const other_layout *layout :
         {&raw10_layout, &bayer_layout, &packed_422_layout, &raw12_layout, &rgb24_layout}) {
        if (lags_show(layout, whole) && shows_across(frame, width, rows, row_step, layout)) {
            return layout;
        }
    }
    return nullptr;
}

// Mean squared differences a compared pair between each byte of the sampled
// rows and the next, from the even bytes and from the odd ones apart, and
// between each byte and the one two along.
struct byte_lags {
    double from_even;
    double from_odd;
    double two_along;
};

byte_lags chroma_lags(const unsigned char *chroma, long width, long rows, long row_step)
{
    std::uint64_t from_even = 0;
    std::uint64_t from_odd = 0;
    std::uint64_t two_along = 0;
    // Pairs of bytes from the row's start that leave two bytes to compare.
    const long pairs = (width - 2) / 2;
    for (long index = 0; index < rows; ++index) {
        const unsigned char *here = chroma + index * row_step * width;
        for (long pair = 0; pair < pairs; ++pair) {
            const int even = here[2 * pair] - here[2 * pair + 1];
            const int odd = here[2 * pair + 1] - here[2 * pair + 2];
            from_even += static_cast<std::uint64_t>(even * even);
            from_odd += static_cast<std::uint64_t>(odd * odd);
        }
        two_along += sum_squared_difference(here, here + 2, static_cast<std::size_t>(2 * pairs));
    }
    const auto compared = static_cast<double>(rows * pairs);
    return {static_cast<double>(from_even) / compared, static_cast<double>(from_odd) / compared,
            static_cast<double>(two_along) / compared / 2};
}

// How far the sampled chroma rows lie from a neutral 128, on average; 0 when
// the working memory is short.
double off_neutral(const unsigned char *chroma, long width, long rows, long row_step,
                   work_memory *work)
{
    const std::size_t mark = work->used;
    auto *neutral = take_array<unsigned char>(work, static_cast<std::size_t>(width));
    if (neutral == nullptr) {
        return 0;
    }
    std::memset(neutral, neutral_chroma, static_cast<std::size_t>(width));
    std::uint64_t sum = 0;
    for (long index = 0; index < rows; ++index) {
        sum += sum_abs_difference(chroma + index * row_step * width, neutral,
                                  static_cast<std::size_t>(width));
    }
    give_back(work, mark);
    return static_cast<double>(sum) / static_cast<double>(rows * width);
}

// Whether the chroma plane holds colour enough, this many levels from
// neutral on average, that the rows it lines up with tell its layout: in a
// frame of almost none a JPEG's rounding of the chroma to a level steps
// along the grid of its blocks, and lines up with the luma's block edges
// as it happens to.
constexpr double coloured_off_neutral = 3;

bool chroma_is_coloured(const unsigned char *frame, frame_geometry geometry, work_memory *work)
{
    // The frame is at least 8 rows high.
    const long chroma_rows = geometry.height / 2;
    const long rows = chroma_rows < layout_chroma_rows ? chroma_rows : layout_chroma_rows;
    const unsigned char *chroma = frame + geometry.width * geometry.height;
    return off_neutral(chroma, geometry.width, rows, chroma_rows / rows, work) >=
           coloured_off_neutral;
}

// Whether the chroma plane's bytes are a picture's: further from the byte
// two along than from the next, its rows the width long, and far from
// neutral. NV12's Cb and Cr take turns: an even byte's next is its own
// site's Cr, an odd byte's the next site's Cb, as far as the next Cb is or
// further, however alike the two are (a green whose Cb and Cr both lie a
// little under 128). A sensor's noise adds the same to every lag, so the
// squares' differences hold through it.
bool chroma_is_a_picture(const unsigned char *frame, frame_geometry geometry, work_memory *work)
{
    const long width = geometry.width;
    const long chroma_rows = geometry.height / 2;
    // Every compared byte lies in the plane: the lags reach a row down.
    const long available = chroma_rows - 1;
    if (available < 1) {
        return false;
    }
    const unsigned char *chroma = frame + width * geometry.height;
    const long lag_rows = available < picture_lag_rows ? available : picture_lag_rows;
    const long lag_step = available / lag_rows;
    // An eighth of the rows first: NV12's chroma is mostly far from a
    // picture's lags, its Cr far from the next Cb, and noise only brings
    // the two closer, to be judged on all of the rows.
    const long first_rows =
        lag_rows / picture_lag_first_rows > 0 ? lag_rows / picture_lag_first_rows : 1;
    const byte_lags first_lags = chroma_lags(chroma, width, first_rows, lag_step);
    if (first_lags.two_along * picture_lag_first_margin < first_lags.from_odd) {
        return false;
    }
    const byte_lags lags = chroma_lags(chroma, width, lag_rows, lag_step);
    const double next = lags.from_even > lags.from_odd ? lags.from_even : lags.from_odd;
    if (lags.two_along <= next * picture_lag_ratio) {
        return false;
    }
    const long rows = available < layout_chroma_rows ? available : layout_chroma_rows;
    const long row_step = available / rows;
    const auto along = [&](long lag) {
        return mean_difference(chroma, width, rows, row_step, lag, width - 2);
    };
    if (along(width) >= along(width / 2) * chroma_row_ratio) {
        return false;
    }
    const double mean_off_neutral = off_neutral(chroma, width, rows, row_step, work);
    return mean_off_neutral > along(2) * off_neutral_ratio;
}

// The means of a block's bytes over rows, its even bytes' and its odd
// bytes'.
struct block_means {
    double all;
    double even;
    double odd;
};

block_means means_of_block(const unsigned char *start, long width, long rows)
{
    std::uint64_t even = 0;
    std::uint64_t odd = 0;
    for (long row = 0; row < rows; ++row) {
        const unsigned char *here = start + row * width;
        for (long at = 0; at + 1 < continued_block_bytes; at += 2) {
            even += here[at];
            odd += here[at + 1];
        }
    }
    const double half = static_cast<double>(rows) * continued_block_bytes / 2;
    return {static_cast<double>(even + odd) / half / 2, static_cast<double>(even) / half,
            static_cast<double>(odd) / half};
}

// Whether the chroma plane goes on with the luma's picture, as one
// greyscale picture filling the buffer does.
bool chroma_goes_on_from_luma(const unsigned char *frame, frame_geometry geometry)
{
    const long width = geometry.width;
    const long blocks = width / continued_block_bytes;
    if (blocks < 1 || geometry.height < 2 * continued_rows) {
        return false;
    }
    const unsigned char *chroma = frame + width * geometry.height;
    const unsigned char *last_luma = chroma - continued_rows * width;
    const unsigned char *before = last_luma - continued_rows * width;
    double across = 0;
    double within = 0;
    double unalike = 0;
    double off_neutral_sum = 0;
    for (long block = 0; block < blocks; ++block) {
        const long at = block * continued_block_bytes;
        const block_means first = means_of_block(chroma + at, width, continued_rows);
        const block_means last = means_of_block(last_luma + at, width, continued_rows);
        const block_means earlier = means_of_block(before + at, width, continued_rows);
        across += std::abs(first.all - last.all);
        within += std::abs(last.all - earlier.all);
        unalike += std::abs(first.even - first.odd);
        off_neutral_sum += std::abs(first.all - neutral_chroma);
    }
    const auto count = static_cast<double>(blocks);
    if (off_neutral_sum / count < continued_off_neutral || across > continued_most * count ||
        across > within * continued_margin + count || unalike > continued_most_unalike * count) {
        return false;
    }
    // Its rows the width apart, as a picture of the frame's width has them:
    // luma written at a padded stride runs on into the chroma plane too,
    // its rows the stride apart (sheared's).
    const long available = geometry.height / 2 - 1;
    const long rows = available < layout_chroma_rows ? available : layout_chroma_rows;
    const long row_step = available / rows;
    const auto along = [&](long lag) {
        return mean_difference(chroma, width, rows, row_step, lag, width - 2);
    };
    return along(width) < along(width / 2) * chroma_row_ratio;
}

// Mean differences a byte between the sampled chroma rows' bytes and the
// luma under their site, at half its size (the mean of its 2x2 pixels),
// there and a site along or a site down.
struct half_luma_match {
    double at_site;
    double site_along;
    double site_down;
};

half_luma_match match_half_luma(const unsigned char *frame, frame_geometry geometry, long rows,
                                long row_step)
{
    const long width = geometry.width;
    const unsigned char *chroma = frame + width * geometry.height;
    const auto half_luma = [&](long row, long site) {
        const unsigned char *top = frame + 2 * row * width + 2 * site;
        return (top[0] + top[1] + top[width] + top[width + 1] + 2) / 4;
    };
    std::uint64_t at_site = 0;
    std::uint64_t site_along = 0;
    std::uint64_t site_down = 0;
    const long sites = width / 2 - 1;
    for (long index = 0; index < rows; ++index) {
        const long row = index * row_step;
        const unsigned char *here = chroma + row * width;
        for (long site = 0; site < sites; ++site) {
            const int luma = half_luma(row, site);
            const int along = half_luma(row, site + 1);
            const int down = half_luma(row + 1, site);
            for (long byte = 0; byte < 2; ++byte) {
                const int value = here[2 * site + byte];
                at_site += static_cast<std::uint64_t>(std::abs(value - luma));
                site_along += static_cast<std::uint64_t>(std::abs(value - along));
                site_down += static_cast<std::uint64_t>(std::abs(value - down));
            }
        }
    }
    const auto compared = static_cast<double>(rows * sites * 2);
    return {static_cast<double>(at_site) / compared, static_cast<double>(site_along) / compared,
            static_cast<double>(site_down) / compared};
}

// Whether the chroma plane's Cb and Cr both carry the luma's picture at
// half its size, as a path for greyscale writes them: each byte nearer
// the luma under its own site than under the next site along or down, by
// a margin no colour gives.
bool chroma_is_half_luma(const unsigned char *frame, frame_geometry geometry)
{
    // Every compared site has a chroma row below it.
    const long available = geometry.height / 2 - 1;
    if (available < 1) {
        return false;
    }
    const long rows = available < layout_chroma_rows ? available : layout_chroma_rows;
    const long row_step = available / rows;
    // A camera's chroma lies about as near the luma under the next site as
    // under its own, which a few rows already show: the rest are looked at
    // only where they do not.
    const half_luma_match first =
        match_half_luma(frame, geometry, std::min(rows, half_luma_first_rows),
                        row_step * (rows / std::min(rows, half_luma_first_rows)));
    if (first.at_site * half_luma_first_margin >= std::min(first.site_along, first.site_down)) {
        return false;
    }
    const half_luma_match match = match_half_luma(frame, geometry, rows, row_step);
    const double nearest_other = std::min(match.site_along, match.site_down);
    return nearest_other >= half_luma_least_difference &&
           match.at_site * half_luma_margin < nearest_other;
}

// The common frame sizes: those a camera is set to, and those whose NV12
// frame a file of the wrong size may be.
struct common_size {
    long width;
    long height;
    const char *name;
};
constexpr std::array<common_size, 9> common_sizes = {{
    {640, 480, "640x480"},
    {800, 600, "800x600"},
    {1280, 720, "1280x720"},
    {1280, 960, "1280x960"},
    {1600, 900, "1600x900"},
    {1600, 1200, "1600x1200"},
    {1920, 1080, "1920x1080"},
    {2560, 1440, "2560x1440"},
    {3840, 2160, "3840x2160"},
}};

// A smaller frame's luma rows line up at its width this many times better
// than half a row nearer or further, over this many sampled rows.
constexpr double small_frame_margin = 2;
constexpr long small_frame_rows = 32;

// How far rows of width bytes from the buffer's start, up to row height,
// lie from the bytes a row before them, half a row nearer and further, and
// the buffer's width before them: mean differences a byte.
struct row_alignment {
    double row;
    double half_row;
    double row_and_half;
    double buffer_row;
};

row_alignment align_rows(const unsigned char *frame, long width, long height, long buffer_width)
{
    // From the first row that has every compared byte before it.
    const long buffer_lag = buffer_width + shear_diagonal_change;
    const long farthest = buffer_lag > width * 3 / 2 ? buffer_lag : width * 3 / 2;
    const long first = (farthest + width - 1) / width;
    const long available = height - first;
    if (available < 1) {
        return {0, 0, 0, 0};
    }
    const long rows = available < small_frame_rows ? available : small_frame_rows;
    const long row_step = available / rows;
    const auto count = static_cast<std::size_t>(width);
    const auto mean_difference_at = [&](long lag) {
        std::uint64_t sum = 0;
        for (long index = 0; index < rows; ++index) {
            const unsigned char *here = frame + (first + index * row_step) * width;
            sum += sum_abs_difference(here, here - lag, count);
        }
        return static_cast<double>(sum) / static_cast<double>(rows * width);
    };
    row_alignment alignment{mean_difference_at(width), 0, 0, mean_difference_at(buffer_width)};
    // A picture of the buffer's width whose edges run diagonally lines up a
    // few bytes either side of it: that is no smaller frame either.
    for (long change = 1; change <= shear_diagonal_change && alignment.row <= alignment.buffer_row;
         ++change) {
        for (const long lag : {buffer_width - change, buffer_width + change}) {
            const double difference = mean_difference_at(lag);
            alignment.buffer_row =
                difference < alignment.buffer_row ? difference : alignment.buffer_row;
        }
    }
    // A frame of the buffer's width lines up there: no need to look further.
    if (alignment.row <= alignment.buffer_row) {
        alignment.half_row = mean_difference_at(width / 2);
        alignment.row_and_half = mean_difference_at(width * 3 / 2);
    }
    return alignment;
}

// How much more row height differs from the row above it than the rows
// around it differ from theirs, rows width bytes apart: the edge where a
// frame's luma plane ends and its chroma begins.
double plane_edge(const unsigned char *frame, long width, long height)
{
    const auto count = static_cast<std::size_t>(width);
    const unsigned char *edge = frame + height * width;
    const std::uint64_t across = sum_abs_difference(edge, edge - width, count);
    const std::uint64_t beside = sum_abs_difference(edge - width, edge - 2 * width, count) +
                                 sum_abs_difference(edge + width, edge, count);
    return static_cast<double>(across) * 2 / (static_cast<double>(beside) + 1);
}
} // namespace

bool holds_smaller_frame(const unsigned char *frame, frame_geometry geometry, frame_geometry *held)
{
    const std::size_t buffer = nv12_size(geometry);
    double best_ratio = 1 / small_frame_margin;
    double best_edge = 0;
    bool found = false;
    for (const common_size &size : common_sizes) {
        const frame_geometry smaller{size.width, size.height};
        if (size.width >= geometry.width || nv12_size(smaller) >= buffer) {
            continue;
        }
        // Rows that line up at the smaller width, half a row nearer or
        // further they do not, and at the buffer's width no better (a
        // picture of the buffer's width lines up there; drawn rows that
        // repeat, as well).
        const row_alignment alignment = align_rows(frame, size.width, size.height, geometry.width);
        const double misaligned = alignment.half_row < alignment.row_and_half
                                      ? alignment.half_row
                                      : alignment.row_and_half;
        const bool detailed = misaligned > static_cast<double>(shear_flat_difference);
        if (!detailed || alignment.row > alignment.buffer_row ||
            alignment.row * small_frame_margin >= misaligned) {
            continue;
        }
        const double ratio = alignment.row / misaligned;
        const double edge = plane_edge(frame, size.width, size.height);
        // Of two heights of one width, the one whose chroma begins there.
        const bool same_width = found && held->width == size.width;
        if ((same_width && edge > best_edge) || (!same_width && ratio < best_ratio)) {
            best_ratio = ratio;
            best_edge = edge;
            *held = smaller;
            found = true;
        }
    }
    return found;
}

bool looks_like_other_layout(const unsigned char *frame, frame_geometry geometry,
                             const row_figures &rows, const other_layout **layout)
{
    *layout = nullptr;
    // Too small a frame to sample.
    if (geometry.width < 8 || geometry.height < 8) {
        return false;
    }
    *layout = luma_layout(frame, geometry);
    // A copy of the luma in the chroma plane lines up with it one to one
    // too: the picture says more.
    if (*layout == nullptr &&
        (chroma_is_a_picture(frame, geometry, rows.work) || chroma_is_half_luma(frame, geometry) ||
         chroma_goes_on_from_luma(frame, geometry))) {
        *layout = &luma_as_chroma_layout;
    }
    // (Rows of NV12 written at a padded stride of twice the width, or as
    // two fields, line up one to one as well: not-nv12 asks the shear
    // searches and the fields.)
    if (*layout == nullptr && chroma_is_coloured(frame, geometry, rows.work) &&
        chroma_full_height(geometry, rows)) {
        *layout = &nv16_layout;
    }
    return *layout != nullptr;
}

bool find_padded_layout(std::size_t bytes, frame_geometry geometry, padded_layout *layout)
{
    const std::array<long, 3> heights = {geometry.height, round_up(geometry.height, 16),
                                         round_up(geometry.height, 32)};
    // Beyond twice the width no library pads.
    for (long stride = geometry.width; stride <= 2 * geometry.width; stride += 2) {
        const bool aligned = stride == round_up(geometry.width, 16) ||
                             stride == round_up(geometry.width, 32) || stride % 64 == 0;
        if (!aligned && stride != geometry.width) {
            continue;
        }
        for (const long rows : heights) {
            const bool packed = stride == geometry.width && rows == geometry.height;
            if (!packed && nv12_size({stride, rows}) == bytes) {
                *layout = {stride, rows};
                return true;
            }
        }
    }
    return false;
}

const char *const *formats_of_size(std::size_t bytes, frame_geometry geometry)
{
    // By bytes a pixel, from one to four.
    static const std::array<std::array<const char *, 5>, 4> by_pixel_bytes = {{
        {"GREY", nullptr},
        {"YUYV", "UYVY", "NV16", nullptr},
        {"RGB24", "BGR24", "P010", "NV24", nullptr},
        {"RGBA", "BGRA", "ARGB", "ABGR", nullptr},
    }};
    const std::size_t pixels =
        static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height);
    for (std::size_t pixel_bytes = 1; pixel_bytes <= by_pixel_bytes.size(); ++pixel_bytes) {
        if (bytes == pixels * pixel_bytes) {
            return by_pixel_bytes[pixel_bytes - 1].data(); // NOLINT(*-constant-array-index)
        }
    }
    return nullptr;
}

const char *nv12_size_of(std::size_t bytes)
{
    for (const common_size &size : common_sizes) {
        if (nv12_size({size.width, size.height}) == bytes) {
            return size.name;
        }
    }
    return nullptr;
}

std::size_t layout_steps_memory(frame_geometry geometry)
{
    const std::size_t shear = luma_shear_memory(geometry);
    const std::size_t neutral = memory_for(static_cast<std::size_t>(geometry.width));
    return shear > neutral ? shear : neutral;
}
