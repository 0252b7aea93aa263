#include "frame_check.h"

#include <array>
#include <cstdint>

namespace {

// The shear search compares this many luma rows, spread over the frame, with
// the bytes one candidate stride before them.
constexpr long sampled_rows = 24;
// Strides searched: the width, up to this many bytes more or fewer.
constexpr long max_stride_change = 256;
// A stride other than the width must line the rows up at least this many
// times better than the width does, and the width must line them up worse
// than this many levels a byte on average, for a frame to count as sheared.
constexpr long shear_margin = 2;
constexpr long flat_difference = 1;
// Strides that a library pads rows to.
constexpr long stride_alignment = 16;

long round_up(long value, long multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// How far the sampled luma rows are from the bytes stride bytes before them.
std::uint64_t misalignment(const unsigned char *luma, frame_geometry geometry, long stride,
                           long first_row, long row_step)
{
    std::uint64_t difference = 0;
    for (long row = first_row; row < geometry.height; row += row_step) {
        const unsigned char *here = luma + row * geometry.width;
        const unsigned char *before = here - stride;
        // In bytes, so that the compiler can compare many at a time.
        unsigned row_difference = 0;
        for (long column = 0; column < geometry.width; ++column) {
            const unsigned char a = here[column];
            const unsigned char b = before[column];
            row_difference += static_cast<unsigned char>(a > b ? a - b : b - a);
        }
        difference += row_difference;
    }
    return difference;
}

// The stride the luma rows line up best with, when it is not the width: a
// frame written with padded rows and read packed shifts each row against
// the one above by the padding. The candidates are tried nearest the width
// first, so that a diagonal edge or stripe, which lines rows up a pixel or
// a few apart, wins over a far stride that happens to fit as well.
long sheared_stride(const unsigned char *luma, frame_geometry geometry)
{
    const long max_change =
        geometry.width / 2 < max_stride_change ? geometry.width / 2 : max_stride_change;
    // Rows from the third on, so that every compared byte lies in the plane.
    const long first_row = 2;
    const long row_step = (geometry.height - first_row) / sampled_rows > 0
                              ? (geometry.height - first_row) / sampled_rows
                              : 1;
    const std::uint64_t packed = misalignment(luma, geometry, geometry.width, first_row, row_step);
    std::uint64_t best = packed;
    long best_stride = geometry.width;
    for (long change = 1; change <= max_change; ++change) {
        for (const long stride : {geometry.width + change, geometry.width - change}) {
            const std::uint64_t difference =
                misalignment(luma, geometry, stride, first_row, row_step);
            if (difference < best) {
                best = difference;
                best_stride = stride;
            }
        }
    }
    const std::uint64_t compared =
        static_cast<std::uint64_t>((geometry.height - first_row + row_step - 1) / row_step) *
        static_cast<std::uint64_t>(geometry.width);
    const bool padded = best_stride > geometry.width && best_stride % stride_alignment == 0;
    const bool clearly_better = best * shear_margin < packed && packed > flat_difference * compared;
    return padded && clearly_better ? best_stride : 0;
}

} // namespace

std::size_t nv12_size(frame_geometry geometry)
{
    return static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height) *
           3 / 2;
}

const char *verdict_word(unsigned verdict)
{
    switch (verdict) {
    case verdict_wrong_size:
        return "wrong-size";
    case verdict_zero:
        return "zero";
    case verdict_constant:
        return "constant";
    case verdict_green:
        return "green";
    case verdict_sheared:
        return "sheared";
    case verdict_identical:
        return "identical";
    case verdict_dark:
        return "dark";
    case verdict_grey:
        return "grey";
    default:
        return "unknown";
    }
}

frame_inspection inspect_frame(const unsigned char *frame, frame_geometry geometry)
{
    const std::size_t luma_size =
        static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height);
    const std::size_t chroma_size = luma_size / 2;

    int y_min = 255;
    int y_max = 0;
    std::uint64_t y_sum = 0;
    for (std::size_t index = 0; index < luma_size; ++index) {
        const int sample = frame[index];
        y_min = sample < y_min ? sample : y_min;
        y_max = sample > y_max ? sample : y_max;
        y_sum += static_cast<unsigned>(sample);
    }

    const unsigned char *chroma = frame + luma_size;
    std::uint64_t u_sum = 0;
    std::uint64_t v_sum = 0;
    bool chroma_zero = true;
    bool chroma_grey = true;
    bool chroma_constant = true;
    for (std::size_t index = 0; index < chroma_size; index += 2) {
        const unsigned char u = chroma[index];
        const unsigned char v = chroma[index + 1];
        u_sum += u;
        v_sum += v;
        chroma_zero = chroma_zero && u == 0 && v == 0;
        chroma_grey = chroma_grey && u == 128 && v == 128;
        chroma_constant = chroma_constant && u == chroma[0] && v == chroma[1];
    }

    frame_inspection inspection{};
    // Each pair is one Cb and one Cr sample; chroma_size is even.
    const std::size_t pair_count = chroma_size / 2;
    const auto pairs = static_cast<double>(pair_count);
    inspection.figures = {y_min, y_max, static_cast<double>(y_sum) / static_cast<double>(luma_size),
                          static_cast<double>(u_sum) / pairs, static_cast<double>(v_sum) / pairs};
    if (y_max == 0 && chroma_zero) {
        inspection.verdicts = verdict_zero;
        return inspection;
    }
    if (y_min == y_max && chroma_constant) {
        inspection.verdicts |= verdict_constant;
    }
    if (chroma_zero) {
        inspection.verdicts |= verdict_green;
    }
    if (y_min != y_max) {
        inspection.stride = sheared_stride(frame, geometry);
        if (inspection.stride != 0) {
            inspection.verdicts |= verdict_sheared;
        }
    }
    // A uniform colour says all there is to say of the picture.
    if ((inspection.verdicts & verdict_constant) == 0) {
        if (inspection.figures.y_mean < dark_luma_mean) {
            inspection.verdicts |= verdict_dark;
        }
        if (chroma_grey) {
            inspection.verdicts |= verdict_grey;
        }
    }
    return inspection;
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
