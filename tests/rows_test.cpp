// Black-box runs of the frame checker's verdicts of rows at the edges of
// their thresholds, on Debian's mate-backgrounds photographs made into
// 1920x1080 NV12 frames by ffmpeg at test time, then given a sensor's
// Gaussian noise here: an overexposed frame, whose few unclipped blocks
// continue only weakly from row to row, passes; a frame of two fields is
// interlaced and not torn, up to each edge of what tells fields; a tear
// into a smooth picture (detail above, a plain wallpaper below) is torn,
// in both planes and in luma alone; a horizon, which the lens blurs,
// passes; a camera's MJPEG, whose block grid steps at every eighth row, is
// not torn at one of its grid rows, while a tear on one, with a grid or
// without, is. Skipped where ffmpeg or the photographs are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "checker_json.h"
#include "checker_runs.h"
#include "in_process_check.h"
#include "program_runner.h"
#include "test_config.h"
#include "verdict_words.h"

namespace {

constexpr std::size_t width = 1920;
constexpr std::size_t height = 1080;
constexpr std::size_t luma_size = width * height;
constexpr std::size_t frame_size = luma_size * 3 / 2;

// The photograph (under mate-backgrounds) scaled and cropped to 1920x1080
// NV12, in limited range, with no noise; "" where ffmpeg failed.
std::string photograph(const std::string &dir, const std::string &file)
{
    const std::string out = dir + "/photograph.yuv";
    const program_result result =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-nostdin", "-i", mate_backgrounds + "/" + file, "-vf",
                    "scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080",
                    "-frames:v", "1", "-pix_fmt", "nv12", "-f", "rawvideo", "-y", out});
    return result.shell_status == 0 ? read_file(out) : "";
}

unsigned char clamped(double value)
{
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// A sensor's Gaussian noise of sigma in both planes, each plane's from its
// own seed; the luma of odd rows, which an interlaced sensor reads as its
// second field, odd_rows_brighter levels brighter.
std::string with_noise(std::string frame, unsigned seed, double sigma = 3,
                       double odd_rows_brighter = 0)
{
    std::mt19937 luma_random(seed);
    std::mt19937 chroma_random(seed + 100);
    std::normal_distribution<double> noise(0, sigma);
    const std::size_t luma = frame.size() / 3 * 2;
    for (std::size_t at = 0; at < frame.size(); ++at) {
        std::mt19937 &random = at < luma ? luma_random : chroma_random;
        const double offset = at < luma && at / width % 2 == 1 ? odd_rows_brighter : 0;
        frame[at] = static_cast<char>(
            clamped(static_cast<unsigned char>(frame[at]) + offset + noise(random)));
    }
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

// The luma's first rows a sensor's dark rows, at 20, over the lit scene.
std::string dark_first_rows(std::string frame, std::size_t rows)
{
    frame.replace(0, rows * width, rows * width, static_cast<char>(20));
    return frame;
}

// A calibration rig's chessboard at 640x480, turned so that no edge lies
// along a row, its squares 40 pixels and at 50 and 200, under dark first
// rows.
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

// A frame made from one or two photographs, noise given last as a camera
// gives it; the failing verdicts it gets, and its tear's row (-1 for none).
struct row_case {
    const char *name;
    const char *photograph; // under backgrounds
    const char *other;      // the picture below a tear, or null
    std::string (*make)(const std::string &photograph, const std::string &other);
    std::vector<std::string> failing;
    long torn_row;
    int mjpeg_quality = 0;      // the frame made then through MJPEG at this -q:v, 0 for none
    const char *size = nullptr; // --size, for a frame of fewer rows than 1080
};

void PrintTo(const row_case &row, std::ostream *out)
{
    *out << row.name;
}

// clang-format off
const std::vector<row_case> row_cases = {
    // Three stops and more over a sky or water clipped white: the blocks
    // left with detail are few, and their rows continue from one another
    // barely above the tear's least continuation, which noise then crossed.
    {"water_pushed_5_times_clipped_at_235", "nature/Aqua.jpg", nullptr, [](const std::string &p, const std::string &) { return with_noise(pushed(p, 5, 0, 235), 2); }, {}, -1},
    {"water_pushed_7_times_from_16_clipped_at_235", "nature/Aqua.jpg", nullptr, [](const std::string &p, const std::string &) { return with_noise(pushed(p, 7, 16, 235), 2); }, {}, -1},
    {"water_pushed_8_times_clipped_at_235", "nature/Aqua.jpg", nullptr, [](const std::string &p, const std::string &) { return with_noise(pushed(p, 8, 0, 235), 3); }, {}, -1},
    {"sky_pushed_8_times_clipped_at_255", "nature/Storm.jpg", nullptr, [](const std::string &p, const std::string &) { return with_noise(pushed(p, 8, 16, 255), 1); }, {}, -1},
    // Two fields, in both planes and in luma alone; those whose halves
    // match least well (a picture whose rows change most from one to the
    // next), and a picture alike all the way down, which no fields show.
    {"fields_of_a_flower", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(p, 1), true); }, {"interlaced"}, -1},
    {"fields_in_luma_alone", "nature/YellowFlower.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(p, 1), false); }, {"interlaced"}, -1},
    {"fields_of_a_busy_drawing", "abstract/Elephants.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(p, 1), true); }, {"interlaced"}, -1},
    {"fields_of_a_smooth_wallpaper", "desktop/Ubuntu-Mate-Dark-no-logo.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(p, 1), true); }, {"interlaced"}, -1},
    {"fields_of_vertical_stripes", "desktop/Stripes.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(p, 1), true); }, {"interlaced"}, -1},
    {"halves_alike_in_a_meadow", "nature/GreenMeadow.jpg", nullptr, [](const std::string &p, const std::string &) { return with_noise(p, 1); }, {}, -1},
    {"halves_alike_in_raindrops", "nature/RainDrops.jpg", nullptr, [](const std::string &p, const std::string &) { return with_noise(p, 1); }, {}, -1},
    {"halves_alike_byte_for_byte", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return halves_repeated(with_noise(p, 1)); }, {"garbage"}, -1},
    {"a_plain_wall_in_fields", "desktop/MATE-Stripes-Light.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(p, 1), true); }, {}, -1},
    // At each edge of what tells fields. A picture nearly twice over, its
    // bottom half its top half mixed with a share of its own, so that its
    // quarters differ little: the fields' halves differ 0.095 and 0.11
    // times as much as the quarters.
    {"fields_of_a_flower_nearly_twice_over", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(halves_mixed(p, 0.042), 1), true); }, {"interlaced"}, -1},
    {"fields_of_a_flower_twice_over", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(halves_mixed(p, 0.039), 1), true); }, {}, -1},
    // A second field brighter, its halves differing 1.88 and 2.13 times as
    // much as a row and the next: beyond, the step between them is a tear.
    {"second_field_brighter_by_0_64", "desktop/Ubuntu-Mate-Dark-no-logo.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(p, 1, 3, 0.64), true); }, {"interlaced"}, -1},
    {"second_field_brighter_by_0_72", "desktop/Ubuntu-Mate-Dark-no-logo.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(p, 1, 3, 0.72), true); }, {"torn"}, 540},
    // A wallpaper made faint, with little noise: its quarters differ 1.07
    // and 0.94.
    {"fields_of_a_faint_wallpaper", "desktop/Ubuntu-Mate-Dark-no-logo.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(with_contrast(p, 0.081), 1, 1), true); }, {"interlaced"}, -1},
    {"fields_of_a_fainter_wallpaper", "desktop/Ubuntu-Mate-Dark-no-logo.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(with_contrast(p, 0.08), 1, 2), true); }, {}, -1},
    // Fields of 64 rows each, and of 62.
    {"fields_128_rows_high", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(top_rows(p, 128), 1), true); }, {"interlaced"}, -1, 0, "1920x128"},
    {"fields_124_rows_high", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_noise(top_rows(p, 124), 1), true); }, {}, -1, 0, "1920x124"},
    // Detail above, a smooth wallpaper below: a straight step across the
    // whole width, in both planes and in luma alone.
    {"ladybird_over_a_blue_wallpaper", "nature/LadyBird.jpg", "desktop/Ubuntu-Mate-Cold-no-logo.png", [](const std::string &p, const std::string &o) { return with_noise(torn_into(p, o, 301, true), 1); }, {"torn"}, 301},
    {"ladybird_over_a_blue_wallpaper_in_luma_alone", "nature/LadyBird.jpg", "desktop/Ubuntu-Mate-Cold-no-logo.png", [](const std::string &p, const std::string &o) { return with_noise(torn_into(p, o, 301, false), 1); }, {"torn"}, 301},
    {"flower_over_a_warm_wallpaper_in_luma_alone", "nature/Garden.jpg", "desktop/Ubuntu-Mate-Warm-no-logo.png", [](const std::string &p, const std::string &o) { return with_noise(torn_into(p, o, 777, false), 1); }, {"torn"}, 777},
    {"wings_over_a_blue_wallpaper", "nature/TwoWings.jpg", "desktop/Float-into-MATE.png", [](const std::string &p, const std::string &o) { return with_noise(torn_into(p, o, 540, true), 1); }, {"torn"}, 540},
    // On a 16-row boundary, where a JPEG's grid steps, in a frame with no
    // grid and in one with it (at -q:v 3: from 5 on the wallpaper's noise
    // is gone, and with it what tells a tear from a drawn edge).
    {"ladybird_over_a_blue_wallpaper_on_a_16_row_boundary", "nature/LadyBird.jpg", "desktop/Ubuntu-Mate-Cold-no-logo.png", [](const std::string &p, const std::string &o) { return with_noise(torn_into(p, o, 304, false), 1); }, {"torn"}, 304},
    {"ladybird_over_a_blue_wallpaper_through_mjpeg_3", "nature/LadyBird.jpg", "desktop/Ubuntu-Mate-Cold-no-logo.png", [](const std::string &p, const std::string &o) { return with_noise(torn_into(p, o, 304, true), 3); }, {"torn"}, 304, 3},
    // A sensor's dark first rows meet the lit scene in a straight step, as
    // they do at the foot of a vertical blur: no tear.
    {"dark_first_rows_over_a_lit_scene", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return with_noise(dark_first_rows(p, 5), 1, 2); }, {}, -1},
    {"turned_chessboard_under_dark_first_rows", "nature/Garden.jpg", nullptr, [](const std::string &, const std::string &) { return with_noise(turned_chessboard(5), 1, 2); }, {}, -1, 0, "640x480"},
    // A lens's own edges across the width: a sea's horizon, a road's, clean
    // and with noise.
    {"sea_horizon", "nature/Dune.jpg", nullptr, [](const std::string &p, const std::string &) { return with_noise(p, 1); }, {}, -1},
    {"sea_horizon_clean", "nature/Dune.jpg", nullptr, [](const std::string &p, const std::string &) { return p; }, {}, -1},
    {"road_horizon", "nature/Storm.jpg", nullptr, [](const std::string &p, const std::string &) { return with_noise(p, 1); }, {}, -1},
    // A busy painting through a camera's MJPEG: its grid rows all step a
    // little, row 1024 in 13 of the 16 blocks three times as much as the
    // smooth rows beside it, yet no more than other grid rows.
    {"elephants_through_mjpeg_25", "abstract/Elephants.jpg", nullptr, [](const std::string &p, const std::string &) { return with_noise(p, 9); }, {}, -1, 25},
};
// clang-format on

class row_verdict : public testing::TestWithParam<row_case> {};

TEST_P(row_verdict, is_given_at_its_thresholds_edge)
{
    const row_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::photographs); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string picture = photograph(scratch.path, row.photograph);
    const std::string other =
        row.other != nullptr ? photograph(scratch.path, row.other) : std::string(frame_size, '\0');
    ASSERT_EQ(picture.size(), frame_size);
    ASSERT_EQ(other.size(), frame_size);
    std::string frame = row.make(picture, other);
    if (row.mjpeg_quality > 0) {
        frame = mjpeg_round_trip(scratch.path, frame, row.mjpeg_quality);
        ASSERT_EQ(frame.size(), frame_size) << "ffmpeg's MJPEG round trip";
    }
    write_file(scratch.path + "/frame.yuv", frame);

    std::vector<std::string> args = {"--json", "frame.yuv"};
    if (row.size != nullptr) {
        args.insert(args.begin(), {"--size", row.size});
    }
    const program_result result = check_in_process(scratch.path, args);
    EXPECT_EQ(result.shell_status, row.failing.empty() ? 0 : 1) << result.out << result.err;
    const json_frame frame_seen = frame_in_json(result.out, 0);
    ASSERT_TRUE(frame_seen.found) << result.out;
    const std::vector<std::string> failing = failing_words_of(frame_seen.verdicts);
    EXPECT_EQ(failing, row.failing) << result.out;
    std::smatch match;
    const bool has_row = std::regex_search(result.out, match, std::regex(R"re("torn": (\d+))re"));
    EXPECT_EQ(has_row ? std::stol(match[1]) : -1, row.torn_row) << result.out;
    if (row.failing == std::vector<std::string>{"interlaced"}) {
        args.erase(std::find(args.begin(), args.end(), "--json"));
        const program_result text = check_in_process(scratch.path, args);
        EXPECT_NE(text.out.find("interlaced: the rows are two fields, one after the other"),
                  std::string::npos)
            << text.out;
    }
}

INSTANTIATE_TEST_SUITE_P(photographs, row_verdict, testing::ValuesIn(row_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
