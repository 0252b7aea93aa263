#include "row_bands.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "../frame/byte_sums.h"
#include "../frame/work_memory.h"

namespace {

// Unwritten bands of at least this many rows of each plane: a guard, 4
// luma rows being the 2 rows of 4:2:0 chroma over them (from the format).
constexpr long min_unfilled_luma_rows = 4;
constexpr long min_unfilled_chroma_rows = 2;
// Chroma means this close to 128 carry no colour. A guard: a tint 13
// levels off is a colour, one 6 off grey (the rows cases' black bands).
constexpr double neutral_chroma_range = 8.0;
// Mid-grey: a buffer cleared to it, or a grey picture (neutral chroma,
// from the format).
constexpr unsigned char mid_grey = 128;

// A row carries noise when at least one sample in this many is above or
// below both its neighbours (counted in a quarter of the row, in so many
// parts spread over it): a drawn picture's rows are flat, smooth or
// sharp-edged, with few such samples; a sensor's noise and a
// photograph's texture give many. Guards: white noise makes about two in
// three such.
constexpr long noisy_extrema_ratio = 5;
constexpr long extrema_parts = 4;
// And it carries a picture, not noise over a flat grey (which a noise
// generator may repeat): the means of its blocks differ by at least this
// many levels. A guard.
constexpr std::uint32_t min_row_relief = 16;

// A block has detail when the mean square of its detail is at least this
// (4 samples less 4 others: a sensor's flat grey has its noise alone). A
// row's detail continues from the row above by the correlation of the two,
// over the blocks where both have detail: weighted by the blocks' detail,
// and as the mean of the blocks' own. A block continues by itself when its
// own correlation reaches the first figure, and clearly at the second.
// All correlations here are squared, keeping their sign. Guards (noise of
// sigma 2.8 alone reaches the floor).
constexpr double detail_floor = 64;
constexpr double block_continuation = 0.1;
constexpr double clear_continuation = 0.25;
// A tear: over at least so many blocks with detail, the rows on each side
// continue from their other neighbours by at least the first figure (well
// above what noise makes of rows that continue weakly: the few blocks left
// with detail beside a sky or water clipped white continue by 0.1 to 0.16,
// and noise breaks them off now and then; tears into other pictures
// continue by 0.3 and more on each side), and
// across the tear by less than that times the second, or turned over by
// less than the third (where a drawn shape ends its edges turn over); the
// blocks' mean less than the fourth times theirs; in at most so many blocks
// by themselves, and in at most a quarter of those that continue by
// themselves on both sides (a picture goes on beside a new shape, text
// say), none of them clearly. A drawn picture's sharp boundary between two
// patterns still continues in a few blocks. The least continuation was
// measured so; the other figures are guards.
constexpr long min_torn_blocks = 6;
// Frames smaller than a camera's smallest have too few rows and columns on
// either side of a tear to tell it from the picture's own edges. Guards.
constexpr long min_torn_width = 320;
constexpr long min_torn_height = 240;
constexpr double min_continuation = 0.2;
constexpr double torn_ratio = 0.02;
constexpr double turned_ratio = 0.1;
constexpr double block_mean_ratio = 0.1;
constexpr long max_continuing_blocks = 3;
constexpr long through_share = 4;
// A tear comes once: rows where the detail breaks off (it continues across
// them by less than the first figure times as well as beside them, where
// it continues by at least the second) at more than so many places, this
// many rows apart, are the picture's own (lines of text, shelves, blinds).
// Guards.
constexpr double break_ratio = 0.1;
constexpr double min_break_continuation = 0.045;
constexpr long max_breaks = 2;
constexpr long break_gap = 4;
// And the rows on both sides of a tear continue, so it is torn at one row
// alone: a screen's edge turned a little, over stripes, crosses a row in
// each stripe and looks torn at every one (2 to 11 rows in photographs of
// a monitor). A guard.
constexpr long max_torn_rows = 1;

// A tear into a smooth picture, where there is no detail to break off: a
// straight step between two rows across the whole width, sharper than a
// lens draws. In at least so many of the row's blocks the block's mean
// steps by at least the first figure (in levels) and by at least the
// second times as much as between the rows on either side: a lens blurs an
// edge over a row or two, and a real edge across the picture (a horizon, a
// roof) is not straight to the row in every block; photographs give at
// most 4 of the 16 blocks, tears into other pictures 14 and more. It comes
// once in the frame: a picture's own straight edges (a letterbox's,
// shelves') come in pairs or more. The rows on both sides carry a sensor's
// noise: no drawn picture, nor rows never written. The blocks' count was
// measured so; the least step and its ratio are guards.
constexpr long min_step_blocks = 12;
constexpr double min_step = 2.0;
constexpr double step_ratio = 3.0;
// A JPEG's 8x8 blocks, from the frame's first row, step a little at every
// grid row, and the rows inside them are smooth: there a step is told from
// the steps at the other grid rows, not from its neighbours'. A frame has
// the grid when at least half its grid rows step, over the whole width,
// more than both rows beside them (a third do by chance; in 13 photographs
// with noise 0.31 to 0.43; through ffmpeg's MJPEG at -q:v 2, 0.35 to 0.74,
// at 10 and above, 0.51 to 1). A grid row is then torn where the step that
// min_step_blocks of its blocks reach is at least the figure times the
// largest at any other grid row (which in those MJPEG frames it comes
// within 1.25 of, and a photograph's own JPEG grid, where a horizon or a
// screen's edge falls on a grid row, 5.5 at most; while a tear into a
// wallpaper is 16 to 30 times it). The grid's 8 rows are the format's.
constexpr long grid_rows = 8;
constexpr double grid_step_ratio = 8.0;
// And it is a step from one row to the next, in min_step_blocks blocks at
// least this many times the step between the rows beside it: a tear on a
// grid row leaves smooth rows on both sides, while an edge the lens drew
// (a sign's, overexposed, that leaves the other grid rows flat) fades in
// over the rows above it (there 1 to 1.5 times, where a tear into a
// wallpaper through MJPEG steps 8 times and more).
constexpr double grid_beside_ratio = 3.0;
// A step this near the frame's top or bottom (a share of its rows) is no
// tear's evidence: a sensor's dark first rows meet the lit scene there, and
// a vertical blur's edge ends the picture in a step.
constexpr long step_edge_share = 16;

// Random bytes differ from their neighbours along the row by a third of the
// range on average, a photograph's sharpest texture by far less: the mean
// square of the detail is at least the first figure; and their detail is
// unrelated to the rows' beside them, its correlation (squared) below the
// second. Guards, as is the band's least height.
constexpr double garbage_detail = 12000;
constexpr double garbage_correlation = 0.04;
// And so the row's samples, one from the next, differ by at least this many
// levels on average (random bytes by 85, over 192 levels by 64): a
// photograph's sharpest texture sharpened (a baboon's fur) passes the
// detail's figures, its samples still 30 levels apart at most.
constexpr long garbage_neighbour_step = 48;
constexpr long min_garbage_rows = 8;
// Repeated rows and random rows this close together are one band. A guard.
constexpr long garbage_gap = 0;

// Doubled rows this close together are one band, of at least so many.
// Guards.
constexpr long doubled_gap = 3;
constexpr long min_doubled_rows = 8;

struct block_span {
    long first;
    long end;
};

// Detail: at every second sample, the sum of 4 samples less the sum of the
// 4 after them, which keeps a picture's texture and edges and averages a
// sensor's noise.
long detail_samples(long width)
{
    return width >= 8 ? (width - 8) / 2 + 1 : 0;
}

block_span detail_block(long samples, long block)
{
    return {block * samples / detail_blocks, (block + 1) * samples / detail_blocks};
}

// The longest run of flagged rows of at least min_rows from first to last,
// flagged rows at most gap apart counting as one run; first is -1 where
// there is none. The first of equal runs wins.
row_band longest_run(const unsigned char *flags, long count, long min_rows, long gap)
{
    row_band band{-1, -1};
    row_band run{-1, -1};
    const auto close_run = [&] {
        if (run.first >= 0 && run.last - run.first + 1 >= min_rows &&
            (band.first < 0 || run.last - run.first > band.last - band.first)) {
            band = run;
        }
    };
    for (long row = 0; row < count; ++row) {
        if (flags[row] == 0) {
            continue;
        }
        if (run.first < 0 || row - run.last > gap) {
            close_run();
            run.first = row;
        }
        run.last = row;
    }
    close_run();
    return band;
}

// Whether a luma band of 0 under coloured chroma is the dark end of the
// picture rather than a band never written: a row beside it is dark.
bool borders_dark(frame_geometry geometry, const row_figures &rows, row_band band)
{
    const double width = static_cast<double>(geometry.width);
    const bool dark_above =
        band.first > 0 && rows.luma_sum[band.first - 1] < dark_luma_mean * width;
    const bool dark_below =
        band.last + 1 < geometry.height && rows.luma_sum[band.last + 1] < dark_luma_mean * width;
    return dark_above || dark_below;
}

long bit_count(long bits)
{
    long count = 0;
    for (; bits != 0; bits &= bits - 1) {
        ++count;
    }
    return count;
}

// Whether the row's samples step from one to the next as random bytes do.
bool random_steps(const unsigned char *line, long width)
{
    long steps = 0;
    for (long column = 1; column < width; ++column) {
        steps += line[column] > line[column - 1] ? line[column] - line[column - 1]
                                                 : line[column - 1] - line[column];
    }
    return width > 1 && steps >= garbage_neighbour_step * (width - 1);
}

bool same_rows(const unsigned char *frame, long width, long a, long b)
{
    return std::memcmp(frame + a * width, frame + b * width, static_cast<std::size_t>(width)) == 0;
}

} // namespace

std::size_t repeated_row_slots(frame_geometry geometry)
{
    std::size_t slots = 16;
    while (slots < static_cast<std::size_t>(geometry.height) * 2) {
        slots *= 2;
    }
    return slots;
}

namespace {

// Flags each noisy row that is byte for byte a row other than its
// neighbours: found through a table of the rows' digests.
bool flag_repeated_rows(const unsigned char *frame, frame_geometry geometry,
                        const row_figures &rows, unsigned char *flags)
{
    const std::size_t slots = repeated_row_slots(geometry);
    const std::size_t mark = rows.work->used;
    auto *table = take_array<long>(rows.work, slots);
    if (table == nullptr) {
        return false;
    }
    for (std::size_t slot = 0; slot < slots; ++slot) {
        table[slot] = -1;
    }
    for (long row = 0; row < geometry.height; ++row) {
        if (!row_carries_noise(geometry.width, rows, row)) {
            continue;
        }
        const std::uint64_t digest = rows.luma_digest[row];
        std::size_t slot = static_cast<std::size_t>(digest) & (slots - 1);
        bool placed = false;
        while (table[slot] >= 0) {
            const long other = table[slot];
            if (rows.luma_digest[other] == digest && row - other > 1 &&
                same_rows(frame, geometry.width, row, other)) {
                flags[row] = 1;
                flags[other] = 1;
            }
            if (rows.luma_digest[other] == digest && !placed) {
                // The latest row of a digest stands for it, so that a run of
                // equal rows is compared with its nearest earlier one.
                table[slot] = row;
                placed = true;
            }
            slot = (slot + 1) & (slots - 1);
        }
        if (!placed) {
            table[slot] = row;
        }
    }
    give_back(rows.work, mark);
    return true;
}

} // namespace

std::size_t row_detail_size(frame_geometry geometry)
{
    const auto luma_rows = static_cast<std::size_t>(geometry.height);
    const auto samples = static_cast<std::size_t>(geometry.width / 2);
    return luma_rows *
               (sizeof(std::uint64_t) + 3 * sizeof(std::uint32_t) +
                detail_blocks * sizeof(std::uint32_t) + 2 * detail_blocks * sizeof(std::int32_t)) +
           3 * samples * sizeof(std::int16_t);
}

bool allocate_row_detail(frame_geometry geometry, row_figures *rows)
{
    const auto luma_rows = static_cast<std::size_t>(geometry.height);
    auto *base = static_cast<unsigned char *>(take_memory(rows->work, row_detail_size(geometry)));
    if (base == nullptr) {
        return false;
    }
    // The widest first, so that each array is aligned to its type.
    rows->luma_digest = reinterpret_cast<std::uint64_t *>(base); // NOLINT(*-reinterpret-cast)
    auto *word = reinterpret_cast<std::uint32_t *>(rows->luma_digest + luma_rows); // NOLINT
    rows->luma_sum = word;
    rows->luma_extrema = word + luma_rows;
    rows->luma_relief = word + 2 * luma_rows;
    rows->luma_row_blocks = word + 3 * luma_rows;
    auto *signed_word = reinterpret_cast<std::int32_t *>( // NOLINT(*-reinterpret-cast)
        word + (3 + detail_blocks) * luma_rows);
    rows->detail_product = signed_word;
    rows->detail_energy = signed_word + luma_rows * detail_blocks;
    rows->detail_scratch = reinterpret_cast<std::int16_t *>( // NOLINT(*-reinterpret-cast)
        signed_word + 2 * luma_rows * detail_blocks);
    return true;
}

void measure_row_detail(const unsigned char *line, const unsigned char *above, long width, long row,
                        const row_figures &rows)
{
    // In a quarter of the row, spread over it; written with & and |, so
    // that the compiler compares many samples at a time.
    std::uint32_t extrema = 0;
    for (long part = 0; part < extrema_parts; ++part) {
        const long first = part * width / extrema_parts + 1;
        const long quarter_end = first - 1 + width / extrema_parts / 4;
        const long end = quarter_end < width - 1 ? quarter_end : width - 1;
        for (long column = first; column < end; ++column) {
            const unsigned char sample = line[column];
            const unsigned char left = line[column - 1];
            const unsigned char right = line[column + 1];
            const unsigned peak =
                static_cast<unsigned>(sample > left) & static_cast<unsigned>(sample > right);
            const unsigned trough =
                static_cast<unsigned>(sample < left) & static_cast<unsigned>(sample < right);
            extrema += peak | trough;
        }
    }
    rows.luma_extrema[row] = extrema;
    // The sums of the row's pairs of samples, then its detail from them.
    const long pairs = width / 2;
    std::int16_t *pair_sums = rows.detail_scratch + 2 * pairs; // as row_pair_sums gives it
    for (long pair = 0; pair < pairs; ++pair) {
        pair_sums[pair] = static_cast<std::int16_t>(line[2 * pair] + line[2 * pair + 1]);
    }
    const long samples = detail_samples(width);
    std::int16_t *detail = rows.detail_scratch + (row % 2) * pairs;
    const std::int16_t *detail_above = rows.detail_scratch + ((row + 1) % 2) * pairs;
    for (long sample = 0; sample < samples; ++sample) {
        const std::int16_t *at = pair_sums + sample;
        detail[sample] = static_cast<std::int16_t>(at[0] + at[1] - at[2] - at[3]);
    }
    std::uint32_t sum = 0;
    std::uint32_t lowest_mean = 255;
    std::uint32_t highest_mean = 0;
    for (long block = 0; block < detail_blocks; ++block) {
        const block_span pair_span = detail_block(pairs, block);
        std::uint32_t block_sum = 0;
        for (long pair = pair_span.first; pair < pair_span.end; ++pair) {
            block_sum += static_cast<std::uint32_t>(pair_sums[pair]);
        }
        sum += block_sum;
        rows.luma_row_blocks[row * detail_blocks + block] = block_sum;
        if (pair_span.end > pair_span.first) {
            const auto mean =
                block_sum / static_cast<std::uint32_t>(2 * (pair_span.end - pair_span.first));
            lowest_mean = mean < lowest_mean ? mean : lowest_mean;
            highest_mean = mean > highest_mean ? mean : highest_mean;
        }
        const block_span span = detail_block(samples, block);
        std::int32_t product = 0;
        std::int32_t energy = 0;
        for (long sample = span.first; sample < span.end; ++sample) {
            product += detail[sample] * detail_above[sample];
            energy += detail[sample] * detail[sample];
        }
        rows.detail_product[row * detail_blocks + block] = above != nullptr ? product : 0;
        rows.detail_energy[row * detail_blocks + block] = energy;
    }
    rows.luma_sum[row] = sum;
    rows.luma_relief[row] = highest_mean > lowest_mean ? highest_mean - lowest_mean : 0;
    // Every row, for the rows that drawn pictures repeat too.
    rows.luma_digest[row] = digest_bytes(line, static_cast<std::size_t>(width));
}

const std::int16_t *row_pair_sums(long width, const row_figures &rows)
{
    return rows.detail_scratch + 2 * (width / 2);
}

namespace {

// Whether the row has as many samples above or below both neighbours as a
// sensor's noise gives.
bool row_has_noise(long width, const row_figures &rows, long row)
{
    return static_cast<long>(rows.luma_extrema[row]) * noisy_extrema_ratio * 4 >= width;
}

} // namespace

bool row_carries_noise(long width, const row_figures &rows, long row)
{
    return row_has_noise(width, rows, row) && rows.luma_relief[row] >= min_row_relief;
}

namespace {

// What a luma row of one byte across the whole width says of the buffer.
// Rows of 0 over chroma of 0, and of one fill byte in both planes, were
// never written, whatever borders them. Rows of 0 under colour, unless the
// picture is dark beside them. Rows of 0 under neutral chroma are a
// full-range sensor's black, unless their chroma rows are one pair
// throughout, never written either, and the rows beside them are neither
// dark nor hold a 0: a limited-range camera writes no 0, and a full-range
// picture's black does not end straight along a row. Rows of mid-grey, in
// the luma alone or in both planes, are a buffer cleared to grey beside
// rows with a sensor's noise: a camera's rows are never flat.
enum row_kind : unsigned char {
    written,
    unwritten_anyway,
    unwritten_unless_dark,
    unwritten_in_limited_range,
    unwritten_beside_noise,
};

bool limited_range_row(frame_geometry geometry, const row_figures &rows, long row)
{
    return rows.luma_min[row] > 0 &&
           rows.luma_sum[row] >= dark_luma_mean * static_cast<double>(geometry.width);
}

// Whether the rows on both sides of band (one, at the frame's edge) pass test.
template <typename row_test> bool both_sides(frame_geometry geometry, row_band band, row_test test)
{
    const bool above = band.first > 0;
    const bool below = band.last + 1 < geometry.height;
    return (above || below) && (!above || test(band.first - 1)) && (!below || test(band.last + 1));
}

// Whether a band whose rows are of kinds (a bit a row_kind) was never written.
bool band_holds(frame_geometry geometry, const row_figures &rows, row_band band, unsigned kinds)
{
    const auto has = [kinds](row_kind kind) { return (kinds & (1U << kind)) != 0; };
    if (has(unwritten_unless_dark) && borders_dark(geometry, rows, band)) {
        return false;
    }
    if (has(unwritten_in_limited_range) && !both_sides(geometry, band, [&](long row) {
            return limited_range_row(geometry, rows, row);
        })) {
        return false;
    }
    return !has(unwritten_beside_noise) || both_sides(geometry, band, [&](long row) {
        return row_has_noise(geometry.width, rows, row);
    });
}

} // namespace

bool find_unfilled(const unsigned char *frame, frame_geometry geometry, const row_figures &rows,
                   bool judge_chroma, frame_inspection *inspection)
{
    inspection->unfilled_luma = {-1, -1};
    inspection->unfilled_chroma = {-1, -1};
    inspection->unfilled_luma_fill = 0;
    const std::size_t mark = rows.work->used;
    auto *flags = take_array<unsigned char>(rows.work, static_cast<std::size_t>(geometry.height));
    if (flags == nullptr) {
        return false;
    }
    const double pairs = static_cast<double>(geometry.width) / 2;
    const unsigned char *chroma = frame + geometry.width * geometry.height;
    for (long row = 0; row < geometry.height; ++row) {
        const long chroma_row = row / 2;
        const double u_mean = rows.chroma_u_sum[chroma_row] / pairs;
        const double v_mean = rows.chroma_v_sum[chroma_row] / pairs;
        const bool colour = u_mean < neutral_chroma - neutral_chroma_range ||
                            u_mean > neutral_chroma + neutral_chroma_range ||
                            v_mean < neutral_chroma - neutral_chroma_range ||
                            v_mean > neutral_chroma + neutral_chroma_range;
        const bool chroma_row_zero =
            rows.chroma_u_sum[chroma_row] + rows.chroma_v_sum[chroma_row] == 0;
        const unsigned char fill = rows.luma_max[row];
        const bool flat = rows.luma_min[row] == fill;
        const unsigned char *chroma_line = chroma + chroma_row * geometry.width;
        const bool fill_byte = fill != 0 && fill != mid_grey && flat &&
                               rows.chroma_uniform[chroma_row] != 0 && chroma_line[0] == fill &&
                               chroma_line[1] == fill;
        flags[row] = unwritten_anyway;
        if (fill == 0 && !chroma_row_zero) {
            flags[row] = colour                                 ? unwritten_unless_dark
                         : rows.chroma_uniform[chroma_row] != 0 ? unwritten_in_limited_range
                                                                : written;
        } else if (fill == mid_grey && flat) {
            flags[row] = unwritten_beside_noise;
        } else if (fill != 0 && !fill_byte) {
            flags[row] = written;
        }
    }
    // Each band of flagged rows of one fill byte, the longest that holds.
    for (long start = 0; start < geometry.height;) {
        if (flags[start] == written) {
            ++start;
            continue;
        }
        const unsigned char fill = rows.luma_max[start];
        long end = start;
        unsigned kinds = 0;
        while (end < geometry.height && flags[end] != written && rows.luma_max[end] == fill) {
            kinds |= 1U << flags[end];
            ++end;
        }
        const row_band band{start, end - 1};
        const row_band &longest = inspection->unfilled_luma;
        if (end - start >= min_unfilled_luma_rows && band_holds(geometry, rows, band, kinds) &&
            (longest.first < 0 || band.last - band.first > longest.last - longest.first)) {
            inspection->unfilled_luma = band;
            inspection->unfilled_luma_fill = fill;
        }
        start = end;
    }
    if (judge_chroma) {
        for (long row = 0; row < geometry.height / 2; ++row) {
            flags[row] = rows.chroma_u_sum[row] + rows.chroma_v_sum[row] == 0 ? 1 : 0;
        }
        const row_band band = longest_run(flags, geometry.height / 2, min_unfilled_chroma_rows, 1);
        if (band.first >= 0) {
            inspection->unfilled_chroma = {band.first * 2, band.last * 2 + 1};
        }
    }
    give_back(rows.work, mark);
    return inspection->unfilled_luma.first >= 0 || inspection->unfilled_chroma.first >= 0;
}

namespace {

// How each row's detail continues from the row above.
struct continuations {
    double *weighted;  // a row
    double *mean;      // a row: of the blocks'
    long *blocks_used; // a row
    long *continuing;  // a row: a bit a block that continues by itself
    long *clear;       // a row: a bit a block that continues clearly
};

bool measure_continuations(frame_geometry geometry, const row_figures &rows, continuations *found)
{
    const long samples = detail_samples(geometry.width);
    const auto count = static_cast<std::size_t>(geometry.height);
    auto *figures = take_array<double>(rows.work, count * 2);
    auto *counts = take_array<long>(rows.work, count * 3);
    if (figures == nullptr || counts == nullptr) {
        return false;
    }
    *found = {figures, figures + count, counts, counts + count, counts + 2 * count};
    for (long row = 1; row < geometry.height; ++row) {
        double product = 0;
        double energy = 0;
        double energy_above = 0;
        for (long block = 0; block < detail_blocks; ++block) {
            const block_span span = detail_block(samples, block);
            const double floor = detail_floor * static_cast<double>(span.end - span.first);
            const long cell = row * detail_blocks + block;
            const auto here = static_cast<double>(rows.detail_energy[cell]);
            const auto above = static_cast<double>(rows.detail_energy[cell - detail_blocks]);
            const auto both = static_cast<double>(rows.detail_product[cell]);
            // Rows alike byte for byte tell nothing of how the picture
            // continues: doubled says that.
            if (here < floor || above < floor || (both == here && both == above)) {
                continue;
            }
            const double correlation = both * (both < 0 ? -both : both) / (here * above);
            found->continuing[row] |= correlation >= block_continuation ? 1L << block : 0;
            found->clear[row] |= correlation >= clear_continuation ? 1L << block : 0;
            found->mean[row] += correlation;
            product += both;
            energy += here;
            energy_above += above;
            ++found->blocks_used[row];
        }
        if (found->blocks_used[row] > 0) {
            found->mean[row] /= static_cast<double>(found->blocks_used[row]);
            found->weighted[row] =
                product * (product < 0 ? -product : product) / (energy * energy_above);
        }
    }
    return true;
}

double smaller(double a, double b)
{
    return a < b ? a : b;
}

// How far block's sum moves from the row above row.
std::int64_t block_step(const row_figures &rows, long row, long block)
{
    const std::int64_t moved =
        static_cast<std::int64_t>(rows.luma_row_blocks[row * detail_blocks + block]) -
        rows.luma_row_blocks[(row - 1) * detail_blocks + block];
    return moved < 0 ? -moved : moved;
}

// A JPEG's block grid, if the frame has one, and its grid row of the
// sharpest straight step.
struct block_grid {
    bool found;
    long sharpest_row;
    double sharpest; // in levels, the step min_step_blocks blocks reach
    double next_sharpest;
};

block_grid find_block_grid(frame_geometry geometry, const row_figures &rows)
{
    const long pairs = geometry.width / 2;
    const auto total_step = [&](long row) {
        std::int64_t total = 0;
        for (long block = 0; block < detail_blocks; ++block) {
            total += block_step(rows, row, block);
        }
        return total;
    };
    block_grid grid{false, -1, 0, 0};
    long grid_count = 0;
    long stepping = 0;
    for (long row = grid_rows; row + 1 < geometry.height; row += grid_rows) {
        const std::int64_t across = total_step(row);
        stepping += across > total_step(row - 1) && across > total_step(row + 1) ? 1 : 0;
        ++grid_count;
        std::array<double, detail_blocks> levels{};
        for (long block = 0; block < detail_blocks; ++block) {
            const block_span span = detail_block(pairs, block);
            levels[static_cast<std::size_t>(block)] = // NOLINT(*-constant-array-index)
                static_cast<double>(block_step(rows, row, block)) /
                static_cast<double>(2 * (span.end - span.first));
        }
        // The least of the min_step_blocks largest.
        auto *reached = levels.begin() + (detail_blocks - min_step_blocks);
        std::nth_element(levels.begin(), reached, levels.end());
        if (*reached > grid.sharpest) {
            grid.next_sharpest = grid.sharpest;
            grid.sharpest = *reached;
            grid.sharpest_row = row;
        } else if (*reached > grid.next_sharpest) {
            grid.next_sharpest = *reached;
        }
    }
    grid.found = grid_count > 0 && 2 * stepping >= grid_count;
    return grid;
}

// The first row below a straight step across the whole width, where the
// frame has one such step alone; -1 for none.
long stepped_row(frame_geometry geometry, const row_figures &rows)
{
    const long pairs = geometry.width / 2;
    // The least step of each block's sum (its mean's, times its samples).
    std::array<std::int64_t, detail_blocks> least_step{};
    for (long block = 0; block < detail_blocks; ++block) {
        const block_span span = detail_block(pairs, block);
        least_step[static_cast<std::size_t>(block)] = // NOLINT(*-constant-array-index)
            static_cast<std::int64_t>(min_step * static_cast<double>(2 * (span.end - span.first)));
    }
    const block_grid grid = find_block_grid(geometry, rows);
    long stepped = -1;
    long steps = 0;
    const long edge_rows = geometry.height / step_edge_share;
    for (long row = std::max(2L, edge_rows); row + 1 < geometry.height - edge_rows; ++row) {
        if (!row_has_noise(geometry.width, rows, row - 1) ||
            !row_has_noise(geometry.width, rows, row)) {
            continue;
        }
        if (grid.found && row % grid_rows == 0) {
            long sharp_blocks = 0;
            for (long block = 0; block < detail_blocks; ++block) {
                const std::int64_t beside =
                    std::max(block_step(rows, row - 1, block), block_step(rows, row + 1, block));
                sharp_blocks += static_cast<double>(block_step(rows, row, block)) >=
                                        grid_beside_ratio * static_cast<double>(beside)
                                    ? 1
                                    : 0;
            }
            if (row == grid.sharpest_row && grid.sharpest >= min_step &&
                grid.sharpest >= grid_step_ratio * grid.next_sharpest &&
                sharp_blocks >= min_step_blocks) {
                stepped = row;
                ++steps;
            }
            continue;
        }
        // Given up once too many blocks have failed to step.
        long smooth_blocks = 0;
        for (long block = 0;
             block < detail_blocks && smooth_blocks <= detail_blocks - min_step_blocks; ++block) {
            const std::int64_t across = block_step(rows, row, block);
            const std::int64_t beside =
                std::max(block_step(rows, row - 1, block), block_step(rows, row + 1, block));
            const bool sharp =
                across >=
                    least_step[static_cast<std::size_t>(block)] && // NOLINT(*-constant-array-index)
                static_cast<double>(across) >= step_ratio * static_cast<double>(beside);
            smooth_blocks += sharp ? 0 : 1;
        }
        if (smooth_blocks <= detail_blocks - min_step_blocks) {
            stepped = row;
            ++steps;
        }
    }
    return steps == 1 ? stepped : -1;
}

} // namespace

long torn_row(frame_geometry geometry, const row_figures &rows)
{
    continuations found{};
    const std::size_t mark = rows.work->used;
    if (geometry.width < min_torn_width || geometry.height < min_torn_height ||
        detail_samples(geometry.width) < detail_blocks ||
        !measure_continuations(geometry, rows, &found)) {
        give_back(rows.work, mark);
        return -1;
    }
    long best_row = -1;
    double best_drop = 0;
    long breaks = 0;
    long last_break = -break_gap - 1;
    long torn_rows = 0;
    for (long row = 2; row + 1 < geometry.height; ++row) {
        const double nearer = smaller(found.weighted[row - 1], found.weighted[row + 1]);
        const double across = found.weighted[row];
        const bool detailed = found.blocks_used[row - 1] >= min_torn_blocks &&
                              found.blocks_used[row] >= min_torn_blocks &&
                              found.blocks_used[row + 1] >= min_torn_blocks;
        const bool breaks_off = detailed && nearer >= min_break_continuation &&
                                across < nearer * break_ratio && -across < nearer * break_ratio;
        if (breaks_off && row - last_break > break_gap) {
            ++breaks;
        }
        last_break = breaks_off ? row : last_break;
        // The blocks that continue by themselves on both sides, and those of
        // them that continue across as well.
        const long on_both_sides = found.continuing[row - 1] & found.continuing[row + 1];
        const long through = on_both_sides & found.continuing[row];
        const bool torn = detailed && row_carries_noise(geometry.width, rows, row - 1) &&
                          row_carries_noise(geometry.width, rows, row) &&
                          nearer >= min_continuation && across < nearer * torn_ratio &&
                          -across < nearer * turned_ratio &&
                          found.mean[row] < block_mean_ratio *
                                                smaller(found.mean[row - 1], found.mean[row + 1]) &&
                          bit_count(found.continuing[row]) <= max_continuing_blocks &&
                          bit_count(through) * through_share <= bit_count(on_both_sides) &&
                          (on_both_sides & found.clear[row]) == 0;
        torn_rows += torn ? 1 : 0;
        if (torn && nearer - across > best_drop) {
            best_drop = nearer - across;
            best_row = row;
        }
    }
    give_back(rows.work, mark);
    if (breaks <= max_breaks && torn_rows <= max_torn_rows && best_row >= 0) {
        return best_row;
    }
    return stepped_row(geometry, rows);
}

row_band garbage_rows(const unsigned char *frame, frame_geometry geometry, const row_figures &rows)
{
    const std::size_t mark = rows.work->used;
    auto *flags = take_array<unsigned char>(rows.work, static_cast<std::size_t>(geometry.height));
    if (flags == nullptr) {
        return {-1, -1};
    }
    const long samples = detail_samples(geometry.width);
    // Whether the row's detail is unrelated to the row above's.
    const auto unrelated = [&](long row) {
        double product = 0;
        double energy = 0;
        double energy_above = 0;
        for (long block = 0; block < detail_blocks; ++block) {
            const long cell = row * detail_blocks + block;
            product += rows.detail_product[cell];
            energy += rows.detail_energy[cell];
            energy_above += rows.detail_energy[cell - detail_blocks];
        }
        return product * product <= garbage_correlation * energy * energy_above;
    };
    for (long row = 0; row < geometry.height; ++row) {
        double energy = 0;
        for (long block = 0; block < detail_blocks; ++block) {
            energy += rows.detail_energy[row * detail_blocks + block];
        }
        const bool busy = samples > 0 && energy >= garbage_detail * static_cast<double>(samples);
        const bool noisy = row_has_noise(geometry.width, rows, row);
        const bool apart =
            (row == 0 || unrelated(row)) && (row + 1 == geometry.height || unrelated(row + 1));
        flags[row] = busy && noisy && apart && geometry.height > 1 &&
                             random_steps(frame + row * geometry.width, geometry.width)
                         ? 1
                         : 0;
    }
    row_band band{-1, -1};
    if (flag_repeated_rows(frame, geometry, rows, flags)) {
        band = longest_run(flags, geometry.height, min_garbage_rows, garbage_gap + 1);
    }
    give_back(rows.work, mark);
    return band;
}

row_band doubled_rows(const unsigned char *frame, frame_geometry geometry, const row_figures &rows)
{
    const std::size_t mark = rows.work->used;
    auto *flags = take_array<unsigned char>(rows.work, static_cast<std::size_t>(geometry.height));
    if (flags == nullptr) {
        return {-1, -1};
    }
    for (long row = 1; row < geometry.height; ++row) {
        const bool doubled = rows.luma_digest[row] == rows.luma_digest[row - 1] &&
                             row_carries_noise(geometry.width, rows, row) &&
                             same_rows(frame, geometry.width, row, row - 1);
        flags[row] = doubled ? 1 : 0;
    }
    row_band band = longest_run(flags, geometry.height, min_doubled_rows, doubled_gap);
    give_back(rows.work, mark);
    if (band.first >= 0) {
        // From the first row of its first pair.
        --band.first;
    }
    return band;
}

std::size_t row_steps_memory(frame_geometry geometry)
{
    const auto count = static_cast<std::size_t>(geometry.height);
    const std::size_t flags = memory_for(count);
    const std::size_t garbage = flags + memory_for(repeated_row_slots(geometry) * sizeof(long));
    const std::size_t torn =
        memory_for(count * 2 * sizeof(double)) + memory_for(count * 3 * sizeof(long));
    return garbage > torn ? garbage : torn;
}
