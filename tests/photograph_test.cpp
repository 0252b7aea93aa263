// Black-box runs of the frame checker on real photographs: Debian's
// mate-backgrounds nature photographs, made into 1920x1080 NV12 frames by
// tests/make_photographs.sh (the CTest fixture photographs_made, into the
// build tree). Every one passes with only the warnings it should get, alone
// and beside another as a capture's two cameras; and each fault made from
// one gets its verdicts when the faulty file is checked alone.
//
// Built twice: photograph_test runs every line but the sample's, and
// photograph_sample_test (PHOTOGRAPH_SAMPLE) the sample's alone, which are
// the lines the slow runs (valgrind, qemu) take.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "checker_json.h"
#include "checker_runs.h"
#include "in_process_check.h"
#include "program_runner.h"
#include "test_config.h"
#include "verdict_words.h"

namespace {

namespace fs = std::filesystem;

#if defined(PHOTOGRAPH_SAMPLE)
constexpr bool sample_build = true;
#else
constexpr bool sample_build = false;
#endif
constexpr std::size_t width = 1920;
constexpr std::size_t height = 1080;
constexpr std::size_t luma_bytes = width * height;
constexpr std::size_t frame_bytes = luma_bytes * 3 / 2;

std::vector<std::string> failing_verdicts_of(const std::vector<std::string> &verdicts)
{
    return failing_words_of(verdicts);
}

std::string photograph_path(const std::string &file)
{
    return std::string(photographs_dir) + "/" + file;
}

// The photographs, their ranges and noises, as make_photographs.sh names them.
const std::vector<std::string> photograph_names = {
    "Aqua",     "Blinds",    "Dune",  "FreshFlower", "Garden", "GreenMeadow",
    "LadyBird", "RainDrops", "Storm", "TwoWings",    "Wood",   "YellowFlower"};
const std::vector<std::string> ranges = {"limited", "full"};
const std::vector<std::string> noises = {"clean", "n2", "n55"};

// A real frame, checked alone: status 0 and exactly these warnings.
struct real_frame_case {
    std::string name;
    std::string file; // under the photographs' directory
    std::vector<std::string> warnings;
};

void PrintTo(const real_frame_case &row, std::ostream *out)
{
    *out << row.name;
}

std::vector<real_frame_case> real_frame_cases()
{
    std::vector<real_frame_case> cases;
    for (const std::string &photograph : photograph_names) {
        for (const std::string &range : ranges) {
            for (const std::string &noise : noises) {
                std::string name = photograph;
                name.append("_").append(range).append("_").append(noise);
                cases.push_back({name, name + ".yuv", {}});
            }
        }
    }
    // Compressed hard, without noise: flat blocks, rows repeated within
    // them, and neither drawn nor dead.
    for (const std::string &photograph : photograph_names) {
        cases.push_back({photograph + "_jpeg", photograph + "_limited_jpeg.yuv", {}});
    }
    const std::vector<real_frame_case> made = {
        // Luma darkened alone, to 0 under a coloured sky.
        {"night_storm", "made/night_storm.yuv", {"dark"}},
        {"night_aqua", "made/night_aqua.yuv", {"dark"}},
        {"letterbox_meadow", "made/letterbox_meadow.yuv", {}},
        {"rotated_wood", "made/rotated_wood.yuv", {}},
        {"rotated_garden", "made/rotated_garden.yuv", {}},
        {"stereo_ladybird_left", "made/stereo_ladybird_left.yuv", {}},
        {"stereo_ladybird_right", "made/stereo_ladybird_right.yuv", {}},
    };
    cases.insert(cases.end(), made.begin(), made.end());
    return cases;
}

// The lines of the tables below that the slow runs take: noise and none,
// both ranges, a night, a rotation's black corners, the stereo pair, a
// sheared photograph.
const std::vector<std::string> sample_lines = {"Storm_limited_n55", "Wood_full_clean",
                                               "night_storm",       "rotated_garden",
                                               "stereo_ladybird",   "stride_2048"};

// The lines of a table this build runs: the sample's, or all the others.
template <typename line> std::vector<line> this_builds_lines(const std::vector<line> &all)
{
    std::vector<line> chosen;
    for (const line &row : all) {
        const bool in_sample =
            std::find(sample_lines.begin(), sample_lines.end(), row.name) != sample_lines.end();
        if (in_sample == sample_build) {
            chosen.push_back(row);
        }
    }
    return chosen;
}

class real_frame : public testing::TestWithParam<real_frame_case> {};

TEST_P(real_frame, passes_with_its_warnings_alone)
{
    if (const std::string missing = missing_for(made_from::photograph_set); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const real_frame_case &row = GetParam();
    ASSERT_EQ(fs::file_size(photograph_path(row.file)), frame_bytes);

    const program_result json = check_in_process(photographs_dir, {"--json", row.file});
    EXPECT_EQ(json.shell_status, 0) << json.out << json.err;
    EXPECT_EQ(json.err, "");
    const std::vector<json_frame> frames = frames_in_json(json.out);
    ASSERT_EQ(frames.size(), 1U) << json.out;
    EXPECT_EQ(frames[0].verdicts, row.warnings) << frames[0].line;
    EXPECT_NE(json.out.find("\"pass\": true}"), std::string::npos) << json.out;

    const program_result text = check_in_process(photographs_dir, {row.file});
    EXPECT_EQ(text.shell_status, 0);
    const std::string expected_start =
        row.file + (row.warnings.empty() ? ": pass; " : ": pass, warning: ");
    EXPECT_EQ(text.out.rfind(expected_start, 0), 0U) << text.out;
}

INSTANTIATE_TEST_SUITE_P(photographs, real_frame,
                         testing::ValuesIn(this_builds_lines(real_frame_cases())),
                         [](const auto &info) { return info.param.name; });

// Two real frames as a capture leaves them, cam0's and cam1's, checked as
// the checker checks a capture (no files named): both pass, and neither is
// taken for a copy of the other or for one sensor read twice.
struct capture_pair_case {
    std::string name;
    std::string cam0; // under the photographs' directory
    std::string cam1;
    std::vector<std::string> cam0_warnings;
    std::vector<std::string> cam1_warnings;
};

void PrintTo(const capture_pair_case &row, std::ostream *out)
{
    *out << row.name;
}

std::vector<capture_pair_case> capture_pair_cases()
{
    std::vector<capture_pair_case> cases = {
        // The two views of a stereo pair, 24 pixels apart.
        {"stereo_ladybird",
         "made/stereo_ladybird_left.yuv",
         "made/stereo_ladybird_right.yuv",
         {},
         {}},
        {"two_nights", "made/night_storm.yuv", "made/night_aqua.yuv", {"dark"}, {"dark"}},
        {"letterbox_and_rotation", "made/letterbox_meadow.yuv", "made/rotated_wood.yuv", {}, {}},
    };
    // Two different photographs, each beside the next, with noise and without.
    for (std::size_t index = 0; index < photograph_names.size(); ++index) {
        const std::string &first = photograph_names[index];
        const std::string &second = photograph_names[(index + 1) % photograph_names.size()];
        std::string name = first;
        name.append("_and_").append(second);
        cases.push_back({name, first + "_limited_n55.yuv", second + "_full_clean.yuv", {}, {}});
    }
    return cases;
}

class capture_pair : public testing::TestWithParam<capture_pair_case> {};

TEST_P(capture_pair, passes_both_cameras)
{
    if (const std::string missing = missing_for(made_from::photograph_set); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const capture_pair_case &row = GetParam();
    scratch_dir scratch;
    fs::create_symlink(photograph_path(row.cam0), scratch.path + "/cam0_1920x1080_nv12.yuv");
    fs::create_symlink(photograph_path(row.cam1), scratch.path + "/cam1_1920x1080_nv12.yuv");

    const program_result json = check_in_process(scratch.path, {"--json"});
    EXPECT_EQ(json.shell_status, 0) << json.out << json.err;
    EXPECT_EQ(json.err, "");
    const std::vector<json_frame> frames = frames_in_json(json.out);
    ASSERT_EQ(frames.size(), 2U) << json.out;
    EXPECT_EQ(frames[0].verdicts, row.cam0_warnings) << frames[0].line;
    EXPECT_EQ(frames[1].verdicts, row.cam1_warnings) << frames[1].line;
    EXPECT_NE(json.out.find("\"pass\": true}"), std::string::npos) << json.out;
}

INSTANTIATE_TEST_SUITE_P(photographs, capture_pair,
                         testing::ValuesIn(this_builds_lines(capture_pair_cases())),
                         [](const auto &info) { return info.param.name; });

// The same frame with its rows stride bytes apart in a buffer of its own
// size, as a library that pads its rows writes it.
std::string with_stride(const std::string &frame, std::size_t stride)
{
    std::string written(frame.size(), '\0');
    for (std::size_t row = 0; row < frame.size() / width && row * stride < written.size(); ++row) {
        const std::size_t length = std::min(width, written.size() - row * stride);
        written.replace(row * stride, length, frame, row * width, length);
    }
    return written;
}

// Luma rows from first on left 0, and the chroma rows that cover them.
std::string with_rows_zeroed_from(std::string frame, std::size_t first)
{
    frame.replace(first * width, luma_bytes - first * width, luma_bytes - first * width, '\0');
    const std::size_t chroma_at = luma_bytes + first / 2 * width;
    frame.replace(chroma_at, frame_bytes - chroma_at, frame_bytes - chroma_at, '\0');
    return frame;
}

// A fault made from a photograph, checked alone: its failing verdicts (its
// warnings are not judged), status 1, and what its text and JSON say.
struct photo_fault_case {
    const char *name;
    const char *photograph; // under the photographs' directory
    std::string (*make)(const std::string &photograph);
    std::vector<std::string> verdicts; // the failing ones, in the report's order
    std::string text;                  // in its text line
    std::string json;                  // in its JSON line besides its verdicts
};

void PrintTo(const photo_fault_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<photo_fault_case> photo_fault_cases = {
    {"unfilled_from_row_700",
     "GreenMeadow_limited_n55.yuv",
     [](const std::string &photograph) { return with_rows_zeroed_from(photograph, 700); },
     {"unfilled"},
     "unfilled: rows 700-1079 never written",
     R"("unfilled": {"luma": [700, 1079], "luma_fill": 0, "chroma": [700, 1079]})"},
    {"stride_2048",
     "Wood_full_n2.yuv",
     [](const std::string &photograph) { return with_stride(photograph, 2048); },
     {"sheared"},
     "sheared: the rows line up at stride 2048",
     R"("stride": 2048)"},
    {"luma_alone",
     "Dune_limited_clean.yuv",
     [](const std::string &photograph) {
         std::string frame = photograph;
         frame.replace(luma_bytes, frame_bytes - luma_bytes, frame_bytes - luma_bytes, '\0');
         return frame;
     },
     {"green"},
     "green: chroma all 0",
     R"("u": {"mean": 0.000}, "v": {"mean": 0.000})"},
};

class photo_fault : public testing::TestWithParam<photo_fault_case> {};

TEST_P(photo_fault, gets_its_verdicts_alone)
{
    if (const std::string missing = missing_for(made_from::photograph_set); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const photo_fault_case &row = GetParam();
    const std::string photograph = read_file(photograph_path(row.photograph));
    ASSERT_EQ(photograph.size(), frame_bytes);
    scratch_dir scratch;
    write_file(scratch.path + "/faulty.yuv", row.make(photograph));

    const program_result json = check_in_process(scratch.path, {"--json", "faulty.yuv"});
    EXPECT_EQ(json.shell_status, row.verdicts.empty() ? 0 : 1) << json.out << json.err;
    EXPECT_EQ(json.err, "");
    const std::vector<json_frame> frames = frames_in_json(json.out);
    ASSERT_EQ(frames.size(), 1U) << json.out;
    EXPECT_EQ(failing_verdicts_of(frames[0].verdicts), row.verdicts) << frames[0].line;
    EXPECT_NE(frames[0].line.find(row.json), std::string::npos) << frames[0].line;

    const program_result text = check_in_process(scratch.path, {"faulty.yuv"});
    EXPECT_EQ(text.shell_status, json.shell_status);
    EXPECT_EQ(text.out.rfind(row.verdicts.empty() ? "faulty.yuv: pass" : "faulty.yuv: FAIL: ", 0),
              0U)
        << text.out;
    EXPECT_NE(text.out.find(row.text), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(photographs, photo_fault,
                         testing::ValuesIn(this_builds_lines(photo_fault_cases)),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
