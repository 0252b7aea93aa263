#include "scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "row_bands.h"

namespace {

// The plainest tenth of a frame's cells shows its noise alone. A guard.
constexpr double noise_share = 0.1;
// A cell whose luma mean differs from a neighbour's by this many levels
// has detail (a sensor's noise moves a cell's mean by a fraction of one).
// A guard.
constexpr double detail_levels = 3.0;
// Too few cells of detail, or of gradient, to tell by: fewer than one in
// so many; and fewer lit in both frames than one in so many, for their
// exposure and colour. Guards.
constexpr long min_detail_cells = 8;
constexpr long min_detail_share = 256;
constexpr long min_lit_share = 4;
// Luma means of a cell that are neither black nor clipped, for the ratio
// of the two frames' exposure (limited range's black, from the format, and
// guards 8 levels inside its black and 235); and the transfer the frames'
// luma is taken to be made with, a power of about 2.2.
constexpr double black_level = 16.0;
constexpr double lowest_lit = 24.0;
constexpr double highest_lit = 227.0;
constexpr double transfer_power = 2.2;
constexpr double log10_of_2 = 0.30102999566398119521;
// Shifts along the rows in eighths of a cell: of up to one cell for one
// sensor read twice; for two views of one scene, as far as leaves them
// least_shared_share of their columns in common (two cameras side by side
// share part of a scene, shifted and cut). Guards.
constexpr long shift_steps = 8;
// The search: every whole cell over every fourth row of cells, then the
// half cells and eighths beside the best of those over all of them.
constexpr long coarse_shift = shift_steps;
constexpr long half_shift = shift_steps / 2;
constexpr long coarse_rows = 4;
// Fewer columns of cells than this are too few to match a scene by.
constexpr long least_scene_columns = 9;

// The median of count values, reordering them.
double median_of(float *values, long count)
{
    if (count == 0) {
        return 0;
    }
    float *middle = values + count / 2;
    std::nth_element(values, middle, values + count);
    return *middle;
}

// Where the later frame stands against the earlier: turned, and shifted
// along the rows by so many eighths of a cell.
struct alignment {
    scene_orientation turned;
    long shift;
};

// The later picture's plane at the earlier's cell column, row, once turned
// back upright and shifted: between two cells, in proportion.
double aligned(const small_picture &later, const float *plane, double column, long row,
               alignment at)
{
    const double shifted = column + static_cast<double>(at.shift) / shift_steps;
    const auto left = static_cast<long>(std::floor(shifted));
    const double fraction = shifted - static_cast<double>(left);
    const auto cell = [&](long x) {
        const long from_column =
            (at.turned & orientation_horizontal) != 0 ? later.columns - 1 - x : x;
        const long from_row = (at.turned & orientation_vertical) != 0 ? later.rows - 1 - row : row;
        return static_cast<double>(plane[from_row * later.columns + from_column]);
    };
    return fraction == 0 ? cell(left) : (1 - fraction) * cell(left) + fraction * cell(left + 1);
}

double compressed(double gradient)
{
    return gradient < 0 ? -std::sqrt(-gradient) : std::sqrt(gradient);
}

// The earlier picture's gradients, across and down, each compressed to the
// square root of its size so that a few strong edges do not decide: into
// its scratch, two a cell, over every cell but the last column and row.
void earlier_gradients(const small_picture &earlier)
{
    const long columns = earlier.columns;
    float *across = earlier.scratch;
    float *down = earlier.scratch + columns * earlier.rows;
    for (long row = 0; row + 1 < earlier.rows; ++row) {
        for (long column = 0; column + 1 < columns; ++column) {
            const long here = row * columns + column;
            across[here] =
                static_cast<float>(compressed(earlier.luma[here + 1] - earlier.luma[here]));
            down[here] =
                static_cast<float>(compressed(earlier.luma[here + columns] - earlier.luma[here]));
        }
    }
}

// The columns of cells two views must share.
long least_shared_columns(long columns)
{
    return static_cast<long>(std::ceil(least_shared_share * static_cast<double>(columns - 1)));
}

// A shift split into whole cells and a fraction toward the next.
struct split_shift {
    long whole;
    double fraction;
};

split_shift split(long shift)
{
    const long whole =
        shift >= 0 ? shift / shift_steps : -((-shift + shift_steps - 1) / shift_steps);
    return {whole, static_cast<double>(shift - whole * shift_steps) / shift_steps};
}

// The earlier picture's columns, of the first count, whose cells the later
// one (shifted so) holds too, with the cell after each where the shift
// falls between two: [first, end).
struct column_span {
    long first;
    long end;
};

column_span shared_columns(long count, long shift)
{
    const split_shift at = split(shift);
    const long reach = at.fraction > 0 ? 1 : 0;
    return {at.whole < 0 ? -at.whole : 0,
            count - at.whole - reach < count ? count - at.whole - reach : count};
}

// The later picture turned back upright: its compressed gradients, across
// and down, into its scratch after a plane of the turned luma.
void turn_back(const small_picture &later, scene_orientation turned)
{
    const long columns = later.columns;
    const long cells = columns * later.rows;
    float *luma = later.scratch;
    float *across = later.scratch + cells;
    float *down = later.scratch + 2 * cells;
    for (long row = 0; row < later.rows; ++row) {
        for (long column = 0; column < columns; ++column) {
            luma[row * columns + column] = static_cast<float>(
                aligned(later, later.luma, static_cast<double>(column), row, {turned, 0}));
        }
    }
    for (long row = 0; row + 1 < later.rows; ++row) {
        for (long column = 0; column + 1 < columns; ++column) {
            const long here = row * columns + column;
            across[here] = static_cast<float>(compressed(luma[here + 1] - luma[here]));
            down[here] = static_cast<float>(compressed(luma[here + columns] - luma[here]));
        }
    }
}

// How alike the two pictures' gradients are over the columns they share,
// the later one turned back (turn_back) and shifted, its gradients between
// two cells in proportion: the correlation of the gradients less their
// means (earlier_gradients gave the earlier's), or -1 where they share too
// few columns.
double gradient_likeness(const small_picture &earlier, const small_picture &later, long shift,
                         long row_step)
{
    const long columns = earlier.columns;
    const long cells = columns * earlier.rows;
    const column_span span = shared_columns(columns - 1, shift);
    if (span.end - span.first < least_shared_columns(columns)) {
        return -1;
    }
    const split_shift at = split(shift);
    const auto fraction = static_cast<float>(at.fraction);
    const float *across = earlier.scratch;
    const float *down = earlier.scratch + cells;
    const float *later_across = later.scratch + cells + at.whole;
    const float *later_down = later.scratch + 2 * cells + at.whole;
    double product = 0;
    // Of the earlier's gradients across and down, then the later's.
    double earlier_across = 0;
    double earlier_down = 0;
    double later_across_sum = 0;
    double later_down_sum = 0;
    double squares = 0;
    double later_squares = 0;
    long count = 0;
    for (long row = 0; row + 1 < earlier.rows; row += row_step) {
        for (long column = span.first; column < span.end; ++column) {
            const long here = row * columns + column;
            const float x = fraction == 0 ? later_across[here]
                                          : (1 - fraction) * later_across[here] +
                                                fraction * later_across[here + 1];
            const float y =
                fraction == 0 ? later_down[here]
                              : (1 - fraction) * later_down[here] + fraction * later_down[here + 1];
            product += across[here] * x + down[here] * y;
            earlier_across += across[here];
            earlier_down += down[here];
            later_across_sum += x;
            later_down_sum += y;
            squares += across[here] * across[here] + down[here] * down[here];
            later_squares += x * x + y * y;
            ++count;
        }
    }
    if (count < min_detail_cells) {
        return 0;
    }
    const auto counted = static_cast<double>(count);
    const double covariance =
        product - (earlier_across * later_across_sum + earlier_down * later_down_sum) / counted;
    const double earlier_energy =
        squares - (earlier_across * earlier_across + earlier_down * earlier_down) / counted;
    const double later_energy =
        later_squares -
        (later_across_sum * later_across_sum + later_down_sum * later_down_sum) / counted;
    if (earlier_energy <= 0 || later_energy <= 0) {
        return 0;
    }
    // Weighed by the fourth root of the share of columns compared: a match
    // over part of the frame is the weaker evidence (a drawn scene's
    // repeated bars match at many shifts), though two views side by side
    // share only part of it.
    const double shared =
        static_cast<double>(span.end - span.first) / static_cast<double>(columns - 1);
    return covariance / std::sqrt(earlier_energy * later_energy) * std::sqrt(std::sqrt(shared));
}

// The later's exposure against the earlier's, and its colour less the
// earlier's, over the cells lit in both, the later one aligned.
void compare_light(const small_picture &earlier, const small_picture &later, alignment at,
                   scene_match *match)
{
    const long count = earlier.columns * earlier.rows;
    const column_span span = shared_columns(earlier.columns, at.shift);
    const long first = span.first;
    const long end = span.end;
    float *ratios = later.scratch;
    long lit = 0;
    for (long row = 0; row < earlier.rows; ++row) {
        for (long column = first; column < end; ++column) {
            const double before = earlier.luma[row * earlier.columns + column];
            const double after = aligned(later, later.luma, static_cast<double>(column), row, at);
            if (before >= lowest_lit && before <= highest_lit && after >= lowest_lit &&
                after <= highest_lit) {
                ratios[lit++] = static_cast<float>((after - black_level) / (before - black_level));
            }
        }
    }
    if (lit < min_detail_cells || lit * min_lit_share < (end - first) * earlier.rows) {
        return;
    }
    match->lit = true;
    // The median ratio is the median of the ratios' logarithms, taken
    // after it: log10, as libm's log2 and exp2 of glibc 2.29 would raise
    // the checker's floor above the board's.
    const double gain = median_of(ratios, lit);
    match->stops = std::log10(gain) / log10_of_2 * transfer_power;
    // Chroma scales with luma as a gain does; what is left is the colour.
    float *u_casts = later.scratch;
    float *v_casts = later.scratch + count;
    long cells = 0;
    double direct = 0;
    double swapped = 0;
    for (long row = 0; row < earlier.rows; ++row) {
        for (long column = first; column < end; ++column) {
            const long before = row * earlier.columns + column;
            const auto x = static_cast<double>(column);
            const double u = earlier.u[before] - neutral_chroma;
            const double v = earlier.v[before] - neutral_chroma;
            const double later_u = aligned(later, later.u, x, row, at) - neutral_chroma;
            const double later_v = aligned(later, later.v, x, row, at) - neutral_chroma;
            direct += (later_u - gain * u) * (later_u - gain * u) +
                      (later_v - gain * v) * (later_v - gain * v);
            swapped += (later_u - gain * v) * (later_u - gain * v) +
                       (later_v - gain * u) * (later_v - gain * u);
            u_casts[cells] = static_cast<float>(later_u - gain * u);
            v_casts[cells] = static_cast<float>(later_v - gain * v);
            ++cells;
        }
    }
    match->colour_error = std::sqrt(direct / static_cast<double>(cells));
    match->swapped_error = std::sqrt(swapped / static_cast<double>(cells));
    match->cast_u = median_of(u_casts, cells);
    match->cast_v = median_of(v_casts, cells);
}

} // namespace

bool allocate_small_picture(frame_geometry geometry, small_picture *picture)
{
    *picture = small_picture{};
    const long block_width =
        round_up((geometry.width + 31) / 32, 16); // as the row pass's blocks are
    picture->columns = (geometry.width + block_width - 1) / block_width;
    picture->rows = (geometry.height + scene_cell_rows - 1) / scene_cell_rows;
    const auto cells = static_cast<std::size_t>(picture->columns * picture->rows);
    const std::size_t noise_cells = static_cast<std::size_t>(picture->rows) * detail_blocks;
    const std::size_t scratch = cells * 3 > noise_cells ? cells * 3 : noise_cells;
    auto *base = static_cast<float *>(std::calloc(cells * 3 + scratch, sizeof(float)));
    if (base == nullptr) {
        return false;
    }
    picture->luma = base;
    picture->u = base + cells;
    picture->v = base + cells * 2;
    picture->scratch = base + cells * 3;
    return true;
}

void free_small_picture(small_picture *picture)
{
    std::free(picture->luma);
    *picture = small_picture{};
}

void make_small_picture(frame_geometry geometry, const row_figures &rows, small_picture *picture)
{
    const long columns = picture->columns;
    picture->holds_picture = false;
    if (rows.block_count != columns) {
        return;
    }
    const long chroma_rows = geometry.height / 2;
    const long cell_chroma_rows = scene_cell_rows / 2;
    for (long row = 0; row < picture->rows; ++row) {
        const long first = row * cell_chroma_rows;
        const long end =
            first + cell_chroma_rows < chroma_rows ? first + cell_chroma_rows : chroma_rows;
        for (long column = 0; column < columns; ++column) {
            const long start = column * rows.block_width;
            const long width = geometry.width - start < rows.block_width ? geometry.width - start
                                                                         : rows.block_width;
            double luma = 0;
            double u = 0;
            double v = 0;
            for (long chroma_row = first; chroma_row < end; ++chroma_row) {
                const long block = chroma_row * rows.block_count + column;
                luma += rows.luma_blocks[block];
                u += rows.u_blocks[block];
                v += rows.v_blocks[block];
            }
            // A pair of chroma bytes lies over 2 by 2 luma samples.
            const auto pairs = static_cast<double>((end - first) * width) / 2;
            const long cell = row * columns + column;
            picture->luma[cell] = static_cast<float>(pairs > 0 ? luma / (4 * pairs) : 0);
            picture->u[cell] = static_cast<float>(pairs > 0 ? u / pairs : 0);
            picture->v[cell] = static_cast<float>(pairs > 0 ? v / pairs : 0);
        }
    }
    picture->cell_width = rows.block_width;
    picture->cell_samples = static_cast<double>(rows.block_width * scene_cell_rows);
    // The noise: each cell row's detail blocks, the detail of 4 samples less
    // the 4 after them, whose noise is 8 times a sample's.
    const long samples = geometry.width >= 8 ? (geometry.width - 8) / 2 + 1 : 0;
    long measured = 0;
    for (long row = 0; row < picture->rows && samples >= detail_blocks; ++row) {
        const long first = row * scene_cell_rows;
        const long end =
            first + scene_cell_rows < geometry.height ? first + scene_cell_rows : geometry.height;
        for (long block = 0; block < detail_blocks; ++block) {
            const long block_samples =
                (block + 1) * samples / detail_blocks - block * samples / detail_blocks;
            double energy = 0;
            for (long luma_row = first; luma_row < end; ++luma_row) {
                energy += rows.detail_energy[luma_row * detail_blocks + block];
            }
            picture->scratch[measured++] = static_cast<float>(
                energy / (8.0 * static_cast<double>(block_samples * (end - first))));
        }
    }
    picture->noise = 0;
    if (measured > 0) {
        float *at =
            picture->scratch + static_cast<long>(noise_share * static_cast<double>(measured));
        std::nth_element(picture->scratch, at, picture->scratch + measured);
        picture->noise = *at;
    }
    picture->holds_picture = true;
}

const char *cast_name(double cast_u, double cast_v)
{
    // The hues of BT.601's primaries and secondaries in Cb, Cr.
    struct hue {
        const char *name;
        double u;
        double v;
    };
    constexpr std::array<hue, 6> hues = {{{"red", -0.169, 0.5},
                                          {"yellow", -0.5, 0.081},
                                          {"green", -0.331, -0.419},
                                          {"cyan", 0.169, -0.5},
                                          {"blue", 0.5, -0.081},
                                          {"magenta", 0.331, 0.419}}};
    const char *nearest = hues.front().name;
    double best = -2;
    const double size = std::hypot(cast_u, cast_v);
    for (const hue &each : hues) {
        const double cosine =
            size > 0 ? (each.u * cast_u + each.v * cast_v) / (size * std::hypot(each.u, each.v))
                     : 0;
        if (cosine > best) {
            best = cosine;
            nearest = each.name;
        }
    }
    return nearest;
}

void match_scene(const small_picture &earlier, const small_picture &later, scene_match *match)
{
    *match = scene_match{};
    if (!earlier.holds_picture || !later.holds_picture || earlier.columns != later.columns ||
        earlier.rows != later.rows || earlier.columns < least_scene_columns) {
        return;
    }
    // The best shift upright, and the best turned way at its best shift:
    // each found among the shifts that leave the views enough columns in
    // common, as the search above says.
    earlier_gradients(earlier);
    const long widest = (earlier.columns - 1 - least_shared_columns(earlier.columns)) * shift_steps;
    alignment upright{orientation_upright, 0};
    alignment turned{orientation_upright, 0};
    match->upright_likeness = -1;
    match->turned_likeness = -1;
    for (int way = orientation_upright; way <= orientation_both; ++way) {
        const auto orientation = static_cast<scene_orientation>(way);
        turn_back(later, orientation);
        double best = -1;
        long best_shift = 0;
        const auto try_shift = [&](long shift, long row_step) {
            const double likeness = gradient_likeness(earlier, later, shift, row_step);
            if (likeness > best) {
                best = likeness;
                best_shift = shift;
            }
        };
        for (long shift = -widest / coarse_shift * coarse_shift; shift <= widest;
             shift += coarse_shift) {
            try_shift(shift, coarse_rows);
        }
        // Then over all rows: the best whole cell, the half cells beside
        // it, and the eighths beside the best of those.
        const long coarse_best = best_shift;
        best = -1;
        for (long shift = coarse_best - half_shift; shift <= coarse_best + half_shift;
             shift += half_shift) {
            if (shift >= -widest && shift <= widest) {
                try_shift(shift, 1);
            }
        }
        const long half_best = best_shift;
        for (long shift = half_best - half_shift + 1; shift < half_best + half_shift; ++shift) {
            if (shift != half_best && shift >= -widest && shift <= widest) {
                try_shift(shift, 1);
            }
        }
        if (way == orientation_upright) {
            match->upright_likeness = best;
            upright = {orientation, best_shift};
        } else if (best > match->turned_likeness) {
            match->turned_likeness = best;
            turned = {orientation, best_shift};
        }
    }
    // Upright unless turned matches clearly better.
    const bool is_turned = match->turned_likeness >= match->upright_likeness + flipped_margin;
    const alignment chosen = is_turned ? turned : upright;
    match->orientation = chosen.turned;
    match->shift = static_cast<double>(chosen.shift * earlier.cell_width) / shift_steps;
    match->one_scene =
        (is_turned ? match->turned_likeness : match->upright_likeness) >= one_scene_likeness;
    compare_light(earlier, later, chosen, match);
}

void compare_by_noise(const small_picture &earlier, const small_picture &later,
                      noise_comparison *comparison)
{
    *comparison = noise_comparison{};
    if (!earlier.holds_picture || !later.holds_picture || earlier.columns != later.columns ||
        earlier.rows != later.rows || earlier.columns < 3) {
        return;
    }
    const long columns = earlier.columns;
    // Whole cells only: the last row of cells may be shorter.
    const long rows = earlier.rows - 1;
    unsigned char *detail = reinterpret_cast<unsigned char *>(later.scratch); // NOLINT
    const auto differs = [&](const float *luma, long a, long b) {
        return std::fabs(luma[a] - luma[b]) >= detail_levels;
    };
    for (long cell = 0; cell < columns * rows; ++cell) {
        detail[cell] = 0;
    }
    for (long row = 0; row < rows; ++row) {
        for (long column = 0; column < columns; ++column) {
            const long cell = row * columns + column;
            const auto mark = [&](long other) {
                if (differs(earlier.luma, cell, other) || differs(later.luma, cell, other)) {
                    detail[cell] = 1;
                    detail[other] = 1;
                }
            };
            if (column + 1 < columns) {
                mark(cell + 1);
            }
            if (row + 1 < rows) {
                mark(cell + columns);
            }
        }
    }
    // Each shift over the same cells: those with a cell on either side.
    double least = -1;
    double least_shift = 0;
    double unshifted = 0;
    long counted = 0;
    for (long step = -shift_steps; step <= shift_steps; ++step) {
        const double fraction = static_cast<double>(step < 0 ? -step : step) / shift_steps;
        const long toward = step < 0 ? -1 : 1;
        double squared = 0;
        long count = 0;
        for (long row = 0; row < rows; ++row) {
            for (long column = 1; column + 1 < columns; ++column) {
                const long cell = row * columns + column;
                if (detail[cell] == 0) {
                    continue;
                }
                const double shifted =
                    (1 - fraction) * earlier.luma[cell] + fraction * earlier.luma[cell + toward];
                const double difference = later.luma[cell] - shifted;
                squared += difference * difference;
                ++count;
            }
        }
        if (count == 0) {
            return;
        }
        const double mean = squared / static_cast<double>(count);
        if (step == 0) {
            unshifted = mean;
            counted = count;
        } else if (least < 0 || mean < least) {
            least = mean;
            least_shift =
                static_cast<double>(step) * static_cast<double>(earlier.cell_width) / shift_steps;
        }
    }
    // And their colour, whose cells hold a quarter of the samples.
    double colour = 0;
    for (long row = 0; row < rows; ++row) {
        for (long column = 1; column + 1 < columns; ++column) {
            const long cell = row * columns + column;
            if (detail[cell] != 0) {
                const double u = later.u[cell] - earlier.u[cell];
                const double v = later.v[cell] - earlier.v[cell];
                colour += (u * u + v * v) / 2;
            }
        }
    }
    comparison->has_detail = counted > 0 && counted * min_detail_share >= columns * rows;
    comparison->colour_difference = colour / static_cast<double>(counted) / 4;
    comparison->difference = unshifted;
    comparison->noise = (earlier.noise + later.noise) / earlier.cell_samples;
    comparison->shifted = least;
    comparison->shift = least_shift;
}
