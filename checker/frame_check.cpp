#include "frame_check.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "byte_sums.h"
#include "frame_rows.h"

namespace {

// The shear search compares this many luma rows, spread over the frame, with
// the bytes one candidate stride before them.
constexpr long sampled_rows = 24;
// Strides this close to the width line up the rows of a diagonal edge or
// stripe, which shift by a few pixels a row; they are tried first, so that a
// diagonal wins over a padded stride that fits it as well.
constexpr long diagonal_stride_change = 15;
// A padded stride must line the rows up at least this many times better
// than the width does, and the width must line them up worse than this
// many levels a byte on average, for a frame to count as sheared.
constexpr long shear_margin = 2;
constexpr long flat_difference = 1;
// Strides that a library pads rows to, up to twice the width.
constexpr long stride_alignment = 16;

// A plane that strays from zero or from one colour by at most one byte in
// this many still counts as zero or constant.
constexpr std::size_t stray_ratio = 10000;
// The chroma offset is looked for in blocks of rows this many across.
constexpr long offset_blocks = 32;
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

// Division truncates, hence the multiple - 1 added first: 1080 to a multiple of 16 is 1095 / 16 =
// 68, giving 1088.
long round_up(long value, long multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

bool allocate_rows(frame_geometry geometry, row_figures *rows, void **memory)
{
    const auto luma_rows = static_cast<std::size_t>(geometry.height);
    const std::size_t chroma_rows = luma_rows / 2;
    // Whole vectors of 16 bytes where the frame is that wide.
    rows->block_width = round_up((geometry.width + offset_blocks - 1) / offset_blocks, 16);
    rows->block_count = (geometry.width + rows->block_width - 1) / rows->block_width;
    const auto blocks = static_cast<std::size_t>(rows->block_count) * chroma_rows;
    const std::size_t words = chroma_rows * 2 + blocks * 3;
    const std::size_t bytes = words * sizeof(std::uint32_t) + luma_rows * 2 + chroma_rows;
    auto *base = static_cast<unsigned char *>(std::calloc(bytes, 1));
    if (base == nullptr) {
        return false;
    }
    *memory = base;
    auto *word = reinterpret_cast<std::uint32_t *>(base); // NOLINT(*-reinterpret-cast)
    rows->chroma_u_sum = word;
    rows->chroma_v_sum = word + chroma_rows;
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
        unsigned char low = 255;
        unsigned char high = 0;
        for (long column = 0; column < width; ++column) {
            low = line[column] < low ? line[column] : low;
            high = line[column] > high ? line[column] : high;
        }
        rows.luma_min[row] = low;
        rows.luma_max[row] = high;
        measure_row_detail(line, row > 0 ? line - width : nullptr, width, row, rows);
        std::uint32_t *blocks = rows.luma_blocks + row / 2 * rows.block_count;
        for (long block = 0; block < rows.block_count; ++block) {
            const long start = block * rows.block_width;
            const long length = width - start < rows.block_width ? width - start : rows.block_width;
            blocks[block] += static_cast<std::uint32_t>(
                sum_bytes(line + start, static_cast<std::size_t>(length)));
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
        rows.chroma_uniform[row] =
            std::memcmp(line, line + 2, static_cast<std::size_t>(width - 2)) == 0 ? 1 : 0;
    }
}

// The bytes of count, every step-th from the first, that are not the most
// common of them.
std::size_t bytes_off_the_commonest(const unsigned char *bytes, std::size_t count, std::size_t step)
{
    std::array<std::size_t, 256> histogram{};
    for (std::size_t index = 0; index < count; index += step) {
        ++histogram[bytes[index]]; // NOLINT(*-constant-array-index)
    }
    std::size_t commonest = 0;
    for (const std::size_t seen : histogram) {
        commonest = seen > commonest ? seen : commonest;
    }
    // The bytes visited, rounded up, less the commonest: 10 bytes at step 2 are 5 visits, and so
    // are the 9 left when starting one byte later.
    return (count + step - 1) / step - commonest;
}

std::size_t nonzero_bytes(const unsigned char *bytes, std::size_t count)
{
    std::size_t nonzero = 0;
    for (std::size_t index = 0; index < count; ++index) {
        nonzero += bytes[index] != 0 ? 1 : 0;
    }
    return nonzero;
}

// The sampled luma rows, each with the two rows before it, smoothed along
// the row by a mean of 8 bytes: that keeps the picture's edges and takes
// most of a sensor's noise, which would otherwise hide a stride.
struct smoothed_rows {
    unsigned char *bytes; // 3 x width a sampled row, its own row last
    long count;
    long width;
};

constexpr long smoothing = 8;

bool smooth_sampled_rows(const unsigned char *luma, frame_geometry geometry, long first_row,
                         long row_step, smoothed_rows *smoothed)
{
    const long width = geometry.width;
    smoothed->width = width;
    smoothed->count = (geometry.height - first_row + row_step - 1) / row_step;
    smoothed->bytes = static_cast<unsigned char *>(
        std::malloc(static_cast<std::size_t>(smoothed->count * 3 * width)));
    if (smoothed->bytes == nullptr) {
        return false;
    }
    for (long index = 0; index < smoothed->count; ++index) {
        // The mean of each byte and the 7 after it, which for the row's last
        // bytes lie in the next row, or in the chroma plane after the last.
        const unsigned char *from = luma + (first_row + index * row_step - 2) * width;
        unsigned char *to = smoothed->bytes + index * 3 * width;
        // Written out, so that the compiler adds many columns at a time.
        for (long at = 0; at < 3 * width; ++at) {
            const unsigned char *taps = from + at;
            const unsigned sum =
                taps[0] + taps[1] + taps[2] + taps[3] + taps[4] + taps[5] + taps[6] + taps[7];
            to[at] = static_cast<unsigned char>(sum / smoothing);
        }
    }
    return true;
}

// How far the sampled rows are from the bytes stride bytes before them.
std::uint64_t misalignment(const smoothed_rows &rows, long stride)
{
    std::uint64_t difference = 0;
    for (long index = 0; index < rows.count; ++index) {
        const unsigned char *here = rows.bytes + (index * 3 + 2) * rows.width;
        difference += sum_abs_difference(here, here - stride, static_cast<std::size_t>(rows.width));
    }
    return difference;
}

// The stride the luma rows line up best with, when it is a padded one: a
// frame written with padded rows and read packed shifts each row against
// the one above by the padding. 0 when they line up best as they stand.
long sheared_stride(const unsigned char *luma, frame_geometry geometry)
{
    // Rows from the third on, so that every compared byte lies in the plane;
    // a frame too small to smooth is not searched.
    const long first_row = 2;
    if (geometry.height <= first_row || geometry.width < 2 * smoothing) {
        return 0;
    }
    const long row_step = (geometry.height - first_row) / sampled_rows > 0
                              ? (geometry.height - first_row) / sampled_rows
                              : 1;
    smoothed_rows rows{};
    if (!smooth_sampled_rows(luma, geometry, first_row, row_step, &rows)) {
        return 0;
    }
    const std::uint64_t packed = misalignment(rows, geometry.width);
    std::uint64_t best = packed;
    long best_stride = geometry.width;
    const auto try_stride = [&](long stride) {
        const std::uint64_t difference = misalignment(rows, stride);
        if (difference < best) {
            best = difference;
            best_stride = stride;
        }
    };
    const long diagonal_change =
        geometry.width / 2 < diagonal_stride_change ? geometry.width / 2 : diagonal_stride_change;
    for (long change = 1; change <= diagonal_change; ++change) {
        try_stride(geometry.width + change);
        try_stride(geometry.width - change);
    }
    for (long stride = round_up(geometry.width + diagonal_change + 1, stride_alignment);
         stride <= 2 * geometry.width; stride += stride_alignment) {
        try_stride(stride);
    }
    std::free(rows.bytes);
    const std::uint64_t compared =
        static_cast<std::uint64_t>(rows.count) * static_cast<std::uint64_t>(geometry.width);
    const bool padded = best_stride > geometry.width && best_stride % stride_alignment == 0;
    const bool clearly_better = best * shear_margin < packed && packed > flat_difference * compared;
    return padded && clearly_better ? best_stride : 0;
}

std::uint32_t distance(std::uint32_t a, std::uint32_t b)
{
    return a > b ? a - b : b - a;
}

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

void find_verdicts(const unsigned char *frame, frame_geometry geometry, const row_figures &rows,
                   frame_inspection *inspection)
{
    const std::size_t luma_size =
        static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height);
    const std::size_t chroma_size = luma_size / 2;
    const unsigned char *chroma = frame + luma_size;
    const long chroma_rows = geometry.height / 2;
    const std::size_t luma_strays_allowed = luma_size / stray_ratio;
    const std::size_t chroma_strays_allowed = chroma_size / stray_ratio;

    // Each plane counts as zero or constant only when few enough of its rows
    // stray that its bytes are worth counting.
    std::size_t nonzero_luma_rows = 0;
    std::size_t nonuniform_luma_rows = 0;
    for (long row = 0; row < geometry.height; ++row) {
        nonzero_luma_rows += rows.luma_max[row] != 0 ? 1 : 0;
        nonuniform_luma_rows += rows.luma_min[row] != rows.luma_max[row] ? 1 : 0;
    }
    std::size_t nonzero_chroma_rows = 0;
    std::size_t nonuniform_chroma_rows = 0;
    for (long row = 0; row < chroma_rows; ++row) {
        nonzero_chroma_rows += rows.chroma_u_sum[row] + rows.chroma_v_sum[row] != 0 ? 1 : 0;
        nonuniform_chroma_rows += rows.chroma_uniform[row] == 0 ? 1 : 0;
    }
    const bool chroma_zero = nonzero_chroma_rows == 0;

    std::size_t luma_strays = luma_size;
    std::size_t chroma_strays = chroma_size;
    if (nonzero_luma_rows <= luma_strays_allowed && nonzero_chroma_rows <= chroma_strays_allowed) {
        luma_strays = nonzero_bytes(frame, luma_size);
        chroma_strays = nonzero_bytes(chroma, chroma_size);
    }
    if (luma_strays <= luma_strays_allowed && chroma_strays <= chroma_strays_allowed) {
        inspection->verdicts = verdict_zero;
        inspection->stray_bytes = luma_strays + chroma_strays;
        return;
    }
    if (nonuniform_luma_rows <= luma_strays_allowed &&
        nonuniform_chroma_rows <= chroma_strays_allowed) {
        luma_strays = bytes_off_the_commonest(frame, luma_size, 1);
        chroma_strays = bytes_off_the_commonest(chroma, chroma_size, 2) +
                        bytes_off_the_commonest(chroma + 1, chroma_size - 1, 2);
        if (luma_strays <= luma_strays_allowed && chroma_strays <= chroma_strays_allowed) {
            inspection->verdicts |= verdict_constant;
            inspection->stray_bytes = luma_strays + chroma_strays;
        }
    }
    if (chroma_zero) {
        inspection->verdicts |= verdict_green;
    }
    // A uniform colour says all there is to say of the picture.
    if ((inspection->verdicts & verdict_constant) != 0) {
        return;
    }

    inspection->stride = sheared_stride(frame, geometry);
    const bool sheared = inspection->stride != 0;
    if (sheared) {
        inspection->verdicts |= verdict_sheared;
    }

    if (find_unfilled(frame, geometry, rows, !chroma_zero && !sheared, inspection)) {
        inspection->verdicts |= verdict_unfilled;
    }
    // Sheared rows continue one another nowhere; that says all of them.
    // Garbage and doubled rows are no camera's rows, so no tear is looked
    // for among them.
    if (!sheared) {
        inspection->garbage = garbage_rows(frame, geometry, rows);
        if (inspection->garbage.first >= 0) {
            inspection->verdicts |= verdict_garbage;
        }
        inspection->doubled = doubled_rows(frame, geometry, rows);
        if (inspection->doubled.first >= 0) {
            inspection->verdicts |= verdict_doubled;
        }
        if ((inspection->verdicts & (verdict_garbage | verdict_doubled)) == 0) {
            inspection->torn_row = torn_row(geometry, rows);
        }
        if (inspection->torn_row >= 0) {
            inspection->verdicts |= verdict_torn;
        }
    }

    if (!chroma_zero && !sheared) {
        inspection->chroma_offset = chroma_offset(geometry, rows);
        if (inspection->chroma_offset != 0) {
            inspection->verdicts |= verdict_chroma_offset;
        }
        if (planar_chroma(geometry, rows)) {
            inspection->verdicts |= verdict_planar;
        }
    }
    if (inspection->figures.y_mean < dark_luma_mean) {
        inspection->verdicts |= verdict_dark;
    }
    if (inspection->figures.y_mean > bright_luma_mean) {
        inspection->verdicts |= verdict_bright;
    }
    bool chroma_grey = true;
    for (long row = 0; row < chroma_rows && chroma_grey; ++row) {
        chroma_grey = rows.chroma_uniform[row] != 0 && chroma[row * geometry.width] == 128 &&
                      chroma[row * geometry.width + 1] == 128;
    }
    if (chroma_grey) {
        inspection->verdicts |= verdict_grey;
    }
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
    case verdict_unfilled:
        return "unfilled";
    case verdict_chroma_offset:
        return "chroma-offset";
    case verdict_near_identical:
        return "near-identical";
    case verdict_planar:
        return "planar";
    case verdict_bright:
        return "bright";
    case verdict_torn:
        return "torn";
    case verdict_garbage:
        return "garbage";
    case verdict_doubled:
        return "doubled";
    case verdict_copied:
        return "copied";
    default:
        return "unknown";
    }
}

bool inspect_frame(const unsigned char *frame, frame_geometry geometry,
                   frame_inspection *inspection)
{
    return inspect_frame_rows(frame, geometry, inspection, nullptr);
}

bool inspect_frame_rows(const unsigned char *frame, frame_geometry geometry,
                        frame_inspection *inspection, std::uint64_t *row_digests)
{
    *inspection = frame_inspection{};
    inspection->unfilled_luma = {-1, -1};
    inspection->unfilled_chroma = {-1, -1};
    inspection->torn_row = -1;
    inspection->garbage = {-1, -1};
    inspection->doubled = {-1, -1};
    row_figures rows{};
    void *memory = nullptr;
    if (!allocate_rows(geometry, &rows, &memory)) {
        return false;
    }
    if (!allocate_row_detail(geometry, &rows)) {
        std::free(memory);
        return false;
    }
    measure_rows(frame, geometry, rows);

    int y_min = 255;
    int y_max = 0;
    std::uint64_t y_sum = 0;
    for (long row = 0; row < geometry.height; ++row) {
        y_min = rows.luma_min[row] < y_min ? rows.luma_min[row] : y_min;
        y_max = rows.luma_max[row] > y_max ? rows.luma_max[row] : y_max;
    }
    const std::size_t block_sums =
        static_cast<std::size_t>(rows.block_count) * static_cast<std::size_t>(geometry.height / 2);
    for (std::size_t index = 0; index < block_sums; ++index) {
        y_sum += rows.luma_blocks[index];
    }
    std::uint64_t u_sum = 0;
    std::uint64_t v_sum = 0;
    for (long row = 0; row < geometry.height / 2; ++row) {
        u_sum += rows.chroma_u_sum[row];
        v_sum += rows.chroma_v_sum[row];
    }
    const std::size_t luma_size =
        static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height);
    // Each pair is one Cb and one Cr sample.
    const auto pairs = static_cast<double>(luma_size) / 4;
    inspection->figures = {y_min, y_max,
                           static_cast<double>(y_sum) / static_cast<double>(luma_size),
                           static_cast<double>(u_sum) / pairs, static_cast<double>(v_sum) / pairs};
    find_verdicts(frame, geometry, rows, inspection);
    if (row_digests != nullptr) {
        for (long row = 0; row < geometry.height; ++row) {
            const bool noisy = row_carries_noise(geometry.width, rows, row);
            const std::uint64_t digest = rows.luma_digest[row];
            row_digests[row] = !noisy ? 0 : digest != 0 ? digest : 1;
        }
    }
    free_row_detail(&rows);
    std::free(memory);
    return true;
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
