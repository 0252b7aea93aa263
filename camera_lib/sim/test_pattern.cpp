#include "test_pattern.h"

#include <array>
#include <cstring>

namespace {

struct ycbcr {
    unsigned char y;
    unsigned char cb;
    unsigned char cr;
};

// 75% colour bars in BT.601 limited range, left to right.
constexpr std::array<ycbcr, 8> bars = {{
    {180, 128, 128}, // white
    {162, 44, 142},  // yellow
    {131, 156, 44},  // cyan
    {112, 72, 58},   // green
    {84, 184, 198},  // magenta
    {65, 100, 212},  // red
    {35, 212, 114},  // blue
    {16, 128, 128},  // black
}};

constexpr unsigned char glyph_luma = 235;
constexpr unsigned char box_luma = 16;
constexpr unsigned char neutral_chroma = 128;

constexpr int glyph_columns = 5;
constexpr int glyph_rows = 7;
// 5 x 7 digits, one row per entry, the leftmost pixel in bit 4.
constexpr std::array<std::array<unsigned char, glyph_rows>, 2> digit_glyphs = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
}};

// How far host 1's view lies along the rows from host 0's: the two are a
// stereo camera's, one scene seen from a little to the side.
std::int32_t view_shift(std::int32_t width, std::int32_t host_index)
{
    return host_index == 0 ? 0 : width / 40 / 2 * 2;
}

// Beyond the scene's right edge the last bar goes on.
ycbcr bar_at(std::int32_t x, std::int32_t width, std::int32_t host_index)
{
    const std::int32_t seen = x + view_shift(width, host_index);
    const std::size_t bar = static_cast<std::size_t>(seen < width ? seen : width - 1) *
                            bars.size() / static_cast<std::size_t>(width);
    return bars[bar];
}

// A black box in the middle of the frame with the host's digit in white.
struct digit_box {
    std::int32_t scale;
    std::int32_t left;
    std::int32_t top;
    std::int32_t box_width;
    std::int32_t box_height;
};

digit_box digit_box_for(std::int32_t width, std::int32_t height, std::int32_t host_index)
{
    digit_box box{};
    box.scale = height / 5 / glyph_rows;
    if (box.scale < 1) {
        box.scale = 1;
    }
    // One glyph pixel of margin on every side; even edges keep chroma aligned.
    box.box_width = ((glyph_columns + 2) * box.scale + 1) / 2 * 2;
    box.box_height = ((glyph_rows + 2) * box.scale + 1) / 2 * 2;
    box.left = (width - box.box_width) / 4 * 2 - view_shift(width, host_index);
    box.top = (height - box.box_height) / 4 * 2;
    return box;
}

// Draws the box and the digit row by row, one glyph pixel at a time.
void draw_digit(char *luma, std::size_t row_bytes, const digit_box &box, std::int32_t host_index)
{
    const auto &glyph = digit_glyphs[host_index == 0 ? 0 : 1];
    const auto scale = static_cast<std::size_t>(box.scale);
    for (std::int32_t y = box.top; y < box.top + box.box_height; ++y) {
        char *row =
            luma + row_bytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(box.left);
        std::memset(row, box_luma, static_cast<std::size_t>(box.box_width));
        const std::int32_t glyph_row = (y - box.top) / box.scale - 1;
        if (glyph_row < 0 || glyph_row >= glyph_rows) {
            continue;
        }
        const unsigned bits = glyph[static_cast<std::size_t>(glyph_row)];
        for (int column = 0; column < glyph_columns; ++column) {
            if (((bits >> static_cast<unsigned>(glyph_columns - 1 - column)) & 1U) != 0) {
                std::memset(row + static_cast<std::size_t>(column + 1) * scale, glyph_luma, scale);
            }
        }
    }
}

} // namespace

void fill_test_pattern(char *frame, std::int32_t width, std::int32_t height,
                       std::int32_t host_index)
{
    const std::size_t row_bytes = static_cast<std::size_t>(width);
    const digit_box box = digit_box_for(width, height, host_index);
    char *luma = frame;
    char *chroma = frame + row_bytes * static_cast<std::size_t>(height);

    // Every row looks the same outside the box, so build one and copy it.
    for (std::int32_t x = 0; x < width; ++x) {
        luma[x] = static_cast<char>(bar_at(x, width, host_index).y);
    }
    for (std::int32_t y = 1; y < height; ++y) {
        std::memcpy(luma + row_bytes * static_cast<std::size_t>(y), luma, row_bytes);
    }
    for (std::int32_t x = 0; x < width; x += 2) {
        const ycbcr bar = bar_at(x, width, host_index);
        chroma[x] = static_cast<char>(bar.cb);
        chroma[x + 1] = static_cast<char>(bar.cr);
    }
    for (std::int32_t y = 1; y < height / 2; ++y) {
        std::memcpy(chroma + row_bytes * static_cast<std::size_t>(y), chroma, row_bytes);
    }

    draw_digit(luma, row_bytes, box, host_index);
    for (std::int32_t y = box.top / 2; y < (box.top + box.box_height) / 2; ++y) {
        std::memset(chroma + row_bytes * static_cast<std::size_t>(y) +
                        static_cast<std::size_t>(box.left),
                    neutral_chroma, static_cast<std::size_t>(box.box_width));
    }
}
