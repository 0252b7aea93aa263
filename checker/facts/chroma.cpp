#include "chroma.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "../frame/byte_sums.h"
#include "shear.h"

namespace {

// The chroma lines up lower than its luma after a luma plane padded to
// more rows (a multiple of this, up to the height rounded up to a multiple
// of the other), and higher when the luma plane starts up to this many
// rows into the buffer.
constexpr long padded_height_step = 8;
constexpr long padded_height_limit = 128;
constexpr long max_rows_before_luma = 32;
// The colour edges are matched to the luma's in windows of this many chroma
// rows of one block each (of at most so many blocks a row, as measure_rows
// makes them), where colour follows luma along a line of its own. The best
// offset must explain this many times as much of the chroma's changes as
// no offset does, and at least this share of them (by chance a window
// explains about one part in its rows).
constexpr long offset_window_rows = 16;
constexpr long most_offset_blocks = 32;
// Fewer windows than this, over the frame, are too few to tell an offset
// from the picture's own chance agreements.
constexpr long min_offset_windows = 64;
constexpr float offset_margin = 1.25F;
constexpr float offset_min_share = 0.1F;
// In luma rows: how far towards no offset a chroma found higher is rounded.
constexpr float offset_siting_allowance = 0.5F;
// No offset, the higher ones and the padded heights' lower ones.
constexpr std::size_t most_shifts =
    1 + max_rows_before_luma / 2 + padded_height_limit / padded_height_step;
// A real offset lines the colour edges up at one shift, and at the shifts
// either side of it a little (within this many chroma rows), since edges
// blur over a few rows. Where the chroma's changes fall on a grid of rows
// instead, as a hard-compressed JPEG's 8-row blocks put them, every shift
// along that grid lines up about as well: the best must explain this many
// times as much as any shift off its slope.
constexpr long peak_half_width = 2;
constexpr float offset_peak_margin = 1.5F;
// Colour edges so faint that what the best shift explains moves a block's
// mean Cb and Cr by less than this many levels squared a row, on average,
// are too few to tell an offset by: a frame of almost no colour, whose
// chroma a JPEG's rounding moves a level at a time.
constexpr float offset_min_explained = 0.08F;
// The chroma rows of the first half of an NV16 frame's full-height chroma
// plane line up one to one with its luma rows: two of them over a luma
// block row must explain this many times as much as NV12's one does.
constexpr float full_height_margin = 2;
// In luma block rows: a JPEG's 8-row blocks, 16 rows of a 4:2:0 chroma.
constexpr long full_height_grid = 4;
// The share of the chroma's changes on two rows in every 8 beyond which
// they are a JPEG's blocks (a picture's spread over all 8, a quarter on
// two): no NV16 is looked for in them, and no offset where nearly all lie
// so (the blocks flat, nothing of the picture's own edges left between).
constexpr float full_height_grid_share = 0.6F;
// Chroma whose changes, less each window's mean, move a block's mean Cb
// and Cr by less than this many levels squared a row is too plain to line
// up with anything (a JPEG's chroma flat but for a level here and there).
constexpr float full_height_min_energy = 0.03F;
constexpr float offset_grid_share = 0.95F;

// The chroma plane reads as two planes (I420) when its blocks' Cb and Cr
// means differ this many times less than neighbouring blocks do, and those
// by more than this many levels.
constexpr double planar_ratio = 4;
constexpr double planar_min_block_difference = 1;
// Chroma rows sampled to tell rows of two planes from rows of pairs.
constexpr long planar_sampled_rows = 64;

// The changes from each block row to the next: luma, Cb and Cr, and the
// chroma's changes' energy over the rows that every offset is judged on.
struct block_changes {
    float *luma;
    float *u;
    float *v;
    long blocks;
    long first; // chroma rows first to last, not included
    long last;
    float chroma_energy;
};

// The chroma's changes' energy over the rows that explained_share judges.
float chroma_energy(const block_changes &changes)
{
    const long windows = (changes.last - changes.first) / offset_window_rows;
    float energy = 0;
    for (long cell = changes.first * changes.blocks;
         cell < (changes.first + windows * offset_window_rows) * changes.blocks; ++cell) {
        energy += changes.u[cell] * changes.u[cell] + changes.v[cell] * changes.v[cell];
    }
    return energy;
}

// What a share of the changes' energy is a cell, in levels squared of a
// block's mean sample: the changes are of the blocks' sums.
float explained_levels(const block_changes &changes, float share, long block_width)
{
    const long windows = (changes.last - changes.first) / offset_window_rows;
    const float samples = static_cast<float>(block_width) / 2;
    return share * changes.chroma_energy /
           static_cast<float>(windows * offset_window_rows * changes.blocks) / (samples * samples);
}

float change(std::uint32_t from, std::uint32_t to)
{
    return static_cast<float>(static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from));
}

// The share of the chroma's changes that the luma's explain, block by block
// and window by window, when chroma row j lies over luma block row j -
// shift: in each window the least-squares line from the luma's change to
// each chroma change, whose explained part is (sum xy)^2 / sum x^2. The
// rows outer and the blocks inner, so that the compiler takes many blocks
// at a time.
float explained_share(const block_changes &changes, long shift)
{
    const long blocks = changes.blocks;
    float explained = 0;
    for (long start = changes.first; start + offset_window_rows <= changes.last;
         start += offset_window_rows) {
        // Sums of the function's own, apart from the changes, so that the
        // compiler need not fear that they overlap.
        std::array<float, most_offset_blocks> luma_luma_sums{};
        std::array<float, most_offset_blocks> luma_u_sums{};
        std::array<float, most_offset_blocks> luma_v_sums{};
        float *luma_luma = luma_luma_sums.data();
        float *luma_u = luma_u_sums.data();
        float *luma_v = luma_v_sums.data();
        for (long row = start; row < start + offset_window_rows; ++row) {
            const float *luma = changes.luma + (row - shift) * blocks;
            const float *u = changes.u + row * blocks;
            const float *v = changes.v + row * blocks;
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

// Whether more than share of the chroma's changes from row to row fall on
// two rows in every block_grid_rows, and on more rows than one (which holds
// less than block_grid_one_row of them), as a hard-compressed JPEG's 8x8
// blocks put them, whose flat blocks line up with whatever luma edges
// their grid meets. A picture's colour edges fall on any row; a drawn one's
// on the few rows it has, and where a padded plane's chroma begins.
constexpr long block_grid_rows = 8;
constexpr float block_grid_one_row = 0.8F;

bool on_block_grid(const block_changes &changes, long change_rows, float share)
{
    std::array<float, block_grid_rows> by_phase{};
    float most_in_a_row = 0;
    for (long row = 0; row < change_rows; ++row) {
        float energy = 0;
        for (long block = 0; block < changes.blocks; ++block) {
            const long cell = row * changes.blocks + block;
            energy += changes.u[cell] * changes.u[cell] + changes.v[cell] * changes.v[cell];
        }
        const auto phase = static_cast<std::size_t>(row % block_grid_rows);
        by_phase[phase] += energy; // NOLINT(*-constant-array-index)
        most_in_a_row = energy > most_in_a_row ? energy : most_in_a_row;
    }
    std::sort(by_phase.begin(), by_phase.end());
    float total = 0;
    for (const float energy : by_phase) {
        total += energy;
    }
    return by_phase[block_grid_rows - 1] + by_phase[block_grid_rows - 2] > total * share &&
           most_in_a_row < total * block_grid_one_row;
}

// Each window's changes of one block less their mean in it: a smooth
// slope of light and colour down the window, which lines up at any row,
// then explains nothing; only edges do.
void centre_in_windows(float *values, const block_changes &changes)
{
    const long blocks = changes.blocks;
    for (long start = changes.first; start + offset_window_rows <= changes.last;
         start += offset_window_rows) {
        for (long block = 0; block < blocks; ++block) {
            float sum = 0;
            for (long row = start; row < start + offset_window_rows; ++row) {
                sum += values[row * blocks + block];
            }
            const float mean = sum / offset_window_rows;
            for (long row = start; row < start + offset_window_rows; ++row) {
                values[row * blocks + block] -= mean;
            }
        }
    }
}

} // namespace

// How many luma rows higher the chroma lies, as a negative offset, when it
// lines up best shift chroma rows higher (a negative shift) with share
// explained: between the shifts on either side of it, where a parabola
// through the three peaks, rounded to whole pairs of rows a fraction of a
// row towards none, since a camera's chroma may lie up to a row off its
// luma by itself (ffmpeg's from a 4:2:2 JPEG lies a row higher).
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
    const float luma_rows = -2 * peak - offset_siting_allowance;
    // Rounded to the nearest pair: half of one more, truncated.
    const long pairs = luma_rows > 0 ? static_cast<long>((luma_rows + 1) / 2) : 0;
    return pairs > 0 ? -2 * pairs : -2;
}

// How many luma rows lower the chroma lies than the luma it belongs to:
// lower after a luma plane padded to more rows with the chroma laid after
// the padding, higher (negative) when the luma plane starts rows into the
// buffer and the chroma lies where NV12 puts it. Found by lining up the
// chroma's changes from row to row with the luma's, each window of blocks
// along a line of its own, since colour edges fall where luma edges fall;
// every offset is judged over the same chroma rows. 0 when it lines up as
// it stands, or the picture has too few colour edges to tell.
long chroma_offset(frame_geometry geometry, const row_figures &rows)
{
    const long change_rows = geometry.height / 2 - 1;
    const long blocks = rows.block_count;
    // Offsets that leave most of the frame to compare.
    const long most_lower = change_rows / 4;
    const long most_higher =
        change_rows / 8 < max_rows_before_luma / 2 ? change_rows / 8 : max_rows_before_luma / 2;
    if (change_rows < 1 || blocks < 1 || blocks > most_offset_blocks) {
        return 0;
    }
    // In chroma rows, half the luma rows: lower by each padded height's
    // extra rows, higher by 1 to most_higher.
    long lowest = 0;
    for (long height = round_up(geometry.height + 1, padded_height_step);
         height <= round_up(geometry.height, padded_height_limit) &&
         height - geometry.height <= most_lower;
         height += padded_height_step) {
        lowest = height - geometry.height;
    }
    const auto cells = static_cast<std::size_t>(change_rows * blocks);
    const std::size_t mark = rows.work->used;
    auto *memory = take_array<float>(rows.work, 3 * cells);
    if (memory == nullptr) {
        return 0;
    }
    block_changes changes = {
        memory, memory + cells, memory + 2 * cells, blocks, lowest, change_rows - most_higher, 0};
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const auto below = cell + static_cast<std::size_t>(blocks);
        changes.luma[cell] = change(rows.luma_blocks[cell], rows.luma_blocks[below]);
        changes.u[cell] = change(rows.u_blocks[cell], rows.u_blocks[below]);
        changes.v[cell] = change(rows.v_blocks[cell], rows.v_blocks[below]);
    }
    const long windows = (changes.last - changes.first) / offset_window_rows;
    if (windows * blocks < min_offset_windows ||
        on_block_grid(changes, change_rows, offset_grid_share)) {
        give_back(rows.work, mark);
        return 0;
    }
    changes.chroma_energy = chroma_energy(changes);
    // Every shift's share, the aligned one first.
    std::array<float, most_shifts> shares{};
    std::array<long, most_shifts> shifts{};
    std::size_t tried = 0;
    const auto try_shift = [&](long shift) {
        shares[tried] = explained_share(changes, shift); // NOLINT(*-constant-array-index)
        shifts[tried] = shift;                           // NOLINT(*-constant-array-index)
        ++tried;
    };
    try_shift(0);
    for (long shift = -1; shift >= -most_higher; --shift) {
        try_shift(shift);
    }
    for (long height = round_up(geometry.height + 1, padded_height_step);
         height - geometry.height <= lowest; height += padded_height_step) {
        try_shift(height - geometry.height);
    }
    const float aligned = shares[0];
    float best = 0;
    long best_shift = 0;
    for (std::size_t index = 1; index < tried; ++index) {
        const float share = shares[index]; // NOLINT(*-constant-array-index)
        if (share > best) {
            best = share;
            best_shift = shifts[index]; // NOLINT(*-constant-array-index)
        }
    }
    // The best share of the shifts off the best one's slope, the aligned
    // one among them.
    float elsewhere = 0;
    for (std::size_t index = 0; index < tried; ++index) {
        const float share = shares[index];                        // NOLINT(*-constant-array-index)
        const long apart = std::labs(shifts[index] - best_shift); // NOLINT(*-constant-array-index)
        elsewhere = apart > peak_half_width && share > elsewhere ? share : elsewhere;
    }
    const float explained = explained_levels(changes, best, rows.block_width);
    const bool clear = best >= offset_min_share && best >= aligned * offset_margin &&
                       best >= elsewhere * offset_peak_margin && explained >= offset_min_explained;
    long offset = clear ? 2 * best_shift : 0;
    if (offset < 0) {
        offset = rows_higher(changes, best_shift, best, aligned, most_higher);
    }
    give_back(rows.work, mark);
    return offset;
}

namespace {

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

} // namespace

bool rows_before_luma_seen(const unsigned char *frame, frame_geometry geometry, long rows)
{
    const long width = geometry.width;
    // The chroma found higher is the rows before the luma and the picture's
    // own offset together, which may lie either way.
    for (long first_row = 1; first_row <= rows + 2 && first_row + 1 < geometry.height;
         ++first_row) {
        const unsigned char *first = frame + first_row * width;
        if (row_correlation(first - width, first, width) < luma_break_correlation &&
            row_correlation(first, first + width, width) >= luma_picture_correlation) {
            return true;
        }
    }
    return false;
}

bool chroma_full_height(frame_geometry geometry, const row_figures &rows)
{
    const long blocks = rows.block_count;
    // The changes of the luma's block rows over the first half of the
    // frame, which NV16's chroma rows cover two to a block row; judged on
    // the lower half of those, which lie far from NV12's chroma rows of the
    // same number (so that only one of the two can line up).
    const long change_rows = geometry.height / 4 - 1;
    const long first = change_rows / 2;
    const long windows = (change_rows - full_height_grid - first) / offset_window_rows;
    if (blocks < 1 || blocks > most_offset_blocks || windows * blocks < min_offset_windows) {
        return false;
    }
    const auto cells = static_cast<std::size_t>(change_rows * blocks);
    const std::size_t mark = rows.work->used;
    auto *memory = take_array<float>(rows.work, 3 * cells);
    if (memory == nullptr) {
        return false;
    }
    block_changes changes = {memory, memory + cells, memory + 2 * cells,
                             blocks, first,          first + windows * offset_window_rows,
                             0};
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const auto below = cell + static_cast<std::size_t>(blocks);
        changes.luma[cell] = change(rows.luma_blocks[cell], rows.luma_blocks[below]);
        changes.u[cell] = change(rows.u_blocks[cell], rows.u_blocks[below]);
        changes.v[cell] = change(rows.v_blocks[cell], rows.v_blocks[below]);
    }
    if (on_block_grid(changes, change_rows, full_height_grid_share)) {
        give_back(rows.work, mark);
        return false;
    }
    centre_in_windows(changes.luma, changes);
    centre_in_windows(changes.u, changes);
    centre_in_windows(changes.v, changes);
    changes.chroma_energy = chroma_energy(changes);
    const float as_nv12 = explained_share(changes, 0);
    // The chroma rows two at a time, each pair over one luma block row.
    for (long row = 0; row < change_rows; ++row) {
        for (long block = 0; block < blocks; ++block) {
            const std::uint32_t *u = rows.u_blocks + 2 * row * blocks + block;
            const std::uint32_t *v = rows.v_blocks + 2 * row * blocks + block;
            const long cell = row * blocks + block;
            changes.u[cell] = change(u[0] + u[blocks], u[2 * blocks] + u[3 * blocks]) / 2;
            changes.v[cell] = change(v[0] + v[blocks], v[2 * blocks] + v[3 * blocks]) / 2;
        }
    }
    centre_in_windows(changes.u, changes);
    centre_in_windows(changes.v, changes);
    changes.chroma_energy = chroma_energy(changes);
    const float as_nv16 = explained_share(changes, 0);
    // A JPEG's block rows line up the two at every multiple of a block.
    const float along_grid = std::max(explained_share(changes, full_height_grid),
                                      explained_share(changes, -full_height_grid));
    const float energy = explained_levels(changes, 1, rows.block_width);
    // The same pairs of chroma rows over the two luma block rows that NV12
    // puts them on: a picture smooth down the frame, with noise in its
    // chroma, lines up better at pairs of rows than at one, whatever they
    // lie over, and lines up there as well.
    for (long row = 0; row < change_rows; ++row) {
        for (long block = 0; block < blocks; ++block) {
            const std::uint32_t *luma = rows.luma_blocks + 2 * row * blocks + block;
            changes.luma[row * blocks + block] =
                change(luma[0] + luma[blocks], luma[2 * blocks] + luma[3 * blocks]) / 2;
        }
    }
    centre_in_windows(changes.luma, changes);
    const float as_nv12_pairs = explained_share(changes, 0);
    give_back(rows.work, mark);
    return energy >= full_height_min_energy && as_nv16 >= offset_min_share &&
           as_nv16 >= std::max(as_nv12, as_nv12_pairs) * full_height_margin &&
           as_nv16 >= along_grid * offset_peak_margin;
}

// Whether the chroma plane holds a Cb plane and a Cr plane one after the
// other, as I420 and YV12 lay them out, instead of NV12's pairs. Then what
// NV12 reads as a Cb and a Cr are two neighbours of one plane: alike in
// every block of a row, though the blocks differ from each other.
bool chroma_rows_are_planar_rows(const unsigned char *frame, frame_geometry geometry)
{
    const long width = geometry.width;
    const long chroma_rows = geometry.height / 2;
    if (width < 4 || chroma_rows < 2) {
        return false;
    }
    const unsigned char *chroma = frame + width * geometry.height;
    const auto half = static_cast<std::size_t>(width / 2);
    const long row_step =
        chroma_rows / planar_sampled_rows > 0 ? chroma_rows / planar_sampled_rows : 1;
    std::uint64_t halves = 0;
    std::uint64_t next_rows = 0;
    for (long row = 0; row + 1 < chroma_rows; row += row_step) {
        const unsigned char *line = chroma + row * width;
        halves += sum_abs_difference(line, line + half, half);
        next_rows += sum_abs_difference(line, line + width, half);
    }
    return halves <= next_rows;
}

bool planar_chroma(frame_geometry geometry, const row_figures &rows)
{
    // Whole blocks alone: a last block narrower than the others sums less,
    // which is no difference of the picture's.
    const long whole_blocks = geometry.width / rows.block_width;
    if (geometry.width < 4 || whole_blocks < 2) {
        return false;
    }
    std::uint64_t pair_difference = 0;
    std::uint64_t block_difference = 0;
    const long blocks = rows.block_count;
    for (long row = 0; row < geometry.height / 2; ++row) {
        const std::uint32_t *u = rows.u_blocks + row * blocks;
        const std::uint32_t *v = rows.v_blocks + row * blocks;
        for (long block = 0; block + 1 < whole_blocks; ++block) {
            pair_difference += u[block] > v[block] ? u[block] - v[block] : v[block] - u[block];
            block_difference +=
                u[block] > u[block + 1] ? u[block] - u[block + 1] : u[block + 1] - u[block];
        }
    }
    // The blocks' sums, in levels of a sample.
    const double samples = static_cast<double>(rows.block_width) / 2;
    const double block_pairs =
        static_cast<double>(whole_blocks - 1) * (static_cast<double>(geometry.height) / 2);
    const double mean_pair_difference =
        static_cast<double>(pair_difference) / samples / block_pairs;
    const double mean_block_difference =
        static_cast<double>(block_difference) / samples / block_pairs;

    return mean_block_difference > planar_min_block_difference &&
           mean_pair_difference * planar_ratio < mean_block_difference;
}

std::size_t chroma_steps_memory(frame_geometry geometry)
{
    // The offset is looked for in no more than most_offset_blocks blocks.
    const auto change_rows = static_cast<std::size_t>(geometry.height / 2);
    const std::size_t offset = memory_for(3 * change_rows * most_offset_blocks * sizeof(float));
    const std::size_t shear = chroma_shear_memory(geometry);
    return offset > shear ? offset : shear;
}
