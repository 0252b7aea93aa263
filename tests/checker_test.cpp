// Runs of the frame checker that need a process of their own or the
// program's own ways: a report that cannot be written or was lost in part,
// allocations that fail, files it cannot read and its usage, runs over
// several files (some cut or grown while read), its JSON read by a real
// parser, and captures against the stand-in in each of its fault modes
// followed by a check. Its verdicts on frames are verdict_cases_test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "checker_json.h"
#include "checker_runs.h"
#include "in_process_check.h"
#include "program_runner.h"
#include "stand_in.h"
#include "test_config.h"
#include "verdict_words.h"

namespace {

namespace fs = std::filesystem;

// What the checker's JSON says of its first frame (the format is the
// checker's own, one frame to a line); a real parser reads it further below.
std::vector<std::string> failing_verdicts_of(const json_frame &frame)
{
    return failing_words_of(frame.verdicts);
}

// A report that cannot reach its reader is no pass.
TEST(checker, fails_when_its_report_cannot_be_written)
{
    scratch_dir scratch;
    write_file(scratch.path + "/good.yuv", stand_in_frame(0));
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--json", "good.yuv"}, std::vector<std::string>{"good.yuv"},
          std::vector<std::string>{"--help"}}) {
        program_run request;
        request.program = checker_path;
        request.working_dir = scratch.path;
        request.args = args;
        request.out = output_to::full_device;
        const program_result result = run_program(request);
        EXPECT_EQ(result.shell_status, 2) << args[0];
        EXPECT_EQ(result.err, "dual_mipi_min_check: write error: No space left on device\n");
    }
}

// Each allocation of a check made to fail in turn: the check either goes as
// it would have, or ends with status 2, and each frame's line is the line
// it would have had, or says that the frame was not judged; never a pass or
// a figure that was not found.
TEST(checker, out_of_memory_judges_no_frame_in_silence)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator cannot be failed from a preloaded library";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator cannot be failed from a preloaded library";
#endif
#endif
#ifdef CHECKER_WRITES_COVERAGE
    GTEST_SKIP() << "gcov's own writing of the counts at exit fails with the allocation";
#endif
    if (std::getenv("CAPTURE_TEST_WRAPPER") != nullptr) {
        GTEST_SKIP() << "the wrapper's allocator cannot be failed from a preloaded library";
    }
    scratch_dir scratch;
    program_run capture;
    capture.working_dir = scratch.path;
    capture.env = {{"SPCDEV_SIM_GRAB_NOISE_HOST0", "8"}, {"SPCDEV_SIM_GRAB_NOISE_HOST1", "8"}};
    ASSERT_EQ(run_program(capture).shell_status, 0);
    const std::string cam0 = read_file(scratch.path + "/cam0_1920x1080_nv12.yuv");
    std::string mixed = read_file(scratch.path + "/cam1_1920x1080_nv12.yuv");
    const std::size_t luma = std::size_t{1920} * 1080;
    mixed.replace(luma / 2, luma / 2, cam0, luma / 2, luma / 2);
    mixed.replace(luma + luma / 4, luma / 4, cam0, luma + luma / 4, luma / 4);
    write_file(scratch.path + "/mixed.yuv", mixed);
    write_file(scratch.path + "/again.yuv", cam0);
    const std::vector<std::string> files = {"cam0_1920x1080_nv12.yuv", "cam1_1920x1080_nv12.yuv",
                                            "mixed.yuv", "again.yuv"};
    for (const bool json : {false, true}) {
        program_run check;
        check.program = checker_path;
        check.working_dir = scratch.path;
        check.args = files;
        if (json) {
            check.args.insert(check.args.begin(), "--json");
        }
        check.preload = alloc_shim_path;
        check.env = {{"ALLOC_COUNT", scratch.path + "/count"}};
        const program_result clean = run_program(check);
        ASSERT_EQ(clean.shell_status, 1) << clean.out << clean.err;
        const long requests = std::stol(read_file(scratch.path + "/count"));
        ASSERT_GT(requests, 0);
        // A line's file and its figures, where it has them.
        const std::regex file_pattern(json ? R"re(\{"file": "([^"]*)")re" : R"re(^([^:]*):)re");
        const std::regex figures_pattern(
            json ? R"re("y": \{[^}]*\}, "u": \{[^}]*\}, "v": \{[^}]*\})re"
                 : R"re(Y min \d+ max \d+ mean [\d.]+; U mean [\d.]+; V mean [\d.]+)re");
        const auto part = [](const std::string &line, const std::regex &pattern, int group) {
            std::smatch found;
            return std::regex_search(line, found, pattern) ? found[group].str() : std::string();
        };
        std::set<std::string> clean_lines;
        std::map<std::string, std::string> clean_figures;
        std::istringstream clean_out(clean.out);
        for (std::string line; std::getline(clean_out, line);) {
            clean_lines.insert(std::regex_replace(line, std::regex(",$"), ""));
            clean_figures[part(line, file_pattern, 1)] = part(line, figures_pattern, 0);
        }
        long not_judged = 0;
        for (long failing = 1; failing <= requests; ++failing) {
            check.env = {{"ALLOC_FAIL", std::to_string(failing)}};
            const program_result result = run_program(check);
            if (result.shell_status == clean.shell_status) {
                EXPECT_EQ(result.out, clean.out) << failing;
                continue;
            }
            ASSERT_EQ(result.shell_status, 2) << failing << result.out << result.err;
            EXPECT_NE(result.err.find("not enough memory"), std::string::npos) << failing;
            std::istringstream out(result.out);
            for (std::string line; std::getline(out, line);) {
                line = std::regex_replace(line, std::regex(",$"), "");
                if (clean_lines.count(line) != 0) {
                    continue;
                }
                if (json && line.find("{\"file\": ") == std::string::npos) {
                    continue; // the document's own lines
                }
                ++not_judged;
                EXPECT_NE(line.find(json ? "\"not_judged\": {\"" : "not judged: "),
                          std::string::npos)
                    << failing << ": " << line;
                EXPECT_EQ(line.find(": pass"), std::string::npos) << line;
                const std::string figures = part(line, figures_pattern, 0);
                EXPECT_TRUE(figures.empty() ||
                            figures == clean_figures[part(line, file_pattern, 1)])
                    << line;
            }
        }
        // Some of the allocations are the judge's own, which the frames' lines tell of.
        EXPECT_GT(not_judged, 0) << json;
    }
}

// A file it cannot read, or a usage it cannot take: status 2 and one line on
// standard error naming what was wrong; a good file beside it is still checked.
struct trouble_case {
    const char *name;
    std::vector<std::string> args; // "good.yuv" is a frame of the stand-in
    std::string error;             // a line of standard error holds it
};

void PrintTo(const trouble_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<trouble_case> trouble_cases = {
    {"missing_file", {"missing.yuv", "good.yuv"}, "missing.yuv: No such file or directory"},
    {"directory", {"good.yuv", "a_directory"}, "a_directory: is a directory"},
    {"fifo", {"a_fifo", "good.yuv"}, "a_fifo: not a regular file"},
    {"no_permission", {"unreadable.yuv", "good.yuv"}, "unreadable.yuv: Permission denied"},
    {"odd_width", {"--size", "1919x1080", "good.yuv"}, "--size takes WIDTHxHEIGHT, both even"},
    {"odd_height", {"--size", "1920x1079", "good.yuv"}, "not '1920x1079'"},
    {"space_before_width", {"--size", " 1920x1080", "good.yuv"}, "not ' 1920x1080'"},
    {"space_before_height", {"--size", "1920x 1080", "good.yuv"}, "not '1920x 1080'"},
    {"plus_before_height", {"--size", "1920x+1080", "good.yuv"}, "not '1920x+1080'"},
    {"leading_zeros", {"--size", "01920x01080", "good.yuv"}, "not '01920x01080'"},
    {"leading_zero_in_height", {"--size", "1920x01080", "good.yuv"}, "not '1920x01080'"},
    {"no_height", {"--size=1920x", "good.yuv"}, "not '1920x'"},
    {"negative", {"--size", "-1920x1080", "good.yuv"}, "not '-1920x1080'"},
    {"huge", {"--size", "99999999999999999999x2", "good.yuv"}, "--size takes WIDTHxHEIGHT"},
    {"too_high", {"--size", "1920x99999", "good.yuv"}, "not '1920x99999'"},
    {"no_width", {"--size", "0x1080", "good.yuv"}, "not '0x1080'"},
    {"unknown_option", {"--colour", "good.yuv"}, "unknown option or missing argument: '--colour'"},
    {"size_without_value", {"good.yuv", "--size"}, "unknown option or missing argument: '--size'"},
};

class checker_trouble : public testing::TestWithParam<trouble_case> {};

TEST_P(checker_trouble, ends_with_status_2_naming_it)
{
    const trouble_case &row = GetParam();
    if (std::string(row.name) == "no_permission" && geteuid() == 0) {
        GTEST_SKIP() << "root reads a file whatever its permissions";
    }
    scratch_dir scratch;
    write_file(scratch.path + "/good.yuv", stand_in_frame(0));
    write_file(scratch.path + "/unreadable.yuv", stand_in_frame(1));
    chmod((scratch.path + "/unreadable.yuv").c_str(), 0);
    fs::create_directory(scratch.path + "/a_directory");
    mkfifo((scratch.path + "/a_fifo").c_str(), 0600);

    const program_result result = run_checker(scratch.path, row.args);
    EXPECT_EQ(result.shell_status, 2) << result.out;
    EXPECT_NE(result.err.find("dual_mipi_min_check: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(row.error), std::string::npos) << result.err;
    const bool usage = row.args[0].rfind("--", 0) == 0 || row.args.back() == "--size";
    if (usage) {
        EXPECT_EQ(result.out, "");
    } else {
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out.rfind("good.yuv: pass, warning: test-pattern; ", 0), 0U) << result.out;
        // A script reading the JSON alone must not take it for a pass.
        std::vector<std::string> json_args = row.args;
        json_args.insert(json_args.begin(), "--json");
        const program_result json = run_checker(scratch.path, json_args);
        EXPECT_EQ(json.shell_status, 2);
        EXPECT_NE(json.out.find("\n], \"pass\": false}\n"), std::string::npos) << json.out;
    }
}

INSTANTIATE_TEST_SUITE_P(files_and_usage, checker_trouble, testing::ValuesIn(trouble_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Small frames for runs over many files: each index its own picture, a
// gradient under noise that no two indices share.
constexpr int small_side = 64;
constexpr std::size_t small_frame_bytes = std::size_t{small_side} * small_side * 3 / 2;

std::string small_picture(unsigned index)
{
    constexpr std::size_t small_luma_bytes = std::size_t{small_side} * small_side;
    std::string frame(small_frame_bytes, '\0');
    unsigned state = 2654435761U * (index + 1);
    const auto noise = [&state](unsigned range) {
        state = state * 1103515245U + 12345U;
        return (state >> 16U) % range;
    };
    for (std::size_t at = 0; at < small_luma_bytes; ++at) {
        const std::size_t level =
            40 + (at / small_side + at % small_side + std::size_t{37} * index) % 128 + noise(60);
        frame[at] = static_cast<char>(level);
    }
    for (std::size_t at = small_luma_bytes; at < small_frame_bytes; ++at) {
        frame[at] = static_cast<char>(100 + noise(56));
    }
    return frame;
}

// The same picture read again by a sensor: every luma byte one level off.
std::string read_again(const std::string &frame)
{
    std::string again = frame;
    for (std::size_t at = 0; at < std::size_t{small_side} * small_side; ++at) {
        again[at] = static_cast<char>(frame[at] + (at % 2 == 0 ? 1 : -1));
    }
    return again;
}

// Runs over several files at once: copies named after the first of them,
// however many files came before; an earlier file changed since it was read;
// a file that shrinks while it is read; and an unreadable file between two
// frames, which leaves no frame before the next to compare it with.
struct file_list_case {
    const char *name;
    // Writes the files into the directory; gives the checker's arguments after --json.
    std::vector<std::string> (*make)(const std::string &dir);
    // At the first read of the first file, the second is cut or grown to size.
    std::string resize_when_read;
    std::string resize_file;
    std::size_t resize_to;
    int shell_status;
    std::string error; // standard error holds it; empty for none at all
    // Frames by their place in the report: their verdicts and the file they copy.
    std::vector<std::tuple<std::size_t, std::vector<std::string>, std::string>> frames;
};

void PrintTo(const file_list_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<file_list_case> file_list_cases = {
    {"three_copies",
     [](const std::string &dir) {
         for (const char *name : {"a.yuv", "b.yuv", "c.yuv"}) {
             write_file(dir + "/" + name, small_picture(0));
         }
         return std::vector<std::string>{"a.yuv", "b.yuv", "c.yuv"};
     },
     "",
     "",
     0,
     1,
     "",
     {{0, {}, ""}, {1, {"identical"}, "a.yuv"}, {2, {"identical"}, "a.yuv"}}},
    // Frames of one value are alike by their nature: zero or constant
    // alone, not identical.
    {"copies_of_one_value",
     [](const std::string &dir) {
         write_file(dir + "/a.yuv", std::string(small_frame_bytes, '\0'));
         write_file(dir + "/b.yuv", std::string(small_frame_bytes, '\0'));
         write_file(dir + "/c.yuv", std::string(small_frame_bytes, '\x51'));
         write_file(dir + "/d.yuv", std::string(small_frame_bytes, '\x51'));
         return std::vector<std::string>{"a.yuv", "b.yuv", "c.yuv", "d.yuv"};
     },
     "",
     "",
     0,
     1,
     "",
     {{0, {"zero"}, ""}, {1, {"zero"}, ""}, {2, {"constant"}, ""}, {3, {"constant"}, ""}}},
    {"copies_after_100_files",
     [](const std::string &dir) {
         std::vector<std::string> names;
         for (unsigned index = 0; index < 100; ++index) {
             names.push_back("frame" + std::to_string(index) + ".yuv");
             write_file(dir + "/" + names.back(), small_picture(index));
         }
         write_file(dir + "/copy_of_0.yuv", small_picture(0));
         write_file(dir + "/copy_of_70.yuv", small_picture(70));
         names.emplace_back("copy_of_0.yuv");
         names.emplace_back("copy_of_70.yuv");
         return names;
     },
     "",
     "",
     0,
     1,
     "",
     {{0, {}, ""},
      {70, {}, ""},
      {99, {}, ""},
      {100, {"identical"}, "frame0.yuv"},
      {101, {"identical"}, "frame70.yuv"}}},
    // The first file grows by a byte before the second, its copy, is read.
    {"earlier_file_grown_by_a_byte",
     [](const std::string &dir) {
         write_file(dir + "/a.yuv", small_picture(0));
         write_file(dir + "/b.yuv", small_picture(0));
         return std::vector<std::string>{"a.yuv", "b.yuv"};
     },
     "b.yuv",
     "a.yuv",
     small_frame_bytes + 1,
     1,
     "",
     // Not the same bytes as a.yuv is now, but its rows are a.yuv's rows.
     {{0, {}, ""}, {1, {"near-identical", "copied"}, ""}}},
    {"shrinks_while_read",
     [](const std::string &dir) {
         write_file(dir + "/a.yuv", small_picture(0));
         write_file(dir + "/shrinking.yuv", small_picture(1));
         write_file(dir + "/b.yuv", read_again(small_picture(0)));
         return std::vector<std::string>{"a.yuv", "shrinking.yuv", "b.yuv"};
     },
     "shrinking.yuv",
     "shrinking.yuv",
     small_frame_bytes / 2,
     2,
     "dual_mipi_min_check: shrinking.yuv: shorter than it was\n",
     {{0, {}, ""}, {1, {}, ""}}},
    {"directory_between_frames",
     [](const std::string &dir) {
         write_file(dir + "/a.yuv", small_picture(0));
         fs::create_directory(dir + "/a_directory");
         write_file(dir + "/b.yuv", read_again(small_picture(0)));
         return std::vector<std::string>{"a.yuv", "a_directory", "b.yuv"};
     },
     "",
     "",
     0,
     2,
     "dual_mipi_min_check: a_directory: is a directory\n",
     {{0, {}, ""}, {1, {}, ""}}},
    {"missing_file_between_frames",
     [](const std::string &dir) {
         write_file(dir + "/a.yuv", small_picture(0));
         write_file(dir + "/b.yuv", read_again(small_picture(0)));
         return std::vector<std::string>{"a.yuv", "missing.yuv", "b.yuv"};
     },
     "",
     "",
     0,
     2,
     "dual_mipi_min_check: missing.yuv: No such file or directory\n",
     {{0, {}, ""}, {1, {}, ""}}},
    // The frame read again right after the first is near-identical to it.
    {"read_again_next_to_it",
     [](const std::string &dir) {
         write_file(dir + "/a.yuv", small_picture(0));
         write_file(dir + "/b.yuv", read_again(small_picture(0)));
         return std::vector<std::string>{"a.yuv", "b.yuv"};
     },
     "",
     "",
     0,
     0,
     "",
     {{0, {}, ""}, {1, {"near-identical"}, ""}}},
    // A capture's frames are a pair, cam0's and cam1's; the next capture's
    // cam0 is paired with none, though it reads the same sensor again.
    {"captures_in_pairs",
     [](const std::string &dir) {
         fs::create_directory(dir + "/run1");
         fs::create_directory(dir + "/run2");
         // One picture read again and again, its bytes a level further off each time.
         std::string picture = small_picture(0);
         for (const char *name : {"run1/cam0_64x64_nv12.yuv", "run1/cam1_64x64_nv12.yuv",
                                  "run2/cam0_64x64_nv12.yuv", "other.yuv", "cam1_64x64_nv12.yuv"}) {
             write_file(dir + "/" + name, picture);
             picture = read_again(picture);
         }
         return std::vector<std::string>{"run1/cam0_64x64_nv12.yuv", "run1/cam1_64x64_nv12.yuv",
                                         "run2/cam0_64x64_nv12.yuv", "other.yuv",
                                         "cam1_64x64_nv12.yuv"};
     },
     "",
     "",
     0,
     0,
     "",
     {{0, {}, ""},
      {1, {"near-identical"}, ""},
      {2, {}, ""},
      // Other names each beside the file before them; cam1 beside a file
      // that is no cam0's: no pair.
      {3, {"near-identical"}, ""},
      {4, {}, ""}}},
};

class file_list : public testing::TestWithParam<file_list_case> {};

TEST_P(file_list, names_the_right_earlier_file)
{
    const file_list_case &row = GetParam();
    scratch_dir scratch;
    std::vector<std::string> args = row.make(scratch.path);
    args.insert(args.begin(), {"--json", "--size", "64x64"});
    program_run request;
    request.program = checker_path;
    request.working_dir = scratch.path;
    request.args = args;
    if (!row.resize_file.empty()) {
        request.preload = read_hook_shim_path;
        request.env = {{"RESIZE_WHEN_READ", scratch.path + "/" + row.resize_when_read},
                       {"RESIZE_FILE", scratch.path + "/" + row.resize_file},
                       {"RESIZE_TO", std::to_string(row.resize_to)}};
    }
    const program_result result = run_program(request);
    ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.err;
    EXPECT_FALSE(result.kill_deadline_passed);
    EXPECT_EQ(result.shell_status, row.shell_status) << result.out << result.err;
    EXPECT_EQ(result.err, row.error);
    for (const auto &[index, verdicts, identical_to] : row.frames) {
        const json_frame frame = frame_in_json(result.out, index);
        ASSERT_TRUE(frame.found) << index << "\n" << result.out;
        EXPECT_EQ(frame.verdicts, verdicts) << frame.line;
        EXPECT_EQ(frame.identical_to, identical_to) << frame.line;
    }
    if (!row.resize_file.empty()) {
        EXPECT_EQ(fs::file_size(scratch.path + "/" + row.resize_file), row.resize_to);
    }
}

INSTANTIATE_TEST_SUITE_P(several_files, file_list, testing::ValuesIn(file_list_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A report whose reader falls behind: standard output a non-blocking pipe
// that fills while its reader is away, so that lines are lost, and that is
// empty again before the last line and the end: no pass, and the write
// error said, though the last writes went through.
TEST(checker, fails_when_part_of_its_report_was_lost)
{
    scratch_dir scratch;
    write_file(scratch.path + "/a.yuv", small_picture(0));
    write_file(scratch.path + "/last.yuv", small_picture(1));
    program_run request;
    request.program = checker_path;
    request.working_dir = scratch.path;
    request.args = {"--size", "64x64"};
    constexpr int copies = 100;
    request.args.insert(request.args.end(), copies, "a.yuv");
    request.args.emplace_back("last.yuv");
    request.out = output_to::nonblocking_pipe_read_late;
    // The reader empties the pipe while the checker reads the last file.
    request.read_after_path = scratch.path + "/at_the_last_file";
    request.preload = read_hook_shim_path;
    request.env = {{"PAUSE_WHEN_READ", scratch.path + "/last.yuv"},
                   {"PAUSE_MARK", request.read_after_path}};
    const program_result result = run_program(request);
    ASSERT_TRUE(result.exited) << "signal " << result.signal;
    EXPECT_FALSE(result.kill_deadline_passed);
    EXPECT_EQ(result.shell_status, 2) << result.err;
    EXPECT_EQ(result.err.rfind("dual_mipi_min_check: write error: ", 0), 0U) << result.err;
    EXPECT_LT(std::count(result.out.begin(), result.out.end(), '\n'), copies) << "nothing lost";
    EXPECT_NE(result.out.find("\nlast.yuv: pass; "), std::string::npos) << result.out;
}

TEST(checker, checks_the_captures_files_when_given_none)
{
    scratch_dir scratch;
    write_file(scratch.path + "/" + cam0_file, stand_in_frame(0));
    const program_result result = check_in_process(scratch.path, {});
    EXPECT_EQ(result.shell_status, 2);
    EXPECT_EQ(result.out.rfind(cam0_file + ": pass, warning: test-pattern; ", 0), 0U) << result.out;
    EXPECT_EQ(result.err, "dual_mipi_min_check: " + cam1_file + ": No such file or directory\n");
}

TEST(checker, tells_its_usage_and_version)
{
    scratch_dir scratch;
    const program_result help = run_checker(scratch.path, {"--help"});
    EXPECT_EQ(help.shell_status, 0);
    EXPECT_EQ(help.out.rfind("Usage: dual_mipi_min_check [--json] [--size WIDTHxHEIGHT] [--png] "
                             "[--show]\n                           [FILE...]\n",
                             0),
              0U)
        << help.out;
    const program_result version = run_checker(scratch.path, {"--version"});
    EXPECT_EQ(version.shell_status, 0);
    // The commit, or unknown for a build outside a clone (the emulated board's).
    EXPECT_TRUE(std::regex_match(
        version.out, std::regex("dual_mipi_min_check 1\\.0 \\(commit ([0-9a-f]{12}|unknown)\\)\n")))
        << version.out;
    // -h as --help, and neither checks a file.
    const program_result short_help = run_checker(scratch.path, {"-h"});
    EXPECT_EQ(short_help.shell_status, 0);
    EXPECT_EQ(short_help.out, help.out);
    EXPECT_EQ(short_help.err, "");
    EXPECT_NE(help.out.find("  -h, --help "), std::string::npos) << help.out;
    // The verdicts' words from the table, wrapped, and the page for the rest.
    EXPECT_NE(help.out.find("\nFails a frame that is wrong-size, zero, constant,"),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("\nWarns of a frame that is dark, grey,"), std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("interlaced.\n"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("flipped.\ndual_mipi_min_check(1) tells what each means"),
              std::string::npos)
        << help.out;
}

// Any file name gives valid JSON: Python's json module reads back the name,
// each byte that is not UTF-8 as U+FFFD.
TEST(checker, writes_valid_json_for_any_file_name)
{
    if (*python_path == '\0') {
        GTEST_SKIP() << "no python3 on this machine to parse the JSON";
    }
    scratch_dir scratch;
    // Well-formed UTF-8 of two, three and four bytes; a stray byte, a
    // sequence cut short, a surrogate's encoding, which UTF-8 forbids, and a
    // four-byte sequence cut after its third byte.
    const std::string hostile =
        "a \"quoted\" \\ name\t\x01\x1f\x7f \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 "
        "\xff\xc3 \xed\xa0\x80 \xf0\x9f\x98 caf\xc0\xa9 \xc1\xbf \xf4\x90\x80\x80 end.yuv";
    const std::string replaced = "\xef\xbf\xbd";
    const std::string expected =
        "a \"quoted\" \\ name\t\x01\x1f\x7f \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 " + replaced +
        replaced + " " + replaced + replaced + replaced + " " + replaced + replaced + replaced +
        " caf" + replaced + replaced + " " + replaced + replaced + " " + replaced + replaced +
        replaced + replaced + " end.yuv";
    write_file(scratch.path + "/" + hostile, stand_in_frame(0));
    write_file(scratch.path + "/copy " + hostile, stand_in_frame(0));

    const program_result result =
        check_in_process(scratch.path, {"--json", hostile, "copy " + hostile});
    EXPECT_EQ(result.shell_status, 1);
    write_file(scratch.path + "/report.json", result.out);
    const program_result parsed =
        run_native(scratch.path, python_path,
                   {"-c",
                    "import json, sys\n"
                    "report = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                    "for frame in report['frames']:\n"
                    "    print(frame['file'].encode('utf-8').hex(), frame['verdicts'],\n"
                    "          frame.get('identical_to', '').encode('utf-8').hex())\n"
                    "print(report['pass'])\n",
                    "report.json"});
    ASSERT_EQ(parsed.shell_status, 0) << parsed.err << result.out;
    const auto hex = [](const std::string &text) {
        std::ostringstream out;
        for (const char byte : text) {
            static const char *digits = "0123456789abcdef";
            out << digits[static_cast<unsigned char>(byte) >> 4U]
                << digits[static_cast<unsigned char>(byte) & 15U];
        }
        return out.str();
    };
    EXPECT_EQ(parsed.out, hex(expected) + " ['test-pattern'] \n" + hex("copy " + expected) +
                              " ['identical', 'test-pattern'] " + hex(expected) + "\nFalse\n");

    // For a person the name keeps to its line, its control characters shown.
    const program_result text = check_in_process(scratch.path, {hostile});
    EXPECT_EQ(text.out.rfind("a \"quoted\" \\ name\\x09\\x01\\x1f\\x7f \xc3\xa9", 0), 0U)
        << text.out;
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 1) << text.out;
}

// --size checks frames of any even size, and a frame of another size is
// wrong-size for it.
TEST(checker, checks_frames_of_the_size_given)
{
    scratch_dir scratch;
    std::string small(std::size_t{1280} * 720 * 3 / 2, '\0');
    fill_test_pattern(small.data(), 1280, 720, 0);
    write_file(scratch.path + "/small.yuv", small);
    write_file(scratch.path + "/full.yuv", stand_in_frame(1));

    const program_result result =
        check_in_process(scratch.path, {"--size", "1280x720", "--json", "small.yuv", "full.yuv"});
    EXPECT_EQ(result.shell_status, 1) << result.out << result.err;
    const json_frame small_frame = frame_in_json(result.out, 0);
    EXPECT_TRUE(small_frame.has_figures) << result.out;
    EXPECT_EQ(small_frame.verdicts, std::vector<std::string>{"test-pattern"});
    EXPECT_EQ(frame_in_json(result.out, 1).verdicts, std::vector<std::string>{"wrong-size"});
    // The size it is: the default's.
    EXPECT_NE(frame_in_json(result.out, 1).line.find(R"("nv12_sizes": ["1920x1080"])"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(check_in_process(scratch.path, {"--size=1280x720", "small.yuv"}).shell_status, 0);
}
// A capture against the stand-in in each of its fault modes, then a check
// of the files it left: the camera at fault fails, the other passes.
struct capture_check_case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> cam0_verdicts;
    std::vector<std::string> cam1_verdicts;
    std::string cam0_stride;
    std::string cam0_json{}; // what cam0's JSON line must hold besides its verdicts
    std::string cam1_json{}; // and cam1's
};

void PrintTo(const capture_check_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<capture_check_case> capture_check_cases = {
    // The stand-in's cameras carry a sensor's noise, as a camera's frames do.
    {"good_cameras", {}, {}, {}, ""},
    {"cam0_blank", {{"SPCDEV_SIM_GRAB_BLANK_HOST0", "1"}}, {"zero"}, {}, ""},
    {"cam1_one_colour", {{"SPCDEV_SIM_GRAB_CONSTANT_HOST1", "1"}}, {}, {"constant"}, ""},
    {"cam1_luma_only", {{"SPCDEV_SIM_GRAB_LUMA_ONLY_HOST1", "1"}}, {}, {"green"}, ""},
    {"cam0_stride_2048", {{"SPCDEV_SIM_GRAB_STRIDE_HOST0", "2048"}}, {"sheared"}, {}, "2048"},
    {"cam1_delivers_cam0s_frame", {{"SPCDEV_SIM_GRAB_SOURCE_HOST1", "0"}}, {}, {"identical"}, ""},
    {"cam0_stride_3840", {{"SPCDEV_SIM_GRAB_STRIDE_HOST0", "3840"}}, {"sheared"}, {}, "3840"},
    {"cam0_first_720_rows", {{"SPCDEV_SIM_GRAB_ROWS_HOST0", "720"}}, {"unfilled"}, {}, ""},
    {"cam1_chroma_half_way", {{"SPCDEV_SIM_GRAB_CHROMA_ROWS_HOST1", "540"}}, {}, {"unfilled"}, ""},
    {"cam0_luma_padded_to_1088",
     {{"SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0", "1088"}},
     {"unfilled", "chroma-offset"},
     {},
     ""},
    {"cam1_reads_cam0s_sensor_again",
     {{"SPCDEV_SIM_GRAB_SOURCE_HOST1", "0"},
      {"SPCDEV_SIM_GRAB_NOISE_HOST0", "5"},
      {"SPCDEV_SIM_GRAB_NOISE_HOST1", "5"}},
     {},
     {"near-identical"},
     ""},
    {"cam1_i420", {{"SPCDEV_SIM_GRAB_I420_HOST1", "1"}}, {}, {"planar"}, ""},
    // The frame faults a board shows, through the noise the stand-in's
    // picture carries.
    {"cam0_torn_at_row_540",
     {{"SPCDEV_SIM_GRAB_TORN_ROW_HOST0", "540"}},
     {"torn"},
     {},
     "",
     R"("torn": 540)"},
    {"cam0_each_row_twice",
     {{"SPCDEV_SIM_GRAB_DOUBLED_HOST0", "1"}},
     {"doubled"},
     {},
     "",
     R"("doubled": [)"},
    {"cam0_chroma_stride_2048",
     {{"SPCDEV_SIM_GRAB_CHROMA_STRIDE_HOST0", "2048"}},
     {"chroma-sheared"},
     {},
     "",
     R"("chroma_stride": 2048)"},
    {"cam0_raw12",
     {{"SPCDEV_SIM_GRAB_RAW12_HOST0", "1"}},
     {"not-nv12"},
     {},
     "",
     R"("looks_like": "raw12")"},
    // The rest of the buffer 0: its luma rows unfilled, its chroma plane green.
    // A MIPI sensor's raw output, 4 pixels in 5 bytes, in place of NV12.
    {"cam0_raw10",
     {{"SPCDEV_SIM_GRAB_RAW10_HOST0", "1"}},
     {"not-nv12"},
     {},
     "",
     R"("looks_like": "raw10")"},
    // A buffer cleared to grey and filled part way.
    {"cam1_grey_after_row_700",
     {{"SPCDEV_SIM_GRAB_GREY_ROWS_HOST1", "700"}},
     {},
     {"unfilled"},
     "",
     "",
     R"("unfilled": {"luma": [700, 1079], "luma_fill": 128})"},
    {"cam0_1280x720",
     {{"SPCDEV_SIM_GRAB_SMALL_HOST0", "1280x720"}},
     {"green", "unfilled", "small-frame"},
     {},
     "",
     R"("holds": [1280, 720])"},
    // The faults of a sensor that a person sees.
    {"cam0_dead_column",
     {{"SPCDEV_SIM_GRAB_DEAD_COLUMN_HOST0", "0"}},
     {"dead-pixels"},
     {},
     "",
     R"("columns": [333])"},
    {"cam0_stuck_row",
     {{"SPCDEV_SIM_GRAB_DEAD_ROW_HOST0", "255"}},
     {"dead-pixels"},
     {},
     "",
     R"("rows": [777])"},
    {"cam0_dead_block",
     {{"SPCDEV_SIM_GRAB_DEAD_BLOCK_HOST0", "0"}},
     {"dead-pixels"},
     {},
     "",
     R"("blocks": [)"},
    {"cam0_interlaced", {{"SPCDEV_SIM_GRAB_INTERLACED_HOST0", "1"}}, {"interlaced"}, {}, ""},
    {"cam0_nv16",
     {{"SPCDEV_SIM_GRAB_NV16_HOST0", "1"}},
     {"not-nv12"},
     {},
     "",
     R"("looks_like": "nv16")"},
    {"cam0_p010",
     {{"SPCDEV_SIM_GRAB_P010_HOST0", "1"}},
     {"not-nv12"},
     {},
     "",
     R"("looks_like": "p010")"},
    // What the second camera of one scene tells: on the later frame.
    {"cam1_two_stops_under",
     {{"SPCDEV_SIM_GRAB_EXPOSURE_HOST1", "-2"}},
     {},
     {"unlike-exposure"},
     "",
     "",
     R"("stops": -2.0)"},
    {"cam1_green",
     {{"SPCDEV_SIM_GRAB_CAST_CB_HOST1", "-30"}, {"SPCDEV_SIM_GRAB_CAST_CR_HOST1", "-30"}},
     {},
     {"unlike-colour"},
     ""},
    {"cam1_u_and_v_swapped",
     {{"SPCDEV_SIM_GRAB_SWAPPED_UV_HOST1", "1"}},
     {},
     {"unlike-colour"},
     "",
     "",
     R"("swapped": true)"},
    {"cam1_mirrored",
     {{"SPCDEV_SIM_GRAB_FLIPPED_HOST1", "horizontal"}},
     {},
     {"flipped"},
     "",
     "",
     R"("flipped": "horizontal")"},
    // The picture as drawn, with no light through a lens.
    {"drawn_pictures",
     {{"SPCDEV_SIM_GRAB_NOISE_HOST0", "0"}, {"SPCDEV_SIM_GRAB_NOISE_HOST1", "0"}},
     {"test-pattern"},
     {"test-pattern"},
     ""},
};

class capture_then_check : public testing::TestWithParam<capture_check_case> {};

TEST_P(capture_then_check, fails_the_camera_at_fault)
{
    const capture_check_case &row = GetParam();
    scratch_dir scratch;
    program_run capture;
    capture.working_dir = scratch.path;
    capture.env = row.env;
    const program_result captured = run_program(capture);
    ASSERT_EQ(captured.shell_status, 0) << captured.out;
    ASSERT_NE(captured.out.find("saved cam1_1920x1080_nv12.yuv\n"), std::string::npos);

    const program_result result = check_in_process(scratch.path, {"--json"});
    const bool pass = failing_verdicts_of(frame_in_json(result.out, 0)).empty() &&
                      failing_verdicts_of(frame_in_json(result.out, 1)).empty();
    EXPECT_EQ(result.shell_status, pass ? 0 : 1) << result.out << result.err;
    const json_frame cam0 = frame_in_json(result.out, 0);
    const json_frame cam1 = frame_in_json(result.out, 1);
    EXPECT_EQ(cam0.verdicts, row.cam0_verdicts) << result.out;
    EXPECT_EQ(cam1.verdicts, row.cam1_verdicts) << result.out;
    EXPECT_EQ(cam0.stride, row.cam0_stride);
    EXPECT_NE(cam0.line.find(row.cam0_json), std::string::npos) << cam0.line;
    EXPECT_NE(cam1.line.find(row.cam1_json), std::string::npos) << cam1.line;
    const bool identical = std::find(row.cam1_verdicts.begin(), row.cam1_verdicts.end(),
                                     "identical") != row.cam1_verdicts.end();
    EXPECT_EQ(cam1.identical_to, identical ? cam0_file : "");
}

INSTANTIATE_TEST_SUITE_P(stand_in, capture_then_check, testing::ValuesIn(capture_check_cases),
                         [](const auto &info) { return std::string(info.param.name); });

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
