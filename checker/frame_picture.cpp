/*
 * Turns a picture held as a full luma plane followed by a half-size plane of interleaved Cb and Cr
 * bytes into RGB, either pixel by pixel or as a small grid of averaged cells. Both ways use the
 * same colour factors and carry chroma at four times its level, so that quarter steps survive in
 * integers. The full picture does its sums inline with two more fraction bits, while the grid
 * passes each cell's averages through from_quarters and clamp. No state is kept between calls, and
 * the caller provides the output buffers.
 */
#include "frame_picture.h"

#include <cstdint>
#include <cstdlib>

namespace {

// BT.601 in limited range, in 16.16 fixed point.
constexpr std::int32_t luma_scale = 76309;    // 1.164383
// Each factor is the decimal beside it times 65536, rounded.
constexpr std::int32_t red_from_cr = 104597;  // 1.596027
constexpr std::int32_t green_from_cb = 25675; // 0.391762
constexpr std::int32_t green_from_cr = 53279; // 0.812968
constexpr std::int32_t blue_from_cb = 132201; // 2.017232
constexpr std::int32_t half = 1 << 15;
constexpr int fraction_bits = 16;

unsigned char clamp(std::int32_t fixed)
{
    // Adding half makes the shift round to nearest. Luma 235 with neutral chroma gives 76309 * 219
    // = 16711671, which comes out as 255.
    const std::int32_t value = (fixed + half) >> fraction_bits;
    return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// In 16.16 fixed point, from chroma given in quarter levels.
rgb from_quarters(int y, int cb_quarters, int cr_quarters)
{
    const std::int32_t luma = luma_scale * (y - 16);
    // Neutral chroma, 128, is 512 in quarters, so grey gives zero here and all three channels
    // equal the luma term.
    const std::int32_t cb = cb_quarters - 4 * 128;
    const std::int32_t cr = cr_quarters - 4 * 128;
    return {clamp(luma + red_from_cr * cr / 4),
            clamp(luma - (green_from_cb * cb + green_from_cr * cr) / 4),
            clamp(luma + blue_from_cb * cb / 4)};
}

} // namespace

// Width and height must be even, or the last column or row would look up chroma past its end.
// pixels needs width * height * 3 bytes. False means that no pixel was written.
bool frame_to_rgb(const unsigned char *frame, frame_geometry geometry, unsigned char *pixels)
{
    // Each row in three passes the compiler can vectorise: the luma term of
    // each pixel, the chroma terms of each pair, then the sums, clamped. In
    // 14.18 fixed point, so that chroma in quarter levels needs no division.
    constexpr int bits = fraction_bits + 2;
    // Half a unit at 18 fraction bits, added once in the luma term, so it rounds all three
    // channels.
    constexpr std::int32_t rounding = 1 << (bits - 1);
    const long width = geometry.width;
    const long pairs = width / 2;
    const long chroma_rows = geometry.height / 2;
    const unsigned char *chroma = frame + width * geometry.height;
    // One block holds a luma term per pixel and three chroma terms per pair, reused for each row:
    // 1600 values at width 640.
    auto *terms = static_cast<std::int32_t *>(
        std::malloc(static_cast<std::size_t>(width + 3 * pairs) * sizeof(std::int32_t)));
    if (terms == nullptr) {
        return false;
    }
    std::int32_t *luma_terms = terms;
    std::int32_t *red_terms = terms + width;
    std::int32_t *green_terms = red_terms + pairs;
    std::int32_t *blue_terms = green_terms + pairs;
    for (long row = 0; row < geometry.height; ++row) {
        // A chroma row lies between the two luma rows it covers: an even row
        // takes a quarter of the chroma row above, an odd one of the one below.
        const long own = row / 2;
        long other = row % 2 == 0 ? own - 1 : own + 1;
        // At the top and bottom edges the missing neighbour is replaced by the row's own chroma
        // row, which then counts in full.
        other = other < 0 ? 0 : other >= chroma_rows ? chroma_rows - 1 : other;
        const unsigned char *near_line = chroma + own * width;
        const unsigned char *far_line = chroma + other * width;
        const unsigned char *luma = frame + row * width;
        for (long column = 0; column < width; ++column) {
            luma_terms[column] = 4 * luma_scale * (luma[column] - 16) + rounding;
        }
        for (long pair = 0; pair < pairs; ++pair) {
            // Weights of 3 and 1 leave the sum in quarter levels: 100 near and 104 far give 404,
            // or 101, and -108 once centred.
            const std::int32_t cb = 3 * near_line[2 * pair] + far_line[2 * pair] - 4 * 128;
            const std::int32_t cr = 3 * near_line[2 * pair + 1] + far_line[2 * pair + 1] - 4 * 128;
            red_terms[pair] = red_from_cr * cr;
            green_terms[pair] = -(green_from_cb * cb + green_from_cr * cr);
            blue_terms[pair] = blue_from_cb * cb;
        }
        unsigned char *out = pixels + row * width * 3;
        for (long column = 0; column < width; ++column) {
            const std::int32_t luma_term = luma_terms[column];
            // Two neighbouring pixels share one chroma pair, hence column / 2; chroma is blended
            // only between rows.
            const std::int32_t red = (luma_term + red_terms[column / 2]) >> bits;
            const std::int32_t green = (luma_term + green_terms[column / 2]) >> bits;
            const std::int32_t blue = (luma_term + blue_terms[column / 2]) >> bits;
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
        // The same formula gives the next cell's top, so cells meet without gaps: 480 rows in 7
        // cells split at 68, 136 and so on up to 480.
        long bottom = (cell_row + 1) * (geometry.height / 2) / rows * 2;
        // With more cells than chroma rows a cell would come out empty and its average divide by
        // zero, so it takes one chroma row, the same as a neighbour's.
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
                // left is even, so each step of two starts on a Cb byte with its Cr after it.
                for (long column = left; column < right; column += 2) {
                    cb_sum += line[column];
                    cr_sum += line[column + 1];
                }
            }
            const auto pixels = static_cast<std::uint64_t>((bottom - top) * (right - left));
            // At least one pair: a cell covers two rows and two columns or more.
            const std::uint64_t pairs = pixels / 4 > 0 ? pixels / 4 : 1;
            // Adding half the divisor rounds each average to nearest. Chroma is multiplied by 4
            // before dividing to keep its quarters: a sum of 514 over 4 pairs gives 514, or 128.5.
            cells[cell_row * columns + cell_column] =
                from_quarters(static_cast<int>((luma_sum + pixels / 2) / pixels),
                              static_cast<int>((4 * cb_sum + pairs / 2) / pairs),
                              static_cast<int>((4 * cr_sum + pairs / 2) / pairs));
        }
    }
}
