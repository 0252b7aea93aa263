#include "frame_making.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "program_runner.h"
#include "test_config.h"

namespace {

constexpr std::size_t width = stand_in_width;
constexpr std::size_t height = stand_in_height;
constexpr std::size_t luma_size = luma_bytes;
constexpr std::size_t frame_size = frame_bytes;

} // namespace

unsigned char clamped(double value)
{
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0)));
}

void add_gaussian_noise(std::string &frame, std::size_t first, std::size_t last, double sigma,
                        std::mt19937 &generator, double odd_rows_brighter)
{
    std::normal_distribution<double> noise(0, sigma);
    for (std::size_t at = first; at < last; ++at) {
        const double offset = at / width % 2 == 1 ? odd_rows_brighter : 0;
        frame[at] = static_cast<char>(
            clamped(static_cast<unsigned char>(frame[at]) + offset + noise(generator)));
    }
}

// Diagonal stripes: each row is the row above moved by step pixels.
std::string diagonal_stripes(int step, int period)
{
    std::string frame(frame_bytes, static_cast<char>(128));
    for (int row = 0; row < stand_in_height; ++row) {
        for (int column = 0; column < stand_in_width; ++column) {
            frame[static_cast<std::size_t>(row) * stand_in_width + column] =
                static_cast<char>((column + step * row) / period % 2 != 0 ? 220 : 30);
        }
    }
    for (std::size_t index = luma_bytes; index < frame_bytes; index += 2) {
        frame[index + 1] = static_cast<char>(100);
    }
    return frame;
}

// The same frame written with its rows stride bytes apart into a buffer of
// the packed frame's size, as a library that pads its rows would.
std::string with_stride(const std::string &frame, std::size_t stride)
{
    std::string written(frame.size(), '\0');
    const std::size_t rows = frame.size() / stand_in_width;
    for (std::size_t row = 0; row < rows && row * stride < written.size(); ++row) {
        const std::size_t length =
            std::min<std::size_t>(stand_in_width, written.size() - row * stride);
        written.replace(row * stride, length, frame, row * stand_in_width, length);
    }
    return written;
}

// Luma rows first to last (inclusive) left 0 and, with chroma, the chroma
// rows that cover them.
std::string with_rows_zeroed(std::string frame, std::size_t first, std::size_t last, bool luma,
                             bool chroma)
{
    if (luma) {
        frame.replace(first * stand_in_width, (last - first + 1) * stand_in_width,
                      (last - first + 1) * stand_in_width, '\0');
    }
    if (chroma) {
        frame.replace(luma_bytes + first / 2 * stand_in_width,
                      (last / 2 - first / 2 + 1) * stand_in_width,
                      (last / 2 - first / 2 + 1) * stand_in_width, '\0');
    }
    return frame;
}

std::string black_rows_over(std::string frame, int darkening)
{
    frame = with_rows_zeroed(frame, 0, 63, true, false);
    frame.replace(luma_bytes, std::size_t{32} * stand_in_width, std::size_t{32} * stand_in_width,
                  static_cast<char>(128));
    const std::size_t below = std::size_t{64} * stand_in_width;
    for (std::size_t at = below; at < below + std::size_t{8} * stand_in_width; ++at) {
        frame[at] =
            static_cast<char>(std::max(1, static_cast<unsigned char>(frame[at]) / darkening));
    }
    return frame;
}

std::string with_grey_rows(std::string frame, std::size_t first, std::size_t last, bool chroma)
{
    const std::size_t rows = last - first + 1;
    frame.replace(first * stand_in_width, rows * stand_in_width, rows * stand_in_width,
                  static_cast<char>(0x80));
    if (chroma) {
        const std::size_t chroma_rows = last / 2 - first / 2 + 1;
        frame.replace(luma_bytes + first / 2 * stand_in_width, chroma_rows * stand_in_width,
                      chroma_rows * stand_in_width, static_cast<char>(0x80));
    }
    return frame;
}

// The chroma pairs laid out as I420 lays them: every Cb, then every Cr.
std::string as_i420(const std::string &frame)
{
    std::string planar = frame;
    const std::size_t pairs = (frame_bytes - luma_bytes) / 2;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        planar[luma_bytes + pair] = frame[luma_bytes + 2 * pair];
        planar[luma_bytes + pairs + pair] = frame[luma_bytes + 2 * pair + 1];
    }
    return planar;
}

std::string with_chroma(const std::string &good, char u, char v)
{
    std::string frame = good;
    for (std::size_t index = luma_bytes; index < frame_bytes; index += 2) {
        frame[index] = u;
        frame[index + 1] = v;
    }
    return frame;
}

// One of the desktop's photographs as an NV12 frame of 1920x1080, scaled to
// cover it and cropped, through an ffmpeg filter after that (a sensor's
// noise, say); "" when ffmpeg failed.
std::string photo_frame(const std::string &dir, const std::string &photo, const std::string &filter)
{
    const std::string path = mate_backgrounds + "/nature/" + photo;
    const std::string file = dir + "/photo.yuv";
    const program_result result =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-i", path, "-vf",
                    "scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080" +
                        (filter.empty() ? "" : "," + filter),
                    "-frames:v", "1", "-pix_fmt", "nv12", "-f", "rawvideo", "-y", file});
    return result.shell_status == 0 ? read_file(file) : "";
}

// A buffer of zeros but count bytes at the start, two thirds of them the
// luma plane's and a third the chroma plane's: a library that began to
// fill it and stopped.
std::string zero_but(std::size_t count)
{
    std::string frame(frame_bytes, '\0');
    frame.replace(0, count * 2 / 3, count * 2 / 3, static_cast<char>(90));
    frame.replace(luma_bytes, count - count * 2 / 3, count - count * 2 / 3, static_cast<char>(140));
    return frame;
}

// A photograph in grey, tinted with one Cb and Cr throughout, with luma rows
// 500-599 left 0.
std::string tinted_with_a_black_band(const std::string &dir, char u, char v)
{
    const std::string photo = photo_frame(dir, "Garden.jpg");
    return photo.empty() ? "" : with_rows_zeroed(with_chroma(photo, u, v), 500, 599, true, false);
}

// Only the last 8 of 1640 columns carry the picture, the rest black at 0;
// re-laid with stride 3280, every other row of the buffer padding of 0.
std::string edge_column_at_twice_the_width()
{
    constexpr std::size_t width = 1640;
    constexpr std::size_t rows = 1232 * 3 / 2;
    std::string frame(width * rows, '\0');
    for (std::size_t row = 0; row < 1232; ++row) {
        frame.replace(row * width + width - 8, 8, 8, static_cast<char>(235));
    }
    std::fill(frame.begin() + 1232 * width, frame.end(), static_cast<char>(128));
    std::string written(frame.size(), '\0');
    for (std::size_t row = 0; 2 * row * width < written.size(); ++row) {
        written.replace(2 * row * width, width, frame, row * width, width);
    }
    return written;
}

std::string photograph_frame(const std::string &dir, const std::string &name,
                             const std::string &filters, bool noise)
{
    const std::string file = dir + "/photograph.yuv";
    const std::string chain =
        "scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080" + filters +
        (noise ? ",noise=c0s=10:c1s=5:c2s=5:allf=t:all_seed=7" : "");
    const program_result result = run_native(
        dir, ffmpeg_path,
        {"-v", "error", "-nostdin", "-i", nature_photographs + "/" + name + ".jpg", "-vf", chain,
         "-frames:v", "1", "-pix_fmt", "nv12", "-f", "rawvideo", "-y", file});
    return result.shell_status == 0 ? read_file(file) : "";
}

// Elephants (white paint splatter) in full range, its light doubled and
// clipped in RGB as a saturated sensor clips, then the noise: highlights
// clipped to 255 in dots. "" where ffmpeg failed.
std::string overexposed_elephants(const std::string &dir)
{
    const std::string path = mate_backgrounds + "/abstract/Elephants.jpg";
    const std::string file = dir + "/elephants.yuv";
    const std::string gain = "min(255,val*1.370351)";
    const std::string chain =
        "scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080,format=rgb24,"
        "lutrgb=r='" +
        gain + "':g='" + gain + "':b='" + gain +
        "',scale=out_color_matrix=bt601:out_range=pc,noise=c0s=10:c1s=5:c2s=5:allf=t:all_seed=7";
    const program_result result =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-nostdin", "-i", path, "-vf", chain, "-frames:v", "1",
                    "-pix_fmt", "nv12", "-f", "rawvideo", "-y", file});
    return result.shell_status == 0 ? read_file(file) : "";
}

// Luma rows from row on (and with chroma, their chroma rows) taken from
// another frame.
std::string rows_from(std::string frame, const std::string &other, std::size_t row, bool chroma)
{
    frame.replace(row * stand_in_width, luma_bytes - row * stand_in_width, other,
                  row * stand_in_width, luma_bytes - row * stand_in_width);
    if (chroma) {
        const std::size_t at = luma_bytes + row / 2 * stand_in_width;
        frame.replace(at, frame_bytes - at, other, at, frame_bytes - at);
    }
    return frame;
}

// Luma rows first to last the other picture's, each byte `off` levels
// brighter: 0 for its own bytes.
std::string luma_rows_from(std::string frame, const std::string &other, std::size_t first,
                           std::size_t last, int off)
{
    for (std::size_t at = first * stand_in_width; at < (last + 1) * stand_in_width; ++at) {
        frame[at] = static_cast<char>(std::min(255, static_cast<unsigned char>(other[at]) + off));
    }
    return frame;
}

// The same scene moved 40 pixels along the rows from row on.
std::string moved_from(const std::string &frame, std::size_t row, bool chroma)
{
    std::string moved = frame;
    const std::size_t rows = chroma ? frame_bytes / stand_in_width : stand_in_height;
    for (std::size_t at = row; at < rows; ++at) {
        if (at >= stand_in_height && at < stand_in_height + row / 2) {
            continue; // the chroma rows above the tear
        }
        moved.replace(at * stand_in_width + 40, stand_in_width - 40, frame, at * stand_in_width,
                      stand_in_width - 40);
    }
    return moved;
}

char random_byte(std::size_t)
{
    static unsigned state = 12345;
    state = state * 1103515245U + 12345U;
    return static_cast<char>(state >> 24U);
}

// Each row written twice: a picture of half the rows, stretched.
std::string rows_doubled(std::string frame, bool chroma)
{
    const std::size_t rows = chroma ? frame_bytes / stand_in_width : stand_in_height;
    for (std::size_t at = 1; at < rows; at += 2) {
        frame.replace(at * stand_in_width, stand_in_width, frame, (at - 1) * stand_in_width,
                      stand_in_width);
    }
    return frame;
}

// Lines of text, 24 pixels high and as far apart, in white across the left of
// the picture.
std::string text_lines()
{
    std::string filters;
    for (int line = 0; line < 42; ++line) {
        filters += ",drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:"
                   "fontsize=24:fontcolor=white:x=40:y=" +
                   std::to_string(10 + line * 24) +
                   ":text='The quick brown fox jumps over the lazy dog " + std::to_string(line) +
                   " times, and again and again'";
    }
    return filters;
}

// A photograph compressed as a camera's MJPEG at ffmpeg's lowest quality
// (31: its 8x8 blocks flat, rows repeated within them), then decoded.
std::string jpeg_photograph(const std::string &dir, const std::string &name)
{
    const program_result encoded = run_native(
        dir, ffmpeg_path,
        {"-v", "error", "-nostdin", "-i", nature_photographs + "/" + name + ".jpg", "-vf",
         "scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080,format=yuvj420p",
         "-c:v", "mjpeg", "-q:v", "31", "-frames:v", "1", "-y", dir + "/compressed.jpg"});
    const program_result decoded =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-nostdin", "-i", dir + "/compressed.jpg", "-frames:v", "1",
                    "-pix_fmt", "nv12", "-f", "rawvideo", "-y", dir + "/decoded.yuv"});
    return encoded.shell_status == 0 && decoded.shell_status == 0 ? read_file(dir + "/decoded.yuv")
                                                                  : "";
}

// A photograph (a path under mate-backgrounds) in range tv or pc,
// compressed by libjpeg's cjpeg at quality, decoded by ffmpeg; "" where one
// of them failed.
std::string libjpeg_photograph(const std::string &dir, const std::string &photograph,
                               const std::string &range, int quality)
{
    const std::string path = mate_backgrounds + "/" + photograph;
    const std::string fit = "scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080";
    const program_result rgb =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-nostdin", "-i", path, "-vf", fit, "-frames:v", "1", "-pix_fmt",
                    "rgb24", "-y", dir + "/photograph.ppm"});
    const program_result compressed =
        run_native(dir, cjpeg_path,
                   {"-quality", std::to_string(quality), "-baseline", "-sample", "2x2", "-outfile",
                    dir + "/photograph.jpg", dir + "/photograph.ppm"});
    const program_result decoded =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-nostdin", "-i", dir + "/photograph.jpg", "-vf",
                    "scale=out_color_matrix=bt601:out_range=" + range, "-frames:v", "1", "-pix_fmt",
                    "nv12", "-f", "rawvideo", "-y", dir + "/decoded.yuv"});
    return rgb.shell_status == 0 && compressed.shell_status == 0 && decoded.shell_status == 0
               ? read_file(dir + "/decoded.yuv")
               : "";
}

// 75% colour bars in BT.601 limited range, fading to grey from the top row
// to the bottom one, as a sensor's fade-to-grey pattern draws them.
std::string bars_fading_to_grey()
{
    struct colour {
        int y;
        int cb;
        int cr;
    };
    const std::vector<colour> bars = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44},
                                      {112, 72, 58},   {84, 184, 198}, {65, 100, 212},
                                      {35, 212, 114},  {16, 128, 128}};
    std::string frame(frame_bytes, '\0');
    const auto faded = [](int from, double share) {
        return static_cast<char>(std::lround(from + (128 - from) * share));
    };
    for (std::size_t row = 0; row < stand_in_height; ++row) {
        const double share = static_cast<double>(row) / (stand_in_height - 1);
        for (std::size_t column = 0; column < stand_in_width; ++column) {
            const colour &bar = bars[column * bars.size() / stand_in_width];
            frame[row * stand_in_width + column] = faded(bar.y, share);
            if (row % 2 == 0 && column % 2 == 0) {
                const std::size_t at = luma_bytes + row / 2 * stand_in_width + column;
                frame[at] = faded(bar.cb, share);
                frame[at + 1] = faded(bar.cr, share);
            }
        }
    }
    return frame;
}

// Walking ones: each luma sample a power of two, the one bit moving by a
// column a pixel (and with shift, by one more each row), over a tint.
std::string walking_ones(std::size_t shift)
{
    std::string frame(frame_bytes, static_cast<char>(150));
    for (std::size_t row = 0; row < stand_in_height; ++row) {
        for (std::size_t column = 0; column < stand_in_width; ++column) {
            frame[row * stand_in_width + column] =
                static_cast<char>(1U << ((column + shift * row) % 8));
        }
    }
    return frame;
}

// Gaussian noise of sigma on every byte, as a sensor gives it, from seed.
std::string with_noise(std::string frame, double sigma, unsigned seed)
{
    std::mt19937 generator(seed);
    add_gaussian_noise(frame, 0, frame.size(), sigma, generator);
    return frame;
}

// Pixels of a noisy photograph set to value: columns, rows, a block, and
// specks spread by a generator from seed.
std::string with_dead_column(std::string frame, std::size_t column, char value)
{
    for (std::size_t row = 0; row < stand_in_height; ++row) {
        frame[row * stand_in_width + column] = value;
    }
    return frame;
}

std::string with_dead_row(std::string frame, std::size_t row, char value)
{
    frame.replace(row * stand_in_width, stand_in_width, stand_in_width, value);
    return frame;
}

std::string with_dead_block(std::string frame, std::size_t x, std::size_t y, std::size_t side)
{
    for (std::size_t row = y; row < y + side; ++row) {
        frame.replace(row * stand_in_width + x, side, side, '\0');
    }
    return frame;
}

std::string with_dead_specks(std::string frame, std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    for (std::size_t speck = 0; speck < count; ++speck) {
        frame[generator() % luma_bytes] = '\0';
    }
    return frame;
}

// A plain wall lit from one side, luma from 90 at the left to 150 at the
// right, with a sensor's noise (sigma 3); tinted chroma.
std::string noisy_wall()
{
    std::string frame(frame_bytes, '\0');
    for (std::size_t at = 0; at < luma_bytes; ++at) {
        frame[at] = static_cast<char>(90 + at % stand_in_width * 60 / stand_in_width);
    }
    for (std::size_t at = luma_bytes; at < frame_bytes; at += 2) {
        frame[at] = static_cast<char>(110);
        frame[at + 1] = static_cast<char>(150);
    }
    return with_noise(frame, 3, 21);
}

std::string with_integer_noise(std::string frame, unsigned seed)
{
    unsigned state = seed;
    for (char &byte : frame) {
        state = state * 1664525U + 1013904223U;
        const int noise = static_cast<int>((state >> 24U & 3U) + (state >> 26U & 3U) +
                                           (state >> 28U & 3U) + (state >> 30U & 3U)) -
                          6;
        byte = static_cast<char>(std::clamp(static_cast<unsigned char>(byte) + noise, 0, 255));
    }
    return frame;
}

std::string wall_of_block_sums(long (*raised)(std::size_t row, std::size_t block))
{
    constexpr long block_pixels = stand_in_width / 16;
    std::string frame(frame_bytes, '\0');
    for (std::size_t at = 0; at < luma_bytes; ++at) {
        frame[at] = static_cast<char>(90 + at % stand_in_width * 60 / stand_in_width);
    }
    for (std::size_t at = luma_bytes; at < frame_bytes; at += 2) {
        frame[at] = static_cast<char>(110);
        frame[at + 1] = static_cast<char>(150);
    }
    frame = with_integer_noise(std::move(frame), 21);
    for (std::size_t row = 0; row < stand_in_height; ++row) {
        for (std::size_t block = 0; block < 16; ++block) {
            char *pixels = frame.data() + row * stand_in_width + block * block_pixels;
            long difference = raised(row, block);
            for (long at = 0; at < block_pixels; ++at) {
                const std::size_t column = block * block_pixels + static_cast<std::size_t>(at);
                difference += static_cast<long>(90 + column * 60 / stand_in_width) -
                              static_cast<unsigned char>(pixels[at]);
            }
            // Spread over the block: as many levels to each pixel, the rest
            // a level to some of them.
            const long each = difference / block_pixels;
            const long rest = difference - each * block_pixels;
            const long rest_pixels = rest < 0 ? -rest : rest;
            for (long at = 0; at < block_pixels; ++at) {
                pixels[at] = static_cast<char>(static_cast<unsigned char>(pixels[at]) + each);
            }
            for (long at = 0; at < rest_pixels; ++at) {
                char &pixel = pixels[at * block_pixels / rest_pixels];
                pixel = static_cast<char>(static_cast<unsigned char>(pixel) + (rest < 0 ? -1 : 1));
            }
        }
    }
    return frame;
}

// The wall with its noise in its first noisy rows alone.
std::string wall_noisy_above(std::size_t noisy)
{
    std::string frame = noisy_wall();
    for (std::size_t at = noisy * stand_in_width; at < luma_bytes; ++at) {
        frame[at] = static_cast<char>(90 + at % stand_in_width * 60 / stand_in_width);
    }
    return frame;
}

// Luma pixels of a rectangle set to value.
std::string with_flat_block(std::string frame, std::size_t x, std::size_t y, std::size_t width,
                            std::size_t height, int value)
{
    for (std::size_t row = y; row < y + height; ++row) {
        frame.replace(row * stand_in_width + x, width, width, static_cast<char>(value));
    }
    return frame;
}

std::string with_column_raised(std::string frame, std::size_t column, int levels)
{
    for (std::size_t row = 0; row < stand_in_height; ++row) {
        const std::size_t at = row * stand_in_width + column;
        frame[at] =
            static_cast<char>(std::min(255, static_cast<unsigned char>(frame[at]) + levels));
    }
    return frame;
}

std::string monochrome_frame(std::size_t width, std::size_t height)
{
    std::string frame(width * height * 3 / 2, static_cast<char>(128));
    std::uint32_t state = 7;
    for (std::size_t at = 0; at < width * height; ++at) {
        state = state * 1664525U + 1013904223U;
        frame[at] = static_cast<char>(60 + at % width * 120 / width + (state >> 28));
    }
    return frame;
}

std::string dark_first_rows(std::string frame, std::size_t rows)
{
    frame.replace(0, rows * stand_in_width, rows * stand_in_width, static_cast<char>(20));
    return frame;
}

std::string turned_chessboard(std::size_t dark_rows)
{
    constexpr std::size_t board_width = 640;
    constexpr std::size_t board_height = 480;
    std::string frame(board_width * board_height * 3 / 2, static_cast<char>(128));
    for (std::size_t row = 0; row < board_height; ++row) {
        for (std::size_t column = 0; column < board_width; ++column) {
            const auto x = static_cast<double>(column);
            const auto y = static_cast<double>(row);
            const auto u = static_cast<long>(std::floor((x * 0.97 + y * 0.24) / 40));
            const auto v = static_cast<long>(std::floor((y * 0.97 - x * 0.24) / 40));
            const bool light = ((u + v) % 2 + 2) % 2 == 1;
            frame[row * board_width + column] = static_cast<char>(row < dark_rows ? 20
                                                                  : light         ? 200
                                                                                  : 50);
        }
    }
    return frame;
}

// Blocks of 48 pixels square, each of its own value, 300 pixels apart
// along row 100.
std::string with_flat_blocks(std::string frame, const std::vector<int> &values)
{
    std::size_t x = 100;
    for (const int value : values) {
        frame = with_flat_block(std::move(frame), x, 100, 48, 48, value);
        x += 300;
    }
    return frame;
}

std::string with_specks(std::string frame, std::size_t count, int value, std::size_t width,
                        std::size_t first_row, speck_look look)
{
    for (std::size_t speck = 0; speck < count; ++speck) {
        const std::size_t at =
            (first_row + speck / 25 * 40) * stand_in_width + 200 + speck % 25 * 64;
        frame.replace(at, width, width, static_cast<char>(value));
        if (look.beside >= 0) {
            frame[at - 1] = frame[at + width] = frame[at - stand_in_width] =
                static_cast<char>(look.beside);
            frame[at - 2] = frame[at + width + 1] = static_cast<char>(look.beyond);
            frame[at - stand_in_width - stand_in_width] = static_cast<char>(look.beyond_above);
        }
    }
    return frame;
}

// Luma scaled by gain about black and clipped to the limited range, after
// the noise: light the sensor clipped, white and black, no noise left there.
std::string clipped(std::string frame, double gain)
{
    for (std::size_t index = 0; index < luma_bytes; ++index) {
        const double value = 16 + (static_cast<unsigned char>(frame[index]) - 16) * gain;
        frame[index] = static_cast<char>(std::clamp(std::lround(value), 16L, 235L));
    }
    return frame;
}

// A drawn picture no row of which repeats another: each row a counter of
// its number (a bit in two columns, 16 or counter_bright) in its first 32
// columns, then bars of the values and widths given, over and over up to
// column bars_end, then a ramp a level a pixel (no flat run). Every 8 rows
// the bars' values rise by rise levels, or fall, 40 times one way then
// the other. Its chroma a tint throughout.
std::string counted_bars(const std::vector<std::pair<int, std::size_t>> &bars, std::size_t bars_end,
                         int counter_bright, int rise)
{
    std::string frame(frame_bytes, '\0');
    for (std::size_t at = luma_bytes; at < frame_bytes; at += 2) {
        frame[at] = static_cast<char>(110);
        frame[at + 1] = static_cast<char>(150);
    }
    for (std::size_t row = 0; row < stand_in_height; ++row) {
        char *line = frame.data() + row * stand_in_width;
        for (std::size_t column = 0; column < 32; ++column) {
            line[column] = static_cast<char>((row >> (column / 2) & 1U) != 0 ? counter_bright : 16);
        }
        const std::size_t turn = row / 8 % 80;
        const int shift = rise * static_cast<int>(turn < 40 ? turn : 80 - turn);
        std::size_t column = 32;
        for (std::size_t bar = 0; column < bars_end; bar = (bar + 1) % bars.size()) {
            const std::size_t end = std::min(column + bars[bar].second, bars_end);
            std::fill(line + column, line + end, static_cast<char>(bars[bar].first + shift));
            column = end;
        }
        for (; column < stand_in_width; ++column) {
            line[column] = static_cast<char>(16 + column % 200);
        }
    }
    return frame;
}

// The counter's columns at 16 from row first on: those rows one row.
std::string with_counter_stopped(std::string frame, std::size_t first)
{
    for (std::size_t row = first; row < stand_in_height; ++row) {
        std::fill_n(frame.data() + row * stand_in_width, 32, static_cast<char>(16));
    }
    return frame;
}

// Gaussian noise of sigma 10 from seed in count luma rows, one in each
// 8-row block from the top, away from the rows that the blocks begin and
// end with.
std::string with_noisy_rows(std::string frame, std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    for (std::size_t block = 0; block < count; ++block) {
        const std::size_t row = (block * 8 + 4) * stand_in_width;
        add_gaussian_noise(frame, row, row + stand_in_width, 10, generator);
    }
    return frame;
}

// The photograph scaled and cropped to size by ffmpeg, in pixel_format,
// through the filters after.
std::string photograph_as(const std::string &dir, const std::string &photograph,
                          const std::string &size, const std::string &pixel_format,
                          const std::string &after)
{
    const std::string width = size.substr(0, size.find('x'));
    const std::string height = size.substr(size.find('x') + 1);
    const std::string file = dir + "/photograph." + pixel_format;
    const program_result result = run_native(
        dir, ffmpeg_path,
        {"-v", "error", "-i", photograph_dir + "/" + photograph + ".jpg", "-vf",
         "scale=" + width + ":" + height + ":force_original_aspect_ratio=increase,crop=" + width +
             ":" + height + after,
         "-frames:v", "1", "-pix_fmt", pixel_format, "-f", "rawvideo", "-y", file});
    return result.shell_status == 0 ? read_file(file) : "";
}

// P010's luma with a low bit set in the low byte of every nth sample: the
// stray bytes its test allows, one in 1000 of the sampled pairs.
std::string with_p010_strays(std::string frame, std::size_t nth)
{
    for (std::size_t pair = 0; pair < luma_bytes / 2; pair += nth) {
        frame[2 * pair] = static_cast<char>(static_cast<unsigned char>(frame[2 * pair]) | 1U);
    }
    return frame;
}

// A sensor's raw mosaic of a 1920x1620 RGB picture, its 2x2 sites in order
// ("RGGB": red, green on the first row, green, blue on the second).
std::string as_bayer(const std::string &rgb, const std::string &sites)
{
    std::string raw(frame_bytes, '\0');
    for (std::size_t at = 0; at < raw.size(); ++at) {
        const std::size_t row = at / stand_in_width;
        const std::size_t site = row % 2 * 2 + at % 2;
        const std::size_t colour = std::string("RGB").find(sites[site]);
        raw[at] = rgb.size() == raw.size() * 3 ? rgb[at * 3 + colour] : '\0';
    }
    return raw;
}

namespace {

// The RGGB mosaic's sample at pixel of 16-bit RGB (rows of stand_in_width),
// its top bits alone.
unsigned rggb_sample(const std::string &rgb48, std::size_t pixel, unsigned bits)
{
    const std::size_t row = pixel / stand_in_width;
    const std::string sites = "RGGB";
    const std::size_t colour = std::string("RGB").find(sites[row % 2 * 2 + pixel % 2]);
    const std::size_t at = (pixel * 3 + colour) * 2;
    const unsigned value = static_cast<unsigned char>(rgb48[at]) |
                           static_cast<unsigned>(static_cast<unsigned char>(rgb48[at + 1])) << 8U;
    return value >> (16U - bits);
}

} // namespace

// A 1920x1080 RGGB mosaic of 12-bit samples from 16-bit RGB, packed as MIPI
// RAW12 packs them: the high 8 bits of each of two samples, then both low
// nibbles, the first's in the low half of the byte.
std::string as_raw12(const std::string &rgb48)
{
    std::string packed;
    packed.reserve(frame_bytes);
    const auto sample = [&](std::size_t pixel) { return rggb_sample(rgb48, pixel, 12); };
    for (std::size_t pixel = 0; pixel + 1 < luma_bytes && rgb48.size() == luma_bytes * 6;
         pixel += 2) {
        const unsigned first = sample(pixel);
        const unsigned second = sample(pixel + 1);
        packed += static_cast<char>(first >> 4U);
        packed += static_cast<char>(second >> 4U);
        packed += static_cast<char>((second & 15U) << 4U | (first & 15U));
    }
    return packed;
}

std::string as_raw10(const std::string &rgb48)
{
    constexpr std::size_t raw10_height = 1296;
    const std::size_t pixels = stand_in_width * raw10_height;
    std::string packed;
    if (rgb48.size() != pixels * 6) {
        return packed;
    }
    packed.reserve(frame_bytes);
    const auto sample = [&](std::size_t pixel) { return rggb_sample(rgb48, pixel, 10); };
    for (std::size_t pixel = 0; pixel + 3 < pixels; pixel += 4) {
        unsigned low_bits = 0;
        for (std::size_t each = 0; each < 4; ++each) {
            const unsigned value = sample(pixel + each);
            packed += static_cast<char>(value >> 2U);
            low_bits |= (value & 3U) << (2 * each);
        }
        packed += static_cast<char>(low_bits);
    }
    return packed;
}

std::string with_half_luma_as_chroma(std::string frame)
{
    if (frame.size() != frame_bytes) {
        return frame;
    }
    const auto luma = [&](std::size_t row, std::size_t column) {
        return static_cast<unsigned>(
            static_cast<unsigned char>(frame[row * stand_in_width + column]));
    };
    for (std::size_t row = 0; row < stand_in_height / 2; ++row) {
        for (std::size_t site = 0; site < stand_in_width / 2; ++site) {
            const unsigned sum = luma(2 * row, 2 * site) + luma(2 * row, 2 * site + 1) +
                                 luma(2 * row + 1, 2 * site) + luma(2 * row + 1, 2 * site + 1);
            const std::size_t at = luma_bytes + row * stand_in_width + 2 * site;
            frame[at] = static_cast<char>((sum + 2) / 4);
            frame[at + 1] = frame[at];
        }
    }
    return frame;
}

std::string with_screen_of_stripes(std::string frame, double stripe, double degrees)
{
    if (frame.size() != frame_bytes) {
        return frame;
    }
    constexpr double pi = 3.14159265358979;
    const double across = std::cos(degrees * pi / 180);
    const double down = std::sin(degrees * pi / 180);
    const auto level = [&](double at) {
        return std::fmod(std::floor(at / stripe), 2) != 0 ? 230.0 : 25.0;
    };
    for (std::size_t row = stand_in_height / 4; row < stand_in_height * 3 / 4; ++row) {
        for (std::size_t column = stand_in_width / 4; column < stand_in_width * 3 / 4; ++column) {
            const double at = static_cast<double>(column) * across +
                              static_cast<double>(row) * down + 1e6 * stripe;
            const double share = at - std::floor(at);
            const double grey =
                level(std::floor(at)) * (1 - share) + level(std::floor(at) + 1) * share;
            frame[row * stand_in_width + column] =
                static_cast<char>(std::lround(16 + grey * 219 / 255));
            frame[luma_bytes + row / 2 * stand_in_width + column / 2 * 2 + column % 2] =
                static_cast<char>(128);
        }
    }
    return frame;
}

std::string column_box_blur(int rows)
{
    std::string ones = "1";
    for (int row = 1; row < rows; ++row) {
        ones += " 1";
    }
    std::string filter = "convolution=";
    for (const char *plane : {"0", "1", "2"}) {
        filter += std::string(plane) + "m='" + ones + "':" + plane + "rdiv=1/" +
                  std::to_string(rows) + ":" + plane + "mode=column:";
    }
    filter.pop_back();
    return filter + ",scale=out_color_matrix=bt601:out_range=tv";
}

// The frame with its chroma plane overwritten by the first half of its luma.
std::string with_luma_as_chroma(std::string frame)
{
    if (frame.size() == frame_bytes) {
        frame.replace(luma_bytes, frame_bytes - luma_bytes, frame, 0, frame_bytes - luma_bytes);
    }
    return frame;
}

// A 4:2:2 frame (yuv422p: the Cb plane, then the Cr, each half as wide as
// the luma and as tall) as NV16 lays it out, its chroma in pairs at the
// luma's height, cut to NV12's size.
std::string as_nv16_cut(const std::string &planar)
{
    if (planar.size() != luma_bytes * 2) {
        return "";
    }
    std::string frame = planar.substr(0, frame_bytes);
    const std::size_t plane = luma_bytes / 2;
    for (std::size_t at = luma_bytes; at < frame_bytes; at += 2) {
        const std::size_t sample = (at - luma_bytes) / 2;
        frame[at] = planar[luma_bytes + sample];
        frame[at + 1] = planar[luma_bytes + plane + sample];
    }
    return frame;
}

// A sensor's noise: Gaussian, of its own sigma in luma and in chroma.
std::string with_gaussian_noise(std::string frame, double luma_sigma, double chroma_sigma,
                                unsigned seed)
{
    std::mt19937 generator(seed);
    const std::size_t luma = std::min(frame.size(), luma_bytes);
    add_gaussian_noise(frame, 0, luma, luma_sigma, generator);
    add_gaussian_noise(frame, luma, frame.size(), chroma_sigma, generator);
    return frame;
}

// The frame's colour turned to a dark green of Cb and Cr alike, levels
// under neutral: each pair's Cb and Cr both their mean less levels.
std::string with_alike_chroma(std::string frame, int levels)
{
    for (std::size_t at = luma_bytes; at + 1 < frame.size(); at += 2) {
        const int mean =
            (static_cast<unsigned char>(frame[at]) + static_cast<unsigned char>(frame[at + 1])) / 2;
        frame[at] = static_cast<char>(std::clamp(mean - levels, 0, 255));
        frame[at + 1] = frame[at];
    }
    return frame;
}

// A smaller frame at the start of the buffer, the rest zero or what an
// earlier full frame left there.
std::string at_buffer_start(const std::string &smaller, const std::string &rest)
{
    if (smaller.size() >= frame_bytes) {
        return "";
    }
    const std::string earlier = rest.empty() ? std::string(frame_bytes, '\0') : rest;
    return smaller + earlier.substr(smaller.size());
}

std::string as_it_is(const std::string &frame)
{
    return frame;
}

// The photograph (under mate-backgrounds) scaled and cropped to 1920x1080
// NV12, in limited range, with no noise; "" where ffmpeg failed.
std::string photograph_clean(const std::string &dir, const std::string &file)
{
    const std::string out = dir + "/photograph.yuv";
    const program_result result =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-nostdin", "-i", mate_backgrounds + "/" + file, "-vf",
                    "scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080",
                    "-frames:v", "1", "-pix_fmt", "nv12", "-f", "rawvideo", "-y", out});
    return result.shell_status == 0 ? read_file(out) : "";
}

// A sensor's Gaussian noise of sigma in both planes, each plane's from its
// own seed; the luma of odd rows, which an interlaced sensor reads as its
// second field, odd_rows_brighter levels brighter.
std::string with_plane_noise(std::string frame, unsigned seed, double sigma,
                             double odd_rows_brighter)
{
    std::mt19937 luma_random(seed);
    std::mt19937 chroma_random(seed + 100);
    const std::size_t luma = frame.size() / 3 * 2;
    add_gaussian_noise(frame, 0, luma, sigma, luma_random, odd_rows_brighter);
    add_gaussian_noise(frame, luma, frame.size(), sigma, chroma_random);
    return frame;
}

// Luma contrast times gain about the luma's mean: a plainer picture.
std::string with_contrast(std::string frame, double gain)
{
    double sum = 0;
    for (std::size_t at = 0; at < luma_size; ++at) {
        sum += static_cast<unsigned char>(frame[at]);
    }
    const double mean = sum / static_cast<double>(luma_size);
    for (std::size_t at = 0; at < luma_size; ++at) {
        frame[at] = static_cast<char>(
            clamped(mean + (static_cast<unsigned char>(frame[at]) - mean) * gain));
    }
    return frame;
}

// The bottom half of each plane its top half again, mixed with share of
// its own picture: from 0, the picture twice, to 1, the picture itself.
std::string halves_mixed(std::string frame, double share)
{
    const auto mix = [&](std::size_t plane, std::size_t bytes) {
        for (std::size_t at = plane + bytes / 2; at < plane + bytes; ++at) {
            const double top = static_cast<unsigned char>(frame[at - bytes / 2]);
            frame[at] = static_cast<char>(
                clamped(top + (static_cast<unsigned char>(frame[at]) - top) * share));
        }
    };
    mix(0, luma_size);
    mix(luma_size, luma_size / 2);
    return frame;
}

// The frame's first rows (and their chroma rows) alone: a frame that many
// rows high.
std::string top_rows(const std::string &frame, std::size_t rows)
{
    return frame.substr(0, rows * width) + frame.substr(luma_size, rows / 2 * width);
}

// The luma pushed gain times as bright from black, clipped at clip (a
// sensor's saturation, 235 where the image processor keeps limited range).
std::string pushed(std::string frame, double gain, double black, double clip)
{
    for (std::size_t at = 0; at < luma_size; ++at) {
        const double value = black + (static_cast<unsigned char>(frame[at]) - black) * gain;
        frame[at] = static_cast<char>(clamped(std::min(value, clip)));
    }
    return frame;
}

// The rows of each plane (or of the luma alone) as two fields, one after
// the other: the even rows in the top half, then the odd rows.
std::string as_fields(const std::string &frame, bool chroma)
{
    const std::size_t rows_high = frame.size() / width / 3 * 2;
    std::string fields = frame;
    const auto lay_out = [&](std::size_t plane, std::size_t rows) {
        for (std::size_t row = 0; row < rows; ++row) {
            const std::size_t from = row < rows / 2 ? 2 * row : 2 * (row - rows / 2) + 1;
            fields.replace(plane + row * width, width, frame, plane + from * width, width);
        }
    };
    lay_out(0, rows_high);
    if (chroma) {
        lay_out(rows_high * width, rows_high / 2);
    }
    return fields;
}

// The top half of each plane written again as its bottom half, byte for
// byte: a piece of the buffer repeated.
std::string halves_repeated(std::string frame)
{
    frame.replace(luma_size / 2, luma_size / 2, frame, 0, luma_size / 2);
    frame.replace(luma_size + luma_size / 4, luma_size / 4, frame, luma_size, luma_size / 4);
    return frame;
}

// From luma row row on (and with chroma, their chroma rows) the other
// picture.
std::string torn_into(std::string frame, const std::string &other, std::size_t row, bool chroma)
{
    frame.replace(row * width, luma_size - row * width, other, row * width,
                  luma_size - row * width);
    if (chroma) {
        const std::size_t at = luma_size + row / 2 * width;
        frame.replace(at, frame_size - at, other, at, frame_size - at);
    }
    return frame;
}

// The frame through ffmpeg's MJPEG at -q:v quality and decoded back, as a
// camera that sends JPEG gives it, in limited range; "" where that failed.
std::string mjpeg_round_trip(const std::string &dir, const std::string &frame, int quality)
{
    write_file(dir + "/raw.yuv", frame);
    const program_result encoded =
        run_native(dir, ffmpeg_path, {"-v",         "error",        "-nostdin",
                                      "-f",         "rawvideo",     "-pix_fmt",
                                      "nv12",       "-color_range", "tv",
                                      "-s",         "1920x1080",    "-i",
                                      "raw.yuv",    "-c:v",         "mjpeg",
                                      "-strict",    "-1",           "-pix_fmt",
                                      "yuv420p",    "-q:v",         std::to_string(quality),
                                      "-f",         "mjpeg",        "-y",
                                      "frame.mjpeg"});
    const program_result decoded =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-nostdin", "-f", "mjpeg", "-i", "frame.mjpeg", "-vf",
                    "scale=in_range=tv:out_range=tv", "-pix_fmt", "nv12", "-f", "rawvideo", "-y",
                    "decoded.yuv"});
    return encoded.shell_status == 0 && decoded.shell_status == 0 ? read_file(dir + "/decoded.yuv")
                                                                  : "";
}

// A photograph made by tests/make_photographs.sh.
std::string made_photograph(const std::string &name)
{
    return read_file(std::string(photographs_dir) + "/" + name);
}

// The chroma plane written with its rows stride bytes apart, the luma as it
// was; the rest of the buffer 0.
std::string with_chroma_stride(const std::string &frame, std::size_t stride)
{
    std::string written = frame.substr(0, luma_size) + std::string(frame_size - luma_size, '\0');
    for (std::size_t row = 0; row < height / 2 && luma_size + row * stride < frame_size; ++row) {
        const std::size_t to = luma_size + row * stride;
        const std::size_t length = std::min(width, frame_size - to);
        written.replace(to, length, frame, luma_size + row * width, length);
    }
    return written;
}

// The luma plane moved down by rows (rows of padding before it, of one byte
// or, for a negative byte, of garbage), the chroma where it was.
std::string signs(std::size_t chroma_rows_high)
{
    constexpr std::size_t period = 48;
    struct colour {
        int y;
        int u;
        int v;
    };
    const colour grey = {120, 128, 128};
    const colour white = {200, 128, 128};
    const colour red = {80, 100, 200};
    const colour yellow = {180, 40, 150};
    const auto colour_at = [&](std::size_t row, std::size_t column) {
        // Lines of 44 to 60 rows.
        std::size_t in_line = row;
        for (std::size_t line = 0; in_line >= period + line * 7 % 5 * 4 - 4; ++line) {
            in_line -= period + line * 7 % 5 * 4 - 4;
        }
        if (column < 160 || column >= 1760) {
            return grey;
        }
        if (in_line < 4) {
            return yellow;
        }
        // Letters of a few widths and heights, as a font's are.
        const std::size_t letter = (column - 160) / 40;
        const std::size_t stroke = 6 + letter * 7 % 5 * 3;
        const std::size_t top = 18 + letter * 3 % 4;
        const std::size_t bottom = 38 + letter * 5 % 4;
        const bool lettered = in_line >= top && in_line < bottom && (column - 160) % 40 < stroke;
        return lettered ? red : white;
    };
    // Each sample the mean of the picture over 3 rows, as a lens blurs it.
    const auto blurred = [&](std::size_t row, std::size_t column) {
        colour sum = {0, 0, 0};
        for (std::size_t near = row; near < row + 3; ++near) {
            const colour at_row = colour_at(near + period - 1, column);
            sum = {sum.y + at_row.y, sum.u + at_row.u, sum.v + at_row.v};
        }
        return colour{sum.y / 3, sum.u / 3, sum.v / 3};
    };
    std::string frame(frame_bytes, '\0');
    unsigned state = 99;
    const auto noise = [&state]() {
        state = state * 1103515245U + 12345U;
        return static_cast<int>(state >> 29U) - 3;
    };
    for (std::size_t row = 0; row < stand_in_height; ++row) {
        for (std::size_t column = 0; column < stand_in_width; ++column) {
            frame[row * stand_in_width + column] =
                static_cast<char>(std::clamp(blurred(row, column).y + noise(), 16, 235));
        }
    }
    for (std::size_t row = 0; row < stand_in_height / 2; ++row) {
        for (std::size_t column = 0; column < stand_in_width; column += 2) {
            const colour site = blurred(2 * (row + chroma_rows_high), column);
            const std::size_t at = luma_bytes + row * stand_in_width + column;
            frame[at] = static_cast<char>(site.u + noise() / 2);
            frame[at + 1] = static_cast<char>(site.v + noise() / 2);
        }
    }
    return frame;
}

std::string screen_of_stripes(double degrees)
{
    std::string frame(frame_bytes, '\0');
    const double slope = std::tan(degrees * M_PI / 180);
    unsigned state = 5;
    for (std::size_t row = 0; row < stand_in_height; ++row) {
        for (std::size_t column = 0; column < stand_in_width; ++column) {
            state = state * 1103515245U + 12345U;
            const double x = static_cast<double>(column);
            const double y = static_cast<double>(row);
            double value = 110 + 40 * std::sin(x / 400) * std::cos(y / 300) +
                           static_cast<double>(state >> 29U) - 3.5;
            if (column >= stand_in_width / 4 && column < stand_in_width * 3 / 4 &&
                row >= stand_in_height / 4 && row < stand_in_height * 3 / 4) {
                double sum = 0;
                for (int across_step = 0; across_step < 4; ++across_step) {
                    for (int down_step = 0; down_step < 4; ++down_step) {
                        const double across = x + across_step / 4.0;
                        const double down = y + down_step / 4.0 - across * slope;
                        sum += std::fmod(std::floor(down / 2) + 1000, 2) != 0 ? 230 : 25;
                    }
                }
                value = sum / 16;
            }
            frame[row * stand_in_width + column] = static_cast<char>(std::lround(value));
        }
    }
    for (std::size_t index = luma_bytes; index < frame_bytes; index += 2) {
        const std::size_t row = (index - luma_bytes) / stand_in_width;
        frame[index] = static_cast<char>(120 + row % 64 / 8);
        frame[index + 1] = static_cast<char>(136);
    }
    return frame;
}

std::string wall_with_patterns(std::size_t changes, std::size_t rows)
{
    std::string frame(frame_bytes, '\0');
    for (std::size_t at = 0; at < luma_bytes; ++at) {
        frame[at] = static_cast<char>(90 + at % stand_in_width * 60 / stand_in_width);
    }
    for (std::size_t at = luma_bytes; at < frame_bytes; at += 2) {
        frame[at] = static_cast<char>(110);
        frame[at + 1] = static_cast<char>(150);
    }
    constexpr std::size_t first_row = 500;
    unsigned state = 1;
    for (std::size_t pattern = 0; pattern <= changes; ++pattern) {
        for (std::size_t column = stand_in_width / 4; column < stand_in_width * 3 / 4;
             column += 8) {
            state = state * 1103515245U + 12345U;
            const auto level = static_cast<char>(60 + (state >> 24U) % 140);
            for (std::size_t row = first_row + pattern * rows;
                 row < first_row + (pattern + 1) * rows; ++row) {
                std::fill_n(frame.begin() + static_cast<long>(row * stand_in_width + column), 8,
                            level);
            }
        }
    }
    return with_integer_noise(frame, 21);
}

std::string with_luma_moved_down(const std::string &frame, std::size_t rows, int byte)
{
    std::string padding(rows * width, static_cast<char>(byte));
    unsigned state = 7U;
    for (char &at : padding) {
        state = state * 1103515245U + 12345U;
        at = byte < 0 ? static_cast<char>(state >> 24U) : at;
    }
    return padding + frame.substr(0, luma_size - rows * width) + frame.substr(luma_size);
}

// The frame a library saves when it pads the luma plane to rows and lays the
// chroma after the padding, cut at the packed size: padding of byte, or for
// a negative byte garbage from seed.
std::string with_luma_padded_to(const std::string &frame, std::size_t rows, int byte, unsigned seed)
{
    std::string padding((rows - height) * width, static_cast<char>(byte));
    unsigned state = seed;
    for (char &at : padding) {
        state = state * 1103515245U + 12345U;
        at = byte < 0 ? static_cast<char>(state >> 24U) : at;
    }
    return (frame.substr(0, luma_size) + padding + frame.substr(luma_size)).substr(0, frame_size);
}
// The frame through a JPEG of libjpeg's quality (1 to 100) and back, as a
// camera's MJPEG at a low bit rate gives it: each plane's 8x8 blocks (the
// chroma's of 4:2:0, Cb and Cr apart) through the DCT, rounded to the
// standard tables scaled as libjpeg scales them.
std::string jpeg_round_trip(std::string frame, int quality)
{
    static const std::vector<int> luma_table = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const std::vector<int> chroma_table = {
        17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
        99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<double> basis(64);
    for (std::size_t frequency = 0; frequency < 8; ++frequency) {
        for (std::size_t at = 0; at < 8; ++at) {
            basis[frequency * 8 + at] =
                (frequency == 0 ? std::sqrt(0.125) : 0.5) *
                std::cos(static_cast<double>((2 * at + 1) * frequency) * M_PI / 16);
        }
    }
    const auto code_plane = [&](std::size_t start, std::size_t columns, std::size_t rows,
                                std::size_t step, const std::vector<int> &table) {
        std::vector<double> step_of(64);
        for (std::size_t index = 0; index < 64; ++index) {
            step_of[index] = std::clamp((table[index] * scale + 50) / 100, 1, 255);
        }
        std::vector<double> half(64);
        std::vector<double> coefficients(64);
        for (std::size_t top = 0; top + 8 <= rows; top += 8) {
            for (std::size_t left = 0; left + 8 <= columns; left += 8) {
                const auto at = [&](std::size_t y, std::size_t x) -> char & {
                    return frame[start + (top + y) * width + (left + x) * step];
                };
                // The DCT a dimension at a time: rows, then columns.
                for (std::size_t y = 0; y < 8; ++y) {
                    for (std::size_t u = 0; u < 8; ++u) {
                        double sum = 0;
                        for (std::size_t x = 0; x < 8; ++x) {
                            sum +=
                                basis[u * 8 + x] * (static_cast<unsigned char>(at(y, x)) - 128.0);
                        }
                        half[y * 8 + u] = sum;
                    }
                }
                for (std::size_t v = 0; v < 8; ++v) {
                    for (std::size_t u = 0; u < 8; ++u) {
                        double sum = 0;
                        for (std::size_t y = 0; y < 8; ++y) {
                            sum += basis[v * 8 + y] * half[y * 8 + u];
                        }
                        const double quantum = step_of[v * 8 + u];
                        coefficients[v * 8 + u] = std::round(sum / quantum) * quantum;
                    }
                }
                for (std::size_t y = 0; y < 8; ++y) {
                    for (std::size_t u = 0; u < 8; ++u) {
                        double sum = 0;
                        for (std::size_t v = 0; v < 8; ++v) {
                            sum += basis[v * 8 + y] * coefficients[v * 8 + u];
                        }
                        half[y * 8 + u] = sum;
                    }
                }
                for (std::size_t y = 0; y < 8; ++y) {
                    for (std::size_t x = 0; x < 8; ++x) {
                        double sum = 128;
                        for (std::size_t u = 0; u < 8; ++u) {
                            sum += basis[u * 8 + x] * half[y * 8 + u];
                        }
                        at(y, x) = static_cast<char>(std::lround(std::clamp(sum, 0.0, 255.0)));
                    }
                }
            }
        }
    };
    code_plane(0, width, height, 1, luma_table);
    code_plane(luma_size, width / 2, height / 2, 2, chroma_table);
    code_plane(luma_size + 1, width / 2, height / 2, 2, chroma_table);
    return frame;
}

// A sensor's noise, independent for each reading: sigma in luma, half
// that in chroma.
std::string with_half_chroma_noise(std::string frame, double sigma, unsigned seed)
{
    std::mt19937 generator(seed);
    const std::size_t luma = std::min(frame.size(), luma_bytes);
    add_gaussian_noise(frame, 0, luma, sigma, generator);
    add_gaussian_noise(frame, luma, frame.size(), sigma / 2, generator);
    return frame;
}

// The moon: a disc of a photograph's luma, dimmed, on black, its centre
// shift pixels right of the middle; no colour.
std::string moon(const std::string &photo, std::size_t shift)
{
    std::string frame(frame_size, static_cast<char>(128));
    std::fill_n(frame.begin(), luma_size, static_cast<char>(16));
    const long radius = 80;
    const long centre_x = static_cast<long>(width / 2 + shift);
    const long centre_y = static_cast<long>(height / 2);
    for (long y = -radius; y <= radius; ++y) {
        for (long x = -radius; x <= radius; ++x) {
            if (x * x + y * y > radius * radius) {
                continue;
            }
            // The texture moves with the disc.
            const auto texture = static_cast<unsigned char>(
                photo[static_cast<std::size_t>(centre_y + y) * width + width / 2 + x]);
            frame[static_cast<std::size_t>(centre_y + y) * width + centre_x + x] =
                static_cast<char>(30 + texture / 2);
        }
    }
    return frame;
}

double psnr(const std::string &a, const std::string &b)
{
    double squared = 0;
    for (std::size_t index = 0; index < a.size(); ++index) {
        const double difference =
            static_cast<unsigned char>(a[index]) - static_cast<unsigned char>(b[index]);
        squared += difference * difference;
    }
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squared);
}

std::string dune()
{
    return made_photograph("Dune_limited_clean.yuv");
}

// A clean photograph in limited range made by tests/make_photographs.sh.
std::string made_clean_photograph(const std::string &name)
{
    return made_photograph(name + "_limited_clean.yuv");
}

std::string seen(const std::string &photo, const view &how)
{
    std::string frame(frame_size, '\0');
    const double gain = std::exp2(how.stops / 2.2);
    std::mt19937 random(how.seed);
    std::normal_distribution<double> noise(0, how.sigma > 0 ? how.sigma : 1);
    const auto noisy = [&](double value) {
        return clamped(value + (how.sigma > 0 ? noise(random) : 0));
    };
    const auto from = [&](std::size_t row, std::size_t column, std::size_t rows,
                          std::size_t columns) {
        const std::size_t along = how.mirrored ? columns - 1 - column : column;
        const std::size_t shifted = along + how.shift < columns ? along + how.shift : columns - 1;
        const auto seen_columns =
            static_cast<std::size_t>(how.width_share * static_cast<double>(columns));
        const std::size_t cut =
            (how.from_right ? columns - seen_columns : 0) + shifted * seen_columns / columns;
        return (how.upside_down ? rows - 1 - row : row) * width + cut;
    };
    for (std::size_t row = 0; row < height; ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            const double luma = static_cast<unsigned char>(photo[from(row, column, height, width)]);
            frame[row * width + column] = static_cast<char>(noisy(16 + (luma - 16) * gain));
        }
    }
    for (std::size_t row = 0; row < height / 2; ++row) {
        for (std::size_t pair = 0; pair < width / 2; ++pair) {
            const std::size_t from_pair = from(row, pair, height / 2, width / 2);
            const std::size_t at = luma_size + from_pair / width * width + 2 * (from_pair % width);
            double u = static_cast<unsigned char>(photo[at]);
            double v = static_cast<unsigned char>(photo[at + 1]);
            if (how.swapped) {
                const double share = how.swapped_share;
                std::tie(u, v) =
                    std::pair((1 - share) * u + share * v, (1 - share) * v + share * u);
            }
            const std::size_t to = luma_size + row * width + 2 * pair;
            const double colour = gain * how.saturation;
            frame[to] = static_cast<char>(noisy(128 + (u - 128) * colour + how.cast_cb));
            frame[to + 1] = static_cast<char>(noisy(128 + (v - 128) * colour + how.cast_cr));
        }
    }
    return frame;
}

// The chroma made grey, 128 throughout, as a monochrome sensor's.
std::string made_grey(std::string frame)
{
    std::fill(frame.begin() + luma_size, frame.end(), static_cast<char>(128));
    return frame;
}

// The chroma as two planes, U then V, as I420 lays it out.
std::string made_planar(std::string frame)
{
    const std::string chroma = frame.substr(luma_size);
    const std::size_t pairs = chroma.size() / 2;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        frame[luma_size + pair] = chroma[2 * pair];
        frame[luma_size + pairs + pair] = chroma[2 * pair + 1];
    }
    return frame;
}

// The picture seen 120 pixels further along its rows, the last columns
// repeated: in luma and in the chroma pairs over it.
std::string seen_120_pixels_along(std::string frame)
{
    constexpr std::size_t along = 120;
    for (std::size_t row = 0; row < height * 3 / 2; ++row) {
        std::string line = frame.substr(row * width, width);
        const std::size_t step = row < height ? 1 : 2;
        for (std::size_t column = 0; column < width; ++column) {
            const std::size_t from =
                column + along < width ? column + along : width - step + column % step;
            frame[row * width + column] = line[from];
        }
    }
    return frame;
}

std::string mixed(const std::string &first, const std::string &second, double first_share)
{
    std::string mix = second;
    for (std::size_t at = 0; at < mix.size(); ++at) {
        mix[at] =
            static_cast<char>(clamped(first_share * static_cast<unsigned char>(first[at]) +
                                      (1 - first_share) * static_cast<unsigned char>(second[at])));
    }
    return mix;
}

std::string photograph_path(const std::string &file)
{
    return std::string(photographs_dir) + "/" + file;
}
// Luma rows from first on left 0, and the chroma rows that cover them.
std::string with_rows_zeroed_from(std::string frame, std::size_t first)
{
    frame.replace(first * width, luma_bytes - first * width, luma_bytes - first * width, '\0');
    const std::size_t chroma_at = luma_bytes + first / 2 * width;
    frame.replace(chroma_at, frame_bytes - chroma_at, frame_bytes - chroma_at, '\0');
    return frame;
}
