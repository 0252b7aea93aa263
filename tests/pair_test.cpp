// Black-box runs of the frame checker on two frames side by side, made from
// the photographs that tests/make_photographs.sh makes: one sensor read
// twice is near-identical whatever its noise, two views of a scene are not;
// the second of two views of one scene is unlike-exposure, unlike-colour or
// flipped beside the first where it is so, each at the edge of its
// threshold (and of the near-identical noise, the one-scene match, the
// swapped floor and ratio, the cast's names and the shifts searched);
// beside a grey or planar frame no colour is compared; and two different
// scenes get none of these.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "checker_json.h"
#include "checker_runs.h"
#include "in_process_check.h"
#include "program_runner.h"
#include "test_config.h"

namespace {

constexpr std::size_t width = 1920;
constexpr std::size_t height = 1080;
constexpr std::size_t luma_size = width * height;
constexpr std::size_t frame_size = luma_size * 3 / 2;

// A clean photograph made by tests/make_photographs.sh.
std::string photograph(const std::string &name)
{
    return read_file(std::string(photographs_dir) + "/" + name + "_limited_clean.yuv");
}

unsigned char clamped(double value)
{
    return static_cast<unsigned char>(std::lround(value < 0 ? 0 : value > 255 ? 255 : value));
}

// How the second frame is made from the photograph: seen shift pixels
// further along the rows (the last columns repeated), stops darker or
// brighter (as light through a transfer of a power of 2.2), with a cast of
// Cb and Cr levels, U and V swapped, turned, and with a sensor's noise.
struct view {
    std::size_t shift;
    double stops;
    double cast_cb;
    double cast_cr;
    bool swapped;
    bool upside_down;
    bool mirrored;
    double sigma;
    unsigned seed;
    double swapped_share = 1; // of each of U and V that is the other, where swapped
    double saturation = 1;    // of the chroma, against the photograph's
    // The share of the photograph's width seen, scaled to the frame: its
    // left, or (from_right) its right, as two cameras side by side see it.
    double width_share = 1;
    bool from_right = false;
};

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

// The chroma this many hundredths as far from grey.
template <int percent> std::string desaturated(std::string frame)
{
    for (std::size_t at = luma_size; at < frame_size; ++at) {
        const double level = static_cast<unsigned char>(frame[at]);
        frame[at] = static_cast<char>(clamped(128 + (level - 128) * percent / 100));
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

// The first frame: the photograph with noise of sigma 3, and where a case
// says so made again (then it gets its own verdicts). The second as a case
// makes it, checked after the first as cam1's frame after cam0's.
struct pair_case {
    const char *name;
    const char *first;  // photograph
    const char *second; // photograph
    view how;
    std::vector<std::string> verdicts; // of the second
    std::string json;                  // in its JSON line besides its verdicts
    std::string text;                  // in its text line
    std::string (*first_made)(std::string) = nullptr;
    std::vector<std::string> first_verdicts = {};
    // The second frame with this share of the first photograph laid over
    // it, seen upright, at the second's exposure and without noise.
    double first_share = 0;
    // The first frame sees the left share of the photograph's width alone.
    double first_width_share = 1;
};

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

void PrintTo(const pair_case &row, std::ostream *out)
{
    *out << row.name;
}

constexpr double sigma = 3;

const std::vector<pair_case> pair_cases = {
    // One sensor read twice, the same picture with fresh noise, whatever
    // its noise; two views 10 pixels apart differ by 33 times the noise.
    {"read_twice",
     "Dune",
     "Dune",
     {0, 0, 0, 0, false, false, false, sigma, 2},
     {"near-identical"},
     R"("near_identical_to": "cam0_1920x1080_nv12.yuv", "psnr": 3)",
     "both handles may read one sensor"},
    {"read_twice_with_little_noise",
     "Storm",
     "Storm",
     {0, 0, 0, 0, false, false, false, 0.5, 2},
     {"near-identical"},
     R"("near_identical_to")",
     ""},
    {"read_twice_with_much_noise",
     "Storm",
     "Storm",
     {0, 0, 0, 0, false, false, false, 8, 2},
     {"near-identical"},
     R"("near_identical_to")",
     ""},
    // Read twice, the second 0.0072 stops brighter: the pictures differ
    // by 4.7 times the noise; at 0.0078 stops by 5.4 times.
    {"read_twice_0.0072_stops_apart",
     "Dune",
     "Dune",
     {0, 0.0072, 0, 0, false, false, false, sigma, 2},
     {"near-identical"},
     R"("near_identical_to")",
     ""},
    {"read_twice_0.0078_stops_apart",
     "Dune",
     "Dune",
     {0, 0.0078, 0, 0, false, false, false, sigma, 2},
     {},
     R"()",
     ""},
    {"views_10_pixels_apart",
     "Storm",
     "Storm",
     {10, 0, 0, 0, false, false, false, sigma, 2},
     {},
     "",
     ""},
    {"views_60_pixels_apart",
     "Dune",
     "Dune",
     {60, 0, 0, 0, false, false, false, sigma, 2},
     {},
     "",
     ""},
    // Exposure: from half a stop; two views with one exposure are 0.01
    // stops apart.
    {"two_stops_darker",
     "Aqua",
     "Aqua",
     {48, -2, 0, 0, false, false, false, sigma, 2},
     {"unlike-exposure"},
     R"("stops": -2.0)",
     "unlike-exposure: 2.0 stops darker than cam0_1920x1080_nv12.yuv, of the same scene"},
    {"0.6_stops_brighter",
     "LadyBird",
     "LadyBird",
     {48, 0.6, 0, 0, false, false, false, sigma, 2},
     {"unlike-exposure"},
     R"("stops": 0.6)",
     "0.6 stops brighter than"},
    {"0.52_stops_brighter",
     "LadyBird",
     "LadyBird",
     {48, 0.52, 0, 0, false, false, false, sigma, 2},
     {"unlike-exposure"},
     R"("stops": 0.5)",
     ""},
    {"0.48_stops_brighter",
     "LadyBird",
     "LadyBird",
     {48, 0.48, 0, 0, false, false, false, sigma, 2},
     {},
     R"()",
     ""},
    {"0.4_stops_darker",
     "LadyBird",
     "LadyBird",
     {48, -0.4, 0, 0, false, false, false, sigma, 2},
     {},
     "",
     ""},
    // Colour: a cast from 6 levels; two views with one white balance
    // differ by 0.4.
    {"green_cast",
     "Garden",
     "Garden",
     {48, 0, -20, -20, false, false, false, sigma, 2},
     {"unlike-colour"},
     R"("cast": "green", "cast_cb": -)",
     "unlike-colour: a green cast (Cb -"
     ""},
    {"magenta_cast",
     "Wood",
     "Wood",
     {48, 0, 20, 20, false, false, false, sigma, 2},
     {"unlike-colour"},
     R"("cast": "magenta")",
     ""},
    // Each hue by its name.
    {"yellow_cast",
     "Wood",
     "Wood",
     {48, 0, -20, 3, false, false, false, sigma, 2},
     {"unlike-colour"},
     R"("cast": "yellow")",
     ""},
    {"blue_cast",
     "Wood",
     "Wood",
     {48, 0, 20, -3, false, false, false, sigma, 2},
     {"unlike-colour"},
     R"("cast": "blue")",
     ""},
    {"red_cast",
     "Wood",
     "Wood",
     {48, 0, -7, 20, false, false, false, sigma, 2},
     {"unlike-colour"},
     R"("cast": "red")",
     ""},
    {"cast_of_7_levels",
     "Blinds",
     "Blinds",
     {48, 0, 5, -5, false, false, false, sigma, 2},
     {"unlike-colour"},
     R"("cast": "cyan")",
     ""},
    {"cast_of_4_levels",
     "Blinds",
     "Blinds",
     {48, 0, 3, -3, false, false, false, sigma, 2},
     {},
     "",
     ""},
    {"u_and_v_swapped",
     "Aqua",
     "Aqua",
     {48, 0, 0, 0, true, false, false, sigma, 2},
     {"unlike-colour"},
     R"("swapped": true)",
     "U and V the other way round from"},
    // Swapped where swapping back leaves less than half the error: 70% of
    // each of U and V the other one leaves 0.43 of it, 65% 0.54, a cast.
    {"u_and_v_70_percent_swapped",
     "Wood",
     "Wood",
     {48, 0, 0, 0, true, false, false, sigma, 2, 0.7},
     {"unlike-colour"},
     R"("swapped": true)",
     ""},
    {"u_and_v_65_percent_swapped",
     "Wood",
     "Wood",
     {48, 0, 0, 0, true, false, false, sigma, 2, 0.65},
     {"unlike-colour"},
     R"("cast": "cyan")",
     ""},
    // Swapped in a pale picture: its error against the first 4.3 levels at
    // 12% of the photograph's colour, swapped; at 11%, 3.9, too little to
    // tell by, and its cast too small.
    {"u_and_v_swapped_at_12_percent_colour",
     "Storm",
     "Storm",
     {48, 0, 0, 0, true, false, false, sigma, 2, 1, 0.12},
     {"unlike-colour"},
     R"("swapped": true)",
     "",
     desaturated<12>},
    {"u_and_v_swapped_at_11_percent_colour",
     "Storm",
     "Storm",
     {48, 0, 0, 0, true, false, false, sigma, 2, 1, 0.11},
     {},
     "",
     "",
     desaturated<11>},
    {"darker_and_green",
     "YellowFlower",
     "YellowFlower",
     {24, -2, -20, -20, false, false, false, sigma, 2},
     {"unlike-exposure", "unlike-colour"},
     R"("stops": -2.0, "cast": "green")",
     ""},
    // Turned: by 0.1 of correlation more than upright.
    {"upside_down",
     "Garden",
     "Garden",
     {48, 0, 0, 0, false, true, false, sigma, 2},
     {"flipped"},
     R"("flipped": "vertical")",
     "flipped: upside down against cam0_1920x1080_nv12.yuv, of the same scene: look at "
     "the camera's mounting, or the sensor's flip and mirror register"},
    {"mirrored",
     "FreshFlower",
     "FreshFlower",
     {48, 0, 0, 0, false, false, true, sigma, 2},
     {"flipped"},
     R"("flipped": "horizontal")",
     "mirrored against"},
    {"turned_half_round",
     "Storm",
     "Storm",
     {48, 0, 0, 0, false, true, true, sigma, 2},
     {"flipped"},
     R"("flipped": "both")",
     "turned half round"},
    // Beside a frame without colour, or whose chroma has another layout,
    // the colour is not compared; the exposure still is.
    {"darker_and_green_after_a_grey_frame",
     "Garden",
     "Garden",
     {48, -2, -20, -20, false, false, false, sigma, 2},
     {"unlike-exposure"},
     R"("stops": -2.0)",
     "",
     made_grey,
     {"grey"}},
    {"darker_and_green_after_a_planar_frame",
     "Garden",
     "Garden",
     {48, -2, -20, -20, false, false, false, sigma, 2},
     {"unlike-exposure"},
     R"("stops": -2.0)",
     "",
     made_planar,
     {"planar"}},
    // Mirrored and seen near the end of the shifts searched, either way.
    {"mirrored_110_pixels_along",
     "FreshFlower",
     "FreshFlower",
     {110, 0, 0, 0, false, false, true, sigma, 2},
     {"flipped"},
     R"("flipped": "horizontal")",
     ""},
    {"mirrored_beside_a_frame_120_pixels_along",
     "FreshFlower",
     "FreshFlower",
     {0, 0, 0, 0, false, false, true, sigma, 2},
     {"flipped"},
     R"("flipped": "horizontal")",
     "",
     seen_120_pixels_along},
    // Upside down with a share of the upright picture over it: turned
    // matches 0.1 better than upright at 38%, less at 39%.
    {"upside_down_under_38_percent_upright",
     "Garden",
     "Garden",
     {48, 0, 0, 0, false, true, false, sigma, 2},
     {"flipped"},
     R"("flipped": "vertical")",
     "",
     nullptr,
     {},
     0.38},
    {"upside_down_under_39_percent_upright",
     "Garden",
     "Garden",
     {48, 0, 0, 0, false, true, false, sigma, 2},
     {},
     R"()",
     "",
     nullptr,
     {},
     0.39},
    // One scene by 27% over another: its gradients match under 0.4, and
    // at 28% over it.
    {"27_percent_of_one_scene_over_another",
     "Aqua",
     "RainDrops",
     {48, -2, 0, 0, false, false, false, sigma, 2},
     {},
     R"()",
     "",
     nullptr,
     {},
     0.27},
    {"28_percent_of_one_scene_over_another",
     "Aqua",
     "RainDrops",
     {48, -2, 0, 0, false, false, false, sigma, 2},
     {"unlike-exposure", "unlike-colour"},
     R"("stops": -3.)",
     "",
     nullptr,
     {},
     0.28},
    // Two cameras side by side, each seeing 65% of the photograph's width:
    // the views share 30% of the scene, 1034 pixels apart; the right one
    // mirrored is flipped still.
    {"overlapping_views",
     "LadyBird",
     "LadyBird",
     {0, 0, 0, 0, false, false, false, sigma, 2, 1, 1, 0.65, true},
     {},
     R"()",
     "",
     nullptr,
     {},
     0,
     0.65},
    {"overlapping_views_mirrored",
     "LadyBird",
     "LadyBird",
     {0, 0, 0, 0, false, false, true, sigma, 2, 1, 1, 0.65, true},
     {"flipped"},
     R"("flipped": "horizontal")",
     "",
     nullptr,
     {},
     0,
     0.65},
    // Different scenes, however they stand, get none.
    {"different_scenes",
     "Dune",
     "Garden",
     {0, -2, -20, -20, false, false, false, sigma, 2},
     {},
     "",
     ""},
    {"different_scenes_turned",
     "Aqua",
     "RainDrops",
     {0, 0, 0, 0, true, true, true, sigma, 2},
     {},
     "",
     ""},
};

class frame_pair : public testing::TestWithParam<pair_case> {};

TEST_P(frame_pair, gets_the_pair_verdicts_it_should)
{
    const pair_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::photograph_set); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const std::string first_photo = photograph(row.first);
    ASSERT_EQ(first_photo.size(), frame_size);
    const std::string second_photo = photograph(row.second);
    ASSERT_EQ(second_photo.size(), frame_size);
    scratch_dir scratch;
    const std::string first =
        seen(first_photo, {0, 0, 0, 0, false, false, false, sigma, 1, 1, 1, row.first_width_share});
    write_file(scratch.path + "/cam0_1920x1080_nv12.yuv",
               row.first_made != nullptr ? row.first_made(first) : first);
    const std::string second = seen(second_photo, row.how);
    write_file(scratch.path + "/cam1_1920x1080_nv12.yuv",
               row.first_share > 0
                   ? mixed(seen(first_photo, {0, row.how.stops, 0, 0, false, false, false, 0, 0}),
                           second, row.first_share)
                   : second);

    const program_result json = check_in_process(scratch.path, {"--json"});
    EXPECT_EQ(json.shell_status, 0) << json.out << json.err;
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> found;
        for (std::size_t at = json.out.find("\n  {\"file\": "); at != std::string::npos;
             at = json.out.find("\n  {\"file\": ", at + 1)) {
            found.push_back(json.out.substr(at + 1, json.out.find('\n', at + 1) - at - 1));
        }
        return found;
    }();
    ASSERT_EQ(lines.size(), 2U) << json.out;
    EXPECT_EQ(verdicts_in(lines[0]), row.first_verdicts) << lines[0];
    EXPECT_EQ(verdicts_in(lines[1]), row.verdicts) << lines[1];
    EXPECT_NE(lines[1].find(row.json), std::string::npos) << lines[1];

    const program_result text = check_in_process(scratch.path, {});
    EXPECT_EQ(text.shell_status, 0);
    EXPECT_NE(text.out.find(row.text), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(photographs, frame_pair, testing::ValuesIn(pair_cases),
                         [](const auto &info) {
                             return std::regex_replace(info.param.name, std::regex("\\."), "_");
                         });

// The stand-in's two cameras, host 1 seeing host 0's scene 48 pixels along
// the rows, each with a sensor's noise: the pair passes every pair verdict.
TEST(stand_in_pair, passes_every_pair_verdict)
{
    for (const char *noise : {"0", "3", "8"}) {
        scratch_dir scratch;
        program_run capture;
        capture.working_dir = scratch.path;
        capture.env = {{"SPCDEV_SIM_GRAB_NOISE_HOST0", noise},
                       {"SPCDEV_SIM_GRAB_NOISE_HOST1", noise}};
        ASSERT_EQ(run_program(capture).shell_status, 0);
        const program_result json = check_in_process(scratch.path, {"--json"});
        EXPECT_EQ(json.shell_status, 0) << json.out << json.err;
        EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 4) << json.out;
        EXPECT_NE(json.out.find(R"("file": "cam1_1920x1080_nv12.yuv")"), std::string::npos)
            << json.out;
        // The drawn picture warns test-pattern, and nothing of the pair.
        const std::string drawn = R"("verdicts": ["test-pattern"])";
        std::size_t verdict_lists = 0;
        std::size_t drawn_lists = 0;
        for (std::size_t at = json.out.find(R"("verdicts": [")"); at != std::string::npos;
             at = json.out.find(R"("verdicts": [")", at + 1)) {
            ++verdict_lists;
            drawn_lists += json.out.compare(at, drawn.size(), drawn) == 0 ? 1 : 0;
        }
        EXPECT_EQ(drawn_lists, std::string(noise) == "0" ? 2U : 0U) << json.out;
        EXPECT_EQ(verdict_lists, drawn_lists) << "noise " << noise << ": " << json.out;
    }
}

} // namespace
