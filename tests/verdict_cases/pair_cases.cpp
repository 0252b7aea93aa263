// Two frames side by side, as a capture's two cameras or one after the
// other: one sensor read twice (near-identical), and the second of two views
// of one scene unlike-exposure, unlike-colour or flipped beside the first,
// each at the edge of its threshold; two views, and different scenes, get
// none of these.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "in_process_check.h"
#include "row_forms.h"
#include "verdict_tables.h"
#include "verdict_words.h"

namespace {

// The first frame's noise, and the second's where a row says sigma.
constexpr double sigma = 3;

// Two different photographs of the set, each beside the next, with noise
// and without; and pairs of the scenes the set lacks.
std::vector<capture_pair_row> capture_pairs()
{
    std::vector<capture_pair_row> rows = {
        // The two views of a stereo pair, 24 pixels apart.
        {"stereo_ladybird",
         "made/stereo_ladybird_left.yuv",
         "made/stereo_ladybird_right.yuv",
         {},
         {},
         true},
        {"two_nights", "made/night_storm.yuv", "made/night_aqua.yuv", {"dark"}, {"dark"}},
        {"letterbox_and_rotation", "made/letterbox_meadow.yuv", "made/rotated_wood.yuv", {}, {}},
    };
    for (std::size_t index = 0; index < set_photograph_names.size(); ++index) {
        const std::string &first = set_photograph_names[index];
        const std::string &second = set_photograph_names[(index + 1) % set_photograph_names.size()];
        std::string name = first;
        name.append("_and_").append(second);
        rows.push_back({name, first + "_limited_n55.yuv", second + "_full_clean.yuv", {}, {}});
    }
    return rows;
}

} // namespace

std::vector<verdict_case> pair_cases()
{
    return joined({
        faulty_frame_cases({
            // Beside the good frame, of the same scene, their colour is not its.
            {"cr_alone_zeroed",
             [](const std::string &good) {
                 std::string frame = good;
                 for (std::size_t index = luma_bytes + 1; index < frame_bytes; index += 2) {
                     frame[index] = 0;
                 }
                 return frame;
             },
             {"unlike-colour"},
             "",
             0,
             "pass, warning: unlike-colour; ",
             R"("cast": "cyan")"},
            {"cb_alone_grey",
             [](const std::string &good) {
                 std::string frame = good;
                 for (std::size_t index = luma_bytes; index < frame_bytes; index += 2) {
                     frame[index] = static_cast<char>(128);
                 }
                 return frame;
             },
             {"unlike-colour"},
             "",
             0,
             "pass, warning: unlike-colour; ",
             R"("cast": "blue")"},
        }),
        near_identical_pair_cases({
            // The moon on black seen from two places 20 to 60 pixels apart.
            {"moon_views_20_pixels_apart",
             [] { return with_half_chroma_noise(moon(dune(), 0), 5.5, 1); },
             [] { return with_half_chroma_noise(moon(dune(), 20), 5.5, 2); }, 30, false},
            {"moon_views_40_pixels_apart",
             [] { return with_half_chroma_noise(moon(dune(), 0), 5.5, 1); },
             [] { return with_half_chroma_noise(moon(dune(), 40), 5.5, 2); }, 29, false},
            {"moon_views_60_pixels_apart",
             [] { return with_half_chroma_noise(moon(dune(), 0), 5.5, 1); },
             [] { return with_half_chroma_noise(moon(dune(), 60), 5.5, 2); }, 28, false},
            {"moon_read_twice", [] { return with_half_chroma_noise(moon(dune(), 0), 5.5, 1); },
             [] { return with_half_chroma_noise(moon(dune(), 0), 5.5, 3); }, 30, true},
            {"stereo_ladybird", [] { return made_photograph("made/stereo_ladybird_left.yuv"); },
             [] { return made_photograph("made/stereo_ladybird_right.yuv"); }, 20, false},
            {"photograph_read_twice", [] { return with_half_chroma_noise(dune(), 5.5, 1); },
             [] { return with_half_chroma_noise(dune(), 5.5, 2); }, 30, true},
            // Nothing tells a plain surface seen twice from one seen once by each.
            {"plain_surface",
             [] { return with_half_chroma_noise(std::string(frame_bytes, '\x70'), 5.5, 1); },
             [] { return with_half_chroma_noise(std::string(frame_bytes, '\x70'), 5.5, 2); }, 30,
             false},
        }),
        frame_pair_cases({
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
            // Read twice where the pictures have detail in 8 cells of the 2,010
            // compared, one in 256 (fewer tell no picture from its noise), and in 7.
            {"read_twice_with_8_cells_of_detail",
             "Dune",
             "Dune",
             {0, 0, 0, 0, false, false, false, sigma, 2},
             {"near-identical"},
             R"("near_identical_to")",
             "",
             nullptr,
             {},
             0,
             wall_with_a_patch<5>},
            {"read_twice_with_7_cells_of_detail",
             "Dune",
             "Dune",
             {0, 0, 0, 0, false, false, false, sigma, 2},
             {},
             R"()",
             "",
             nullptr,
             {},
             0,
             wall_with_a_patch<1>},
            // Read twice, the second's Cb and Cr 0.53 levels higher: its colour
            // differs by 4.6 times the noise; at 0.57 levels by 5.2 times.
            {"read_twice_0.53_levels_of_colour_apart",
             "Dune",
             "Dune",
             {0, 0, 0.53, 0.53, false, false, false, sigma, 2},
             {"near-identical"},
             R"("near_identical_to")",
             ""},
            {"read_twice_0.57_levels_of_colour_apart",
             "Dune",
             "Dune",
             {0, 0, 0.57, 0.57, false, false, false, sigma, 2},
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
             nullptr,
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
             nullptr,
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
        }),
        capture_pair_cases(capture_pairs()),
    });
}

// The two views of a stereo pair: the same scene from two places, so alike
// but never the same bytes.
TEST(checker, passes_both_views_of_a_stereo_pair)
{
    if (const std::string missing = missing_for(made_from::ffmpeg); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string left = ffmpeg_frame(scratch.path, "mandelbrot=size=1920x1080");
    ASSERT_EQ(left.size(), frame_bytes);
    // The right view: the scene seen 12 pixels further along each row.
    std::string right = left;
    for (std::size_t row = 0; row < frame_bytes / stand_in_width; ++row) {
        const std::size_t at = row * stand_in_width;
        right.replace(at, stand_in_width - 12, left, at + 12, stand_in_width - 12);
    }
    write_file(scratch.path + "/left.yuv", left);
    write_file(scratch.path + "/right.yuv", right);

    const program_result result =
        check_in_process(scratch.path, {"--json", "left.yuv", "right.yuv"});
    EXPECT_EQ(result.shell_status, 0) << result.out;
    EXPECT_EQ(failing_words_of(frame_in_json(result.out, 0).verdicts), std::vector<std::string>{});
    EXPECT_EQ(frame_in_json(result.out, 1).verdicts, std::vector<std::string>{}) << result.out;
}

// Two full-size frames whose luma planes differ by a number of levels a
// byte, up and down in each two rows' samples of a column, which way at
// random, so that every block's sum is left alone, as a sensor's noise
// might: the PSNR of the second against the first, from every squared
// difference however many add up (46 levels over 2 MB pass 2^32).
TEST(checker, measures_the_psnr_of_frames_far_apart)
{
    if (const std::string missing = missing_for(made_from::photographs); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string first = photo_frame(scratch.path, "Garden.jpg");
    ASSERT_EQ(first.size(), frame_bytes) << "ffmpeg made no frame";
    write_file(scratch.path + "/first.yuv", first);
    for (const int levels : {4, 46}) {
        std::string second = first;
        double squared = 0;
        std::uint64_t state = 1;
        for (std::size_t at = 0; at < luma_bytes; ++at) {
            if ((at / stand_in_width) % 2 != 0) {
                continue;
            }
            const std::size_t below = at + stand_in_width;
            const int upper = static_cast<unsigned char>(first[at]);
            const int lower = static_cast<unsigned char>(first[below]);
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const int up = (state >> 63U) != 0 ? 1 : -1;
            // Short of 0 and 255, which a pixel far from its neighbours
            // holds only where it is dead.
            const int shift = (upper + up * levels >= 1 && upper + up * levels <= 254 &&
                               lower - up * levels >= 1 && lower - up * levels <= 254)
                                  ? levels
                                  : 0;
            second[at] = static_cast<char>(upper + up * shift);
            second[below] = static_cast<char>(lower - up * shift);
            squared += 2.0 * shift * shift;
        }
        write_file(scratch.path + "/second.yuv", second);
        const program_result result =
            check_in_process(scratch.path, {"--json", "first.yuv", "second.yuv"});
        const json_frame seen = frame_in_json(result.out, 1);
        const double psnr =
            10 * std::log10(255.0 * 255.0 * static_cast<double>(frame_bytes) / squared);
        EXPECT_EQ(seen.verdicts, std::vector<std::string>{"near-identical"}) << seen.line;
        std::smatch match;
        ASSERT_TRUE(std::regex_search(seen.line, match, std::regex(R"re("psnr": ([0-9.]+))re")))
            << seen.line;
        EXPECT_NEAR(std::stod(match[1]), psnr, 0.01) << levels;
    }
}
