#include "picture.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// BT.601 in limited range: the luma scale in 12.20 fixed point, the chroma
// factors in 20.12 for chroma in 1/256 levels, so that each term of a
// pixel is in 12.20 and their sum fits 32 bits.
constexpr int fraction_bits = 20;
constexpr std::int32_t luma_scale = 1220944; // 1.164383
constexpr std::int32_t red_from_cr = 6537;   // 1.596027
constexpr std::int32_t green_from_cb = 1605; // 0.391762
constexpr std::int32_t green_from_cr = 3330; // 0.812968
constexpr std::int32_t blue_from_cb = 8263;  // 2.017232
constexpr std::int32_t rounding = 1 << (fraction_bits - 1);
constexpr std::int32_t chroma_bias = 128 * 256;

// The taps, in 1/256, of ffmpeg's bicubic (B 0, C 0.6) at a quarter of a
// chroma sample from the nearest: a chroma sample sits between the two
// luma rows and the two luma columns it covers.
constexpr std::int32_t nearest_tap = 223; // 0.25 away
constexpr std::int32_t other_tap = 62;    // 0.75 away, on the far side
constexpr std::int32_t behind_tap = -22;  // 1.25 away, behind the nearest
constexpr std::int32_t beyond_tap = -7;   // 1.75 away, beyond the other

unsigned char clamp(std::int32_t fixed)
{
    const std::int32_t value = fixed >> fraction_bits;
    return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// From chroma given in quarter levels.
rgb from_quarters(int y, int cb_quarters, int cr_quarters)
{
    const std::int32_t luma = luma_scale * (y - 16) + rounding;
    const std::int32_t cb = 64 * cb_quarters - chroma_bias;
    const std::int32_t cr = 64 * cr_quarters - chroma_bias;
    return {clamp(luma + red_from_cr * cr), clamp(luma - green_from_cb * cb - green_from_cr * cr),
            clamp(luma + blue_from_cb * cb)};
}

long clamped(long index, long count)
{
    return index < 0 ? 0 : index >= count ? count - 1 : index;
}

// One chroma channel of a luma row, interpolated between the chroma rows
// above and below it, in 1/256 levels less the bias, with two pairs
// repeated at each end for the taps along the row.
void interpolate_rows(const unsigned char *const *lines, long pairs, long channel,
                      std::int32_t *padded)
{
    const unsigned char *nearest = lines[0] + channel;
    const unsigned char *other = lines[1] + channel;
    const unsigned char *behind = lines[2] + channel;
    const unsigned char *beyond = lines[3] + channel;
    std::int32_t *values = padded + 2;
    for (long pair = 0; pair < pairs; ++pair) {
        values[pair] = nearest_tap * nearest[2 * pair] + other_tap * other[2 * pair] +
                       behind_tap * behind[2 * pair] + beyond_tap * beyond[2 * pair] - chroma_bias;
    }
    padded[0] = padded[1] = values[0];
    values[pairs] = values[pairs + 1] = values[pairs - 1];
}

// The channel at each pixel of the row, interpolated along it, in 1/256
// levels less the bias.
void interpolate_columns(const std::int32_t *padded, long pairs, std::int32_t *pixels)
{
    const std::int32_t *values = padded + 2;
    for (long pair = 0; pair < pairs; ++pair) {
        const std::int32_t left = nearest_tap * values[pair] + other_tap * values[pair - 1] +
                                  behind_tap * values[pair + 1] + beyond_tap * values[pair - 2];
        const std::int32_t right = nearest_tap * values[pair] + other_tap * values[pair + 1] +
                                   behind_tap * values[pair - 1] + beyond_tap * values[pair + 2];
        pixels[2 * pair] = (left + 128) >> 8;
        pixels[2 * pair + 1] = (right + 128) >> 8;
    }
}

} // namespace

bool frame_to_rgb(const unsigned char *frame, frame_geometry geometry, unsigned char *pixels)
{
    // Each row in passes the compiler can vectorise: the chroma of each pair
    // between rows, then along the row, then each pixel's colour, clamped.
    const long width = geometry.width;
    const long pairs = width / 2;
    const long chroma_rows = geometry.height / 2;
    const unsigned char *chroma = frame + width * geometry.height;
    const auto padded_pairs = static_cast<std::size_t>(pairs + 4);
    auto *terms = static_cast<std::int32_t *>(std::malloc(
        (static_cast<std::size_t>(2 * width) + 2 * padded_pairs) * sizeof(std::int32_t)));
    if (terms == nullptr) {
        return false;
    }
    std::int32_t *cb_pixels = terms;
    std::int32_t *cr_pixels = cb_pixels + width;
    std::int32_t *cb_rows = cr_pixels + width;
    std::int32_t *cr_rows = cb_rows + padded_pairs;
    for (long row = 0; row < geometry.height; ++row) {
        // An even row lies a quarter of a chroma row below its own, an odd
        // one a quarter above the next.
        const long own = row / 2;
        const long toward = row % 2 == 0 ? -1 : 1;
        const std::array<const unsigned char *, 4> lines = {
            chroma + own * width, chroma + clamped(own + toward, chroma_rows) * width,
            chroma + clamped(own - toward, chroma_rows) * width,
            chroma + clamped(own + 2 * toward, chroma_rows) * width};
        interpolate_rows(lines.data(), pairs, 0, cb_rows);
        interpolate_rows(lines.data(), pairs, 1, cr_rows);
        interpolate_columns(cb_rows, pairs, cb_pixels);
        interpolate_columns(cr_rows, pairs, cr_pixels);
        const unsigned char *luma = frame + row * width;
        unsigned char *out = pixels + row * width * 3;
        for (long column = 0; column < width; ++column) {
            const std::int32_t luma_term = luma_scale * (luma[column] - 16) + rounding;
            const std::int32_t cb = cb_pixels[column];
            const std::int32_t cr = cr_pixels[column];
            const std::int32_t red = (luma_term + red_from_cr * cr) >> fraction_bits;
            const std::int32_t green =
                (luma_term - green_from_cb * cb - green_from_cr * cr) >> fraction_bits;
            const std::int32_t blue = (luma_term + blue_from_cb * cb) >> fraction_bits;
            out[column * 3] = static_cast<unsigned char>(red < 0 ? 0 : red > 255 ? 255 : red);
            out[column * 3 + 1] = static_cast<unsigned char>(green < 0     ? 0
                                                             : green > 255 ? 255
                                                                           : green);
            out[column * 3 + 2] = static_cast<unsigned char>(blue < 0     ? 0
                                                             : blue > 255 ? 255
                                                                          : blue);
        }
    }
    std::free(terms);
    return true;
}

void frame_thumbnail(const unsigned char *frame, frame_geometry geometry, long columns, long rows,
                     rgb *cells)
{
    const long width = geometry.width;
    const unsigned char *chroma = frame + width * geometry.height;
    for (long cell_row = 0; cell_row < rows; ++cell_row) {
        // Whole chroma rows, so that each cell's luma and chroma cover the same pixels.
        long top = cell_row * (geometry.height / 2) / rows * 2;
        long bottom = (cell_row + 1) * (geometry.height / 2) / rows * 2;
        bottom = bottom > top ? bottom : top + 2;
        for (long cell_column = 0; cell_column < columns; ++cell_column) {
            long left = cell_column * (width / 2) / columns * 2;
            long right = (cell_column + 1) * (width / 2) / columns * 2;
            right = right > left ? right : left + 2;
            std::uint64_t luma_sum = 0;
            std::uint64_t cb_sum = 0;
            std::uint64_t cr_sum = 0;
            for (long row = top; row < bottom; ++row) {
                const unsigned char *line = frame + row * width;
                for (long column = left; column < right; ++column) {
                    luma_sum += line[column];
                }
            }
            for (long row = top / 2; row < bottom / 2; ++row) {
                const unsigned char *line = chroma + row * width;
                for (long column = left; column < right; column += 2) {
                    cb_sum += line[column];
                    cr_sum += line[column + 1];
                }
            }
            const auto pixels = static_cast<std::uint64_t>((bottom - top) * (right - left));
            // At least one pair: a cell covers two rows and two columns or more.
            const std::uint64_t pairs = pixels / 4 > 0 ? pixels / 4 : 1;
            cells[cell_row * columns + cell_column] =
                from_quarters(static_cast<int>((luma_sum + pixels / 2) / pixels),
                              static_cast<int>((4 * cb_sum + pairs / 2) / pairs),
                              static_cast<int>((4 * cr_sum + pairs / 2) / pairs));
        }
    }
}
