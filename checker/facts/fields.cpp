#include "fields.h"

#include <array>

#include "row_bands.h"

namespace {

// Two fields one after the other make the frame's halves one picture, a
// row of each half the neighbour of the other's row: row for row the halves
// differ (as a mean square of the rows' block means) by less than this
// times as much as each half's quarters do, which lie half a picture apart
// (at most 0.04 on photographs made into fields, at least 0.8 on the
// photographs themselves; a picture alike all the way down, a flat wall,
// bars, gives 1)...
constexpr double field_ratio = 0.1;
// ...and by no more than this times as much as a row and the next (which are
// two of the picture's rows apart in a field, against one across the
// halves): at most 1.1 on fields, at least 27 on the photographs.
constexpr double neighbour_ratio = 2.0;
// The quarters of a picture too plain to tell, a flat grey with its noise,
// differ by less than this. A guard: a plain wall with a sensor's noise
// gives 0.15.
constexpr double min_quarter_difference = 1.0;
// Too few rows in each field to tell a picture from its noise. A guard.
constexpr long min_field_height = 32;

// The rows' block sums, and one over the samples each block sums.
struct block_means {
    const std::uint32_t *sums;
    std::array<double, detail_blocks> scale;
};

double mean_of(const block_means &means, long row, long block)
{
    const auto at = static_cast<std::size_t>(block);
    return means.sums[row * detail_blocks + block] *
           means.scale[at]; // NOLINT(*-constant-array-index)
}

// The mean square difference of each row's block means from those of the
// row offset below it, over the rows from first that have one below them
// before end.
double difference(const block_means &means, long offset, long first, long end)
{
    double sum = 0;
    long count = 0;
    for (long row = first; row + offset < end; ++row) {
        for (long block = 0; block < detail_blocks; ++block) {
            const double step = mean_of(means, row, block) - mean_of(means, row + offset, block);
            sum += step * step;
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0;
}

} // namespace

bool rows_are_fields(frame_geometry geometry, const row_figures &rows)
{
    const long half = geometry.height / 2;
    const long pairs = geometry.width / 2;
    if (half < min_field_height * 2 || pairs < detail_blocks) {
        return false;
    }
    block_means means{rows.luma_row_blocks, {}};
    for (long block = 0; block < detail_blocks; ++block) {
        const long first = block * pairs / detail_blocks;
        const long end = (block + 1) * pairs / detail_blocks;
        means.scale[static_cast<std::size_t>(block)] = // NOLINT(*-constant-array-index)
            1.0 / static_cast<double>(2 * (end - first));
    }
    const long quarter = half / 2;
    const double across = difference(means, half, 0, geometry.height);
    const double quarters =
        (difference(means, quarter, 0, half) + difference(means, quarter, half, geometry.height)) /
        2;
    const double next =
        (difference(means, 1, 0, half) + difference(means, 1, half, geometry.height)) / 2;
    return quarters >= min_quarter_difference && across < field_ratio * quarters &&
           across <= neighbour_ratio * next;
}
