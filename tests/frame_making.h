// What the checker's tests judge, made in one place: photographs (Debian's
// mate-backgrounds through ffmpeg or libjpeg's cjpeg, and the set that
// tests/make_photographs.sh makes), a sensor's noise, and the faults made
// from a frame. A test looks that what it makes a frame from is here
// (missing_for in checker_runs.h) before it calls any of these; each that
// runs a tool gives "" where the tool failed.
#ifndef TESTS_FRAME_MAKING_H
#define TESTS_FRAME_MAKING_H

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checker_runs.h"
#include "stand_in.h"

inline constexpr std::size_t luma_bytes = std::size_t{stand_in_width} * stand_in_height;

// ---- Noise: a sensor's, each helper from its own generator and seed, so
// that every case keeps the stream it was measured with.

// A sample rounded and held to 0-255.
unsigned char clamped(double value);

// Gaussian noise of sigma added to bytes first to last (not included), a
// draw a byte in their order from generator, each sum rounded and held to
// 0-255; luma rows of an odd number (of 1920 bytes) odd_rows_brighter more.
// A range of an even length leaves no draw half used, so that ranges noised
// one after another from one generator give the stream one pass would.
void add_gaussian_noise(std::string &frame, std::size_t first, std::size_t last, double sigma,
                        std::mt19937 &generator, double odd_rows_brighter = 0);

// The chroma this many hundredths as far from grey.
template <int percent> std::string desaturated(std::string frame)
{
    for (std::size_t at = luma_bytes; at < frame_bytes; ++at) {
        const double level = static_cast<unsigned char>(frame[at]);
        frame[at] = static_cast<char>(clamped(128 + (level - 128) * percent / 100));
    }
    return frame;
}

// Gaussian noise of sigma on every byte, as a sensor gives it, from seed.
std::string with_noise(std::string frame, double sigma, unsigned seed);

// A plain wall lit from one side, luma from 90 at the left to 150 at the
// right, with a sensor's noise (sigma 3); tinted chroma.
std::string noisy_wall();

// Noise of integers from -6 to 6 (sigma 2.2: four 2-bit draws of a linear
// congruential generator from seed, less their mean) on every byte: a
// sensor's noise without the floating point that an emulator takes long
// over.
std::string with_integer_noise(std::string frame, unsigned seed);

// The wall lit from one side as noisy_wall's, under with_integer_noise,
// with each 120-pixel block of each luma row, as the checker's row pass
// sums it, summing exactly to the clean wall's plus raised(row, block):
// steps between rows exactly as given, with a sensor's noise.
std::string wall_of_block_sums(long (*raised)(std::size_t row, std::size_t block));

// A plain wall in place of the photograph, luma 110 under a tint, but for
// a patch of 150 two cells of the pair's small picture wide (128 pixels)
// and one high (16 rows), its left cell in the cell column given: with the
// cells around it 8 cells of detail, or 7 where the patch lies against the
// first column of cells, which no shift compares.
template <std::size_t column> std::string wall_with_a_patch(std::string frame)
{
    std::fill(frame.begin(), frame.begin() + luma_bytes, static_cast<char>(110));
    for (std::size_t at = luma_bytes; at < frame_bytes; at += 2) {
        frame[at] = static_cast<char>(120);
        frame[at + 1] = static_cast<char>(140);
    }
    constexpr std::size_t cell_width = 64;
    constexpr std::size_t cell_rows = 16;
    for (std::size_t row = 30 * cell_rows; row < 31 * cell_rows; ++row) {
        std::fill_n(frame.begin() + static_cast<long>(row * stand_in_width + column * cell_width),
                    2 * cell_width, static_cast<char>(150));
    }
    return frame;
}

// The wall with its noise in its first noisy rows alone.
std::string wall_noisy_above(std::size_t noisy);

// Gaussian noise of sigma 10 from seed in count luma rows, one in each
// 8-row block from the top, away from the rows that the blocks begin and
// end with.
std::string with_noisy_rows(std::string frame, std::size_t count, unsigned seed);

// A sensor's noise: Gaussian, of its own sigma in luma and in chroma.
std::string with_gaussian_noise(std::string frame, double luma_sigma, double chroma_sigma,
                                unsigned seed);

// A sensor's Gaussian noise of sigma in both planes, each plane's from its
// own seed; the luma of odd rows, which an interlaced sensor reads as its
// second field, odd_rows_brighter levels brighter.
std::string with_plane_noise(std::string frame, unsigned seed, double sigma = 3,
                             double odd_rows_brighter = 0);

// A sensor's noise, independent for each reading: sigma in luma, half
// that in chroma.
std::string with_half_chroma_noise(std::string frame, double sigma, unsigned seed);

// ---- Photographs: mate-backgrounds through ffmpeg (or cjpeg), and the
// frames of tests/make_photographs.sh's set.

// Bytes of another layout at NV12's size, and a smaller frame at the start
// of the buffer, made from Debian's mate-backgrounds photographs: a real
// scene's colours, texture and noise, which ffmpeg's test sources lack.
const std::string photograph_dir = mate_backgrounds + "/nature";
const std::string sensor_noise = ",noise=c0s=10:c1s=5:c2s=5:allf=t:all_seed=7";
const std::string rgb_noise = ",noise=alls=10:allf=t:all_seed=7";
const std::string full_range = ",scale=out_range=full";

// Debian's mate-backgrounds photographs (tests/make_photographs.sh), one at
// a time: scaled and cropped to 1920x1080 by ffmpeg, the filters given
// applied, then a sensor's noise of sigma 5.5 (half that in chroma) unless
// clean. "" where ffmpeg failed.
const std::string nature_photographs = mate_backgrounds + "/nature";

// One of the desktop's photographs as an NV12 frame of 1920x1080, scaled to
// cover it and cropped, through an ffmpeg filter after that (a sensor's
// noise, say); "" when ffmpeg failed.
std::string photo_frame(const std::string &dir, const std::string &photo,
                        const std::string &filter = "");

// A photograph in grey, tinted with one Cb and Cr throughout, with luma rows
// 500-599 left 0.
std::string tinted_with_a_black_band(const std::string &dir, char u, char v);

std::string photograph_frame(const std::string &dir, const std::string &name,
                             const std::string &filters = "", bool noise = true);

// Elephants (white paint splatter) in full range, its light doubled and
// clipped in RGB as a saturated sensor clips, then the noise: highlights
// clipped to 255 in dots. "" where ffmpeg failed.
std::string overexposed_elephants(const std::string &dir);

// Lines of text, 24 pixels high and as far apart, in white across the left of
// the picture.
std::string text_lines();

// A photograph compressed as a camera's MJPEG at ffmpeg's lowest quality
// (31: its 8x8 blocks flat, rows repeated within them), then decoded.
std::string jpeg_photograph(const std::string &dir, const std::string &name);

// A photograph (a path under mate-backgrounds) in range tv or pc,
// compressed by libjpeg's cjpeg at quality, decoded by ffmpeg; "" where one
// of them failed.
std::string libjpeg_photograph(const std::string &dir, const std::string &photograph,
                               const std::string &range, int quality);

// The photograph scaled and cropped to size by ffmpeg, in pixel_format,
// through the filters after.
std::string photograph_as(const std::string &dir, const std::string &photograph,
                          const std::string &size, const std::string &pixel_format,
                          const std::string &after);

// The photograph (under mate-backgrounds) scaled and cropped to 1920x1080
// NV12, in limited range, with no noise; "" where ffmpeg failed.
std::string photograph_clean(const std::string &dir, const std::string &file);

// The frame through ffmpeg's MJPEG at -q:v quality and decoded back, as a
// camera that sends JPEG gives it, in limited range; "" where that failed.
std::string mjpeg_round_trip(const std::string &dir, const std::string &frame, int quality);

// A photograph made by tests/make_photographs.sh.
std::string made_photograph(const std::string &name);

// The frame through a JPEG of libjpeg's quality (1 to 100) and back, as a
// camera's MJPEG at a low bit rate gives it: each plane's 8x8 blocks (the
// chroma's of 4:2:0, Cb and Cr apart) through the DCT, rounded to the
// standard tables scaled as libjpeg scales them.
std::string jpeg_round_trip(std::string frame, int quality);

std::string dune();

// A clean photograph in limited range made by tests/make_photographs.sh.
std::string made_clean_photograph(const std::string &name);

std::string photograph_path(const std::string &file);

// ---- Pictures drawn here, and faults made from a frame.

// Each luma sample mapped through f.
template <typename function> std::string with_luma(const std::string &frame, function f)
{
    std::string mapped = frame;
    for (std::size_t index = 0; index < luma_bytes; ++index) {
        mapped[index] = static_cast<char>(f(static_cast<unsigned char>(frame[index])));
    }
    return mapped;
}

// Luma rows 500-579 (and with chroma, their chroma rows) filled by fill.
constexpr std::size_t band_start = std::size_t{500} * stand_in_width;
constexpr std::size_t band_end = std::size_t{580} * stand_in_width;

template <typename filling> std::string band_of(std::string frame, bool chroma, filling fill)
{
    for (std::size_t at = band_start; at < band_end; ++at) {
        frame[at] = fill(at);
    }
    for (std::size_t at = luma_bytes + band_start / 2; chroma && at < luma_bytes + band_end / 2;
         ++at) {
        frame[at] = fill(at);
    }
    return frame;
}

// Specks of value, each width pixels wide, 25 to a row 64 pixels apart
// from column 200, their rows 40 apart from first_row on. Where beside is
// set, the pixels left of, right of and above each are beside, and the
// pixels beyond those beyond and (above) beyond_above.
struct speck_look {
    int beside = -1;
    int beyond = -1;
    int beyond_above = -1;
};

// How the second frame is made from the photograph: seen shift pixels
// further along the rows (the last columns repeated), stops darker or
// brighter (as light through a transfer of a power of 2.2), with a cast of
// Cb and Cr levels, U and V swapped, turned, and with a sensor's noise.
struct view {
    std::size_t shift{};
    double stops{};
    double cast_cb{};
    double cast_cr{};
    bool swapped{};
    bool upside_down{};
    bool mirrored{};
    double sigma{};
    unsigned seed{};
    double swapped_share = 1; // of each of U and V that is the other, where swapped
    double saturation = 1;    // of the chroma, against the photograph's
    // The share of the photograph's width seen, scaled to the frame: its
    // left, or (from_right) its right, as two cameras side by side see it.
    double width_share = 1;
    bool from_right = false;
};

// Diagonal stripes: each row is the row above moved by step pixels.
std::string diagonal_stripes(int step, int period);

// The same frame written with its rows stride bytes apart into a buffer of
// the packed frame's size, as a library that pads its rows would.
std::string with_stride(const std::string &frame, std::size_t stride);

// Luma rows first to last (inclusive) left 0 and, with chroma, the chroma
// rows that cover them.
// Luma rows 0-63 of 0 over neutral chroma, the 8 rows below them the
// picture's luma divided by darkening (1 for none), none of them 0.
std::string black_rows_over(std::string frame, int darkening);

// Luma rows first to last at 0x80, and with chroma their chroma rows too.
std::string with_grey_rows(std::string frame, std::size_t first, std::size_t last, bool chroma);

std::string with_rows_zeroed(std::string frame, std::size_t first, std::size_t last, bool luma,
                             bool chroma);

// The chroma pairs laid out as I420 lays them: every Cb, then every Cr.
std::string as_i420(const std::string &frame);

std::string with_chroma(const std::string &good, char u, char v);

// A buffer of zeros but count bytes at the start, two thirds of them the
// luma plane's and a third the chroma plane's: a library that began to
// fill it and stopped.
std::string zero_but(std::size_t count);

// Only the last 8 of 1640 columns carry the picture, the rest black at 0;
// re-laid with stride 3280, every other row of the buffer padding of 0.
std::string edge_column_at_twice_the_width();

// Luma rows from row on (and with chroma, their chroma rows) taken from
// another frame.
std::string rows_from(std::string frame, const std::string &other, std::size_t row, bool chroma);

// Luma rows first to last the other picture's, each byte `off` levels
// brighter: 0 for its own bytes.
std::string luma_rows_from(std::string frame, const std::string &other, std::size_t first,
                           std::size_t last, int off);

// The same scene moved 40 pixels along the rows from row on.
std::string moved_from(const std::string &frame, std::size_t row, bool chroma);

char random_byte(std::size_t);

// Each row written twice: a picture of half the rows, stretched.
std::string rows_doubled(std::string frame, bool chroma);

// 75% colour bars in BT.601 limited range, fading to grey from the top row
// to the bottom one, as a sensor's fade-to-grey pattern draws them.
std::string bars_fading_to_grey();

// Walking ones: each luma sample a power of two, the one bit moving by a
// column a pixel (and with shift, by one more each row), over a tint.
std::string walking_ones(std::size_t shift);

// Pixels of a noisy photograph set to value: columns, rows, a block, and
// specks spread by a generator from seed.
std::string with_dead_column(std::string frame, std::size_t column, char value);

std::string with_dead_row(std::string frame, std::size_t row, char value);

std::string with_dead_block(std::string frame, std::size_t x, std::size_t y, std::size_t side);

std::string with_dead_specks(std::string frame, std::size_t count, unsigned seed);

// Luma pixels of a rectangle set to value.
std::string with_flat_block(std::string frame, std::size_t x, std::size_t y, std::size_t width,
                            std::size_t height, int value);

// Blocks of 48 pixels square, each of its own value, 300 pixels apart
// along row 100.
std::string with_flat_blocks(std::string frame, const std::vector<int> &values);

// The column brighter by levels in every row, its noise kept (a column's
// readout offset).
std::string with_column_raised(std::string frame, std::size_t column, int levels);

// A monochrome sensor's frame at width x height: a ramp under noise, chroma
// 128 throughout.
std::string monochrome_frame(std::size_t width, std::size_t height);

// The luma's first rows a sensor's dark rows, at 20, over the lit scene.
std::string dark_first_rows(std::string frame, std::size_t rows);

// A calibration rig's chessboard at 640x480, turned so that no edge lies
// along a row, its squares 40 pixels and at 50 and 200, under dark first
// rows.
std::string turned_chessboard(std::size_t dark_rows);

std::string with_specks(std::string frame, std::size_t count, int value, std::size_t width = 1,
                        std::size_t first_row = 100, speck_look look = {});

// Luma scaled by gain about black and clipped to the limited range, after
// the noise: light the sensor clipped, white and black, no noise left there.
std::string clipped(std::string frame, double gain);

// A drawn picture no row of which repeats another: each row a counter of
// its number (a bit in two columns, 16 or counter_bright) in its first 32
// columns, then bars of the values and widths given, over and over up to
// column bars_end, then a ramp a level a pixel (no flat run). Every 8 rows
// the bars' values rise by rise levels, or fall, 40 times one way then
// the other. Its chroma a tint throughout.
std::string counted_bars(const std::vector<std::pair<int, std::size_t>> &bars,
                         std::size_t bars_end = stand_in_width, int counter_bright = 255,
                         int rise = 0);

// The counter's columns at 16 from row first on: those rows one row.
std::string with_counter_stopped(std::string frame, std::size_t first);

// P010's luma with a low bit set in the low byte of every nth sample: the
// stray bytes its test allows, one in 1000 of the sampled pairs.
std::string with_p010_strays(std::string frame, std::size_t nth);

// A sensor's raw mosaic of a 1920x1620 RGB picture, its 2x2 sites in order
// ("RGGB": red, green on the first row, green, blue on the second).
std::string as_bayer(const std::string &rgb, const std::string &sites);

// A 1920x1080 RGGB mosaic of 12-bit samples from 16-bit RGB, packed as MIPI
// RAW12 packs them: the high 8 bits of each of two samples, then both low
// nibbles, the first's in the low half of the byte.
std::string as_raw12(const std::string &rgb48);

// The frame with its chroma plane overwritten by the first half of its luma.
std::string with_luma_as_chroma(std::string frame);

// A 1920x1296 RGGB mosaic of 10-bit samples from 16-bit RGB, packed as MIPI
// RAW10 packs them: the high 8 bits of four samples, then a byte of their
// low 2 bits, the first's lowest.
std::string as_raw10(const std::string &rgb48);

// The frame with its Cb and Cr both the luma at half size (each the mean of
// its site's 2x2 luma), as a path for greyscale writes them.
std::string with_half_luma_as_chroma(std::string frame);

// A camera pointed at a screen of grey stripes stripe pixels wide, over
// the middle quarter of the frame (half its width and half its height),
// the stripes turned by degrees: each pixel the stripes' level where it
// lies across them, between two stripes' in proportion, in limited range.
std::string with_screen_of_stripes(std::string frame, double stripe, double degrees);

// ffmpeg's convolution as a box blur down rows rows (odd, at most 49) of
// each of its three planes.
std::string column_box_blur(int rows);

// A 4:2:2 frame (yuv422p: the Cb plane, then the Cr, each half as wide as
// the luma and as tall) as NV16 lays it out, its chroma in pairs at the
// luma's height, cut to NV12's size.
std::string as_nv16_cut(const std::string &planar);

// The frame's colour turned to a dark green of Cb and Cr alike, levels
// under neutral: each pair's Cb and Cr both their mean less levels.
std::string with_alike_chroma(std::string frame, int levels);

// A smaller frame at the start of the buffer, the rest zero or what an
// earlier full frame left there.
std::string at_buffer_start(const std::string &smaller, const std::string &rest);

std::string as_it_is(const std::string &frame);

// Luma contrast times gain about the luma's mean: a plainer picture.
std::string with_contrast(std::string frame, double gain);

// The bottom half of each plane its top half again, mixed with share of
// its own picture: from 0, the picture twice, to 1, the picture itself.
std::string halves_mixed(std::string frame, double share);

// The frame's first rows (and their chroma rows) alone: a frame that many
// rows high.
std::string top_rows(const std::string &frame, std::size_t rows);

// The luma pushed gain times as bright from black, clipped at clip (a
// sensor's saturation, 235 where the image processor keeps limited range).
std::string pushed(std::string frame, double gain, double black, double clip);

// The rows of each plane (or of the luma alone) as two fields, one after
// the other: the even rows in the top half, then the odd rows.
std::string as_fields(const std::string &frame, bool chroma);

// The top half of each plane written again as its bottom half, byte for
// byte: a piece of the buffer repeated.
std::string halves_repeated(std::string frame);

// From luma row row on (and with chroma, their chroma rows) the other
// picture.
std::string torn_into(std::string frame, const std::string &other, std::size_t row, bool chroma);

// The chroma plane written with its rows stride bytes apart, the luma as it
// was; the rest of the buffer 0.
std::string with_chroma_stride(const std::string &frame, std::size_t stride);

// The luma plane moved down by rows (rows of padding before it, of one byte
// or, for a negative byte, of garbage), the chroma where it was.
std::string with_luma_moved_down(const std::string &frame, std::size_t rows, int byte);

// A photograph of signs: lines of red lettering (strokes of a few widths and
// heights) on white, between yellow bars, repeating down the frame every 44
// to 60 rows over grey, blurred a little, with a sensor's noise. Its chroma
// lies chroma_rows_high chroma rows higher than its luma, as some cameras'
// photographs of text have it.
std::string signs(std::size_t chroma_rows_high);

// A camera pointed at a screen of stripes two rows high, turned degrees,
// in the middle quarter of a picture of soft shapes and noise; each pixel
// of the screen the mean of 4 x 4 points, as the camera's lens blurs it.
std::string screen_of_stripes(double degrees);

// The wall under with_integer_noise with, over the middle half of its
// columns, patterns of random levels 8 pixels wide from row 500, each rows
// rows high, changes of them below it: across each change the rows break
// off while on both sides they continue, as where a turned screen's edges
// cross its stripes.
std::string wall_with_patterns(std::size_t changes, std::size_t rows);

// The frame a library saves when it pads the luma plane to rows and lays the
// chroma after the padding, cut at the packed size: padding of byte, or for
// a negative byte garbage from seed.
std::string with_luma_padded_to(const std::string &frame, std::size_t rows, int byte,
                                unsigned seed);

// The moon: a disc of a photograph's luma, dimmed, on black, its centre
// shift pixels right of the middle; no colour.
std::string moon(const std::string &photo, std::size_t shift);

double psnr(const std::string &a, const std::string &b);

std::string seen(const std::string &photo, const view &how);

// The chroma made grey, 128 throughout, as a monochrome sensor's.
std::string made_grey(std::string frame);

// The chroma as two planes, U then V, as I420 lays it out.
std::string made_planar(std::string frame);

// The picture seen 120 pixels further along its rows, the last columns
// repeated: in luma and in the chroma pairs over it.
std::string seen_120_pixels_along(std::string frame);

std::string mixed(const std::string &first, const std::string &second, double first_share);

// Luma rows from first on left 0, and the chroma rows that cover them.
std::string with_rows_zeroed_from(std::string frame, std::size_t first);

#endif
