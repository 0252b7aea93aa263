// Black-box runs of the checker's two ways to look at a frame: --png,
// whose pictures must be ffmpeg's exact conversion of the frame (ffmpeg 5.1's
// swscale, -sws_flags bicubic+accurate_rnd+full_chroma_int) to within 2
// levels, and --show, run in a real terminal (a tmux pane of known size)
// whose screen must show each bar of the stand-in's frame in its colour.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "checker_runs.h"
#include "program_runner.h"
#include "stand_in.h"
#include "test_config.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t pixel_count = std::size_t{stand_in_width} * stand_in_height;

struct colour {
    double red;
    double green;
    double blue;
};

// BT.601 in limited range, as ffmpeg reads an untagged frame.
colour bt601(int y, int cb, int cr)
{
    const auto clamp = [](double value) { return value < 0 ? 0 : value > 255 ? 255 : value; };
    const double luma = 1.164383 * (y - 16);
    return {clamp(luma + 1.596027 * (cr - 128)),
            clamp(luma - 0.391762 * (cb - 128) - 0.812968 * (cr - 128)),
            clamp(luma + 2.017232 * (cb - 128))};
}

// The colour of the stand-in's frame at a pixel, from its own samples.
colour stand_in_colour(const std::string &frame, std::size_t x, std::size_t y)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(frame[at]); };
    const std::size_t chroma = pixel_count + y / 2 * stand_in_width + x / 2 * 2;
    return bt601(byte(y * stand_in_width + x), byte(chroma), byte(chroma + 1));
}

// Whether this build's checker lacks --png: a constant of the build, false
// where libpng was found, true in the aarch64 preset's cross build.
bool skip_without_png()
{
    return !checker_has_png;
}

// ffmpeg's RGB24 of a raw NV12 frame, or of a picture file it reads: for a
// frame, its exact BT.601 conversion, the chroma interpolated bicubically
// between rows and along them (the default is inexact: it maps Y 235 to 253).
std::string ffmpeg_rgb(const std::string &dir, const std::vector<std::string> &input)
{
    std::vector<std::string> args = {"-v", "error"};
    args.insert(args.end(), input.begin(), input.end());
    for (const char *word : {"-sws_flags", "bicubic+accurate_rnd+full_chroma_int", "-f", "rawvideo",
                             "-pix_fmt", "rgb24", "-y", "converted.rgb"}) {
        args.emplace_back(word);
    }
    const program_result result = run_native(dir, ffmpeg_path, args);
    return result.shell_status == 0 ? read_file(dir + "/converted.rgb") : "";
}

std::string ffmpeg_version(const std::string &dir)
{
    // "ffmpeg version 5.1.9-0+deb12u1 Copyright ...": its first three words.
    const std::string out = run_native(dir, ffmpeg_path, {"-version"}).out;
    return out.substr(0, out.find(' ', out.find(' ', out.find(' ') + 1) + 1));
}

std::vector<std::string> raw_input(const std::string &file)
{
    return {"-f", "rawvideo", "-pixel_format", "nv12", "-video_size", "1920x1080", "-i", file};
}

// A photograph of Debian's mate-backgrounds as a 1920x1080 NV12 frame, with
// noise of sigma 3.1 (ffmpeg's noise filter at strength 6), as a sensor adds.
std::string photograph_frame(const std::string &dir, const std::string &photograph)
{
    const std::string file = dir + "/photograph.yuv";
    const program_result result = run_native(
        dir, ffmpeg_path,
        {"-v", "error", "-i", mate_backgrounds + "/nature/" + photograph, "-vf",
         "scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080,noise=alls=6:allf=t",
         "-frames:v", "1", "-pix_fmt", "nv12", "-f", "rawvideo", "-y", file});
    return result.shell_status == 0 ? read_file(file) : "";
}

// The checker's picture of each frame against ffmpeg's conversion of it.
struct png_case {
    const char *name;
    std::string ffmpeg_source; // empty: the stand-in's bars, or the photograph
    std::string photograph;    // in mate-backgrounds' nature/
    std::string verdicts{};    // of a test source: the drawn ones warn test-pattern
};

void PrintTo(const png_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<png_case> png_cases = {
    {"stand_in_bars", "", "", R"("test-pattern")"},
    {"testsrc2", "testsrc2=size=1920x1080", "", R"("test-pattern")"},
    {"smptehdbars", "smptehdbars=size=1920x1080", "", R"("test-pattern")"},
    {"testsrc2_with_sensor_noise", "testsrc2=size=1920x1080,noise=alls=10:allf=t", ""},
    {"photograph_garden", "", "Garden.jpg"},
    {"photograph_ladybird", "", "LadyBird.jpg"},
    {"photograph_storm", "", "Storm.jpg"},
    {"photograph_yellow_flower", "", "YellowFlower.jpg"},
};

// How one channel of a picture differs from another's.
struct channel_difference {
    double mean = 0;              // signed: a bias shows
    double within_2 = 0;          // the share of values within 2 levels
    double within_2_by_edges = 0; // of the pixels beside a horizontal colour edge
    std::size_t by_edges = 0;     // how many those are
};

// A pixel is beside a horizontal colour edge where its chroma row and the
// next one toward it differ by 16 levels or more in U or V: there the chroma
// must be interpolated between the rows, not taken from the nearest.
bool beside_horizontal_edge(const std::string &frame, std::size_t x, std::size_t y)
{
    const std::size_t own = y / 2;
    const std::size_t other =
        y % 2 == 0 ? (own > 0 ? own - 1 : own) : (own + 1 < stand_in_height / 2 ? own + 1 : own);
    for (std::size_t channel = 0; channel < 2; ++channel) {
        const std::size_t column = x / 2 * 2 + channel;
        const int here =
            static_cast<unsigned char>(frame[pixel_count + own * stand_in_width + column]);
        const int there =
            static_cast<unsigned char>(frame[pixel_count + other * stand_in_width + column]);
        if (std::abs(here - there) >= 16) {
            return true;
        }
    }
    return false;
}

channel_difference compare_channel(const std::string &frame, const std::string &ours,
                                   const std::string &theirs, std::size_t channel)
{
    channel_difference result;
    std::size_t within = 0;
    std::size_t within_by_edges = 0;
    for (std::size_t pixel = 0; pixel < pixel_count; ++pixel) {
        const std::size_t at = pixel * 3 + channel;
        const int difference =
            static_cast<unsigned char>(ours[at]) - static_cast<unsigned char>(theirs[at]);
        result.mean += difference;
        within += std::abs(difference) <= 2 ? 1 : 0;
        if (beside_horizontal_edge(frame, pixel % stand_in_width, pixel / stand_in_width)) {
            ++result.by_edges;
            within_by_edges += std::abs(difference) <= 2 ? 1 : 0;
        }
    }
    result.mean /= static_cast<double>(pixel_count);
    result.within_2 = static_cast<double>(within) / static_cast<double>(pixel_count);
    result.within_2_by_edges = result.by_edges == 0 ? 1.0
                                                    : static_cast<double>(within_by_edges) /
                                                          static_cast<double>(result.by_edges);
    return result;
}

class png_picture : public testing::TestWithParam<png_case> {};

TEST_P(png_picture, is_ffmpegs_exact_conversion_within_2_levels)
{
    const png_case &row = GetParam();
    // cppcheck-suppress knownConditionTrueFalse
    if (skip_without_png()) {
        GTEST_SKIP() << "this build's checker has no --png: libpng was not found";
    }
    // ffmpeg converts every frame, the photographs' too.
    if (const std::string missing =
            missing_for(row.photograph.empty() ? made_from::ffmpeg : made_from::photographs);
        !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string frame =
        !row.photograph.empty()     ? photograph_frame(scratch.path, row.photograph)
        : row.ffmpeg_source.empty() ? stand_in_frame(0)
                                    : ffmpeg_frame(scratch.path, row.ffmpeg_source);
    ASSERT_EQ(frame.size(), frame_bytes);
    write_file(scratch.path + "/frame.yuv", frame);

    const program_result result = run_checker(scratch.path, {"--png", "--json", "frame.yuv"});
    // The photographs may pass or warn; the test sources pass.
    if (row.photograph.empty()) {
        EXPECT_EQ(result.shell_status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find("\"verdicts\": [" + row.verdicts + R"(], "png": "frame.png"})"),
                  std::string::npos)
            << result.out;
    } else {
        EXPECT_LE(result.shell_status, 1) << result.out << result.err;
        EXPECT_NE(result.out.find(R"("png": "frame.png"})"), std::string::npos) << result.out;
    }

    const std::string ours = ffmpeg_rgb(scratch.path, {"-i", "frame.png"});
    const std::string theirs = ffmpeg_rgb(scratch.path, raw_input("frame.yuv"));
    ASSERT_EQ(ours.size(), pixel_count * 3) << "the picture is not 1920x1080 RGB";
    ASSERT_EQ(theirs.size(), ours.size());
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const channel_difference difference = compare_channel(frame, ours, theirs, channel);
        const std::string against =
            "channel " + std::to_string(channel) + " against " + ffmpeg_version(scratch.path);
        EXPECT_NEAR(difference.mean, 0.0, 0.3) << against;
        EXPECT_GE(difference.within_2, 0.97) << against;
        EXPECT_GE(difference.within_2_by_edges, 0.97)
            << against << ", of " << difference.by_edges << " beside horizontal colour edges";
    }
}

INSTANTIATE_TEST_SUITE_P(against_ffmpeg, png_picture, testing::ValuesIn(png_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A picture's mode is what a new file gets under the umask, as any program's.
struct png_mode_case {
    const char *name;
    unsigned umask;
    unsigned mode;
};

void PrintTo(const png_mode_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<png_mode_case> png_mode_cases = {
    {"usual_umask_022", 022, 0644},
    {"private_umask_077", 077, 0600},
    {"group_umask_002", 002, 0664},
};

class png_mode : public testing::TestWithParam<png_mode_case> {};

TEST_P(png_mode, follows_the_umask)
{
    const png_mode_case &row = GetParam();
    // cppcheck-suppress knownConditionTrueFalse
    if (skip_without_png()) {
        GTEST_SKIP() << "this build's checker has no --png: libpng was not found";
    }
    scratch_dir scratch;
    write_file(scratch.path + "/frame.yuv", stand_in_frame(0));
    program_run request;
    request.program = checker_path;
    request.working_dir = scratch.path;
    request.args = {"--png", "frame.yuv"};
    request.umask = row.umask;
    const program_result result = run_program(request);
    EXPECT_EQ(result.shell_status, 0) << result.out << result.err;
    struct stat status {};
    ASSERT_EQ(stat((scratch.path + "/frame.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777U, row.mode);
}

INSTANTIATE_TEST_SUITE_P(under_umasks, png_mode, testing::ValuesIn(png_mode_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A frame that fails still gets its picture, one that cannot be shown gets
// none, and an old picture is replaced whole: a new file renamed over it,
// nothing left beside it.
TEST(png, pictures_a_failing_frame_and_replaces_an_old_picture_whole)
{
    // cppcheck-suppress knownConditionTrueFalse
    if (skip_without_png()) {
        GTEST_SKIP() << "this build's checker has no --png: libpng was not found";
    }
    scratch_dir scratch;
    std::string green = stand_in_frame(1);
    green.replace(pixel_count, frame_bytes - pixel_count, frame_bytes - pixel_count, '\0');
    write_file(scratch.path + "/green.yuv", green);
    write_file(scratch.path + "/short.yuv", green.substr(0, 1000));
    write_file(scratch.path + "/green.png", "an old picture");
    struct stat old_status {};
    ASSERT_EQ(stat((scratch.path + "/green.png").c_str(), &old_status), 0);

    const program_result result =
        run_checker(scratch.path, {"--png", "--json", "green.yuv", "short.yuv"});
    EXPECT_EQ(result.shell_status, 1) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(R"("verdicts": ["green", "test-pattern"], "png": "green.png"})"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("short.png"), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(scratch.path + "/short.png"));
    const std::string picture = read_file(scratch.path + "/green.png");
    EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
    struct stat new_status {};
    ASSERT_EQ(stat((scratch.path + "/green.png").c_str(), &new_status), 0);
    EXPECT_NE(new_status.st_ino, old_status.st_ino) << "written in place, not renamed over";
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(scratch.path)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"green.png", "green.yuv", "short.yuv"}));

    // The text report does not change with --png.
    const program_result text = run_checker(scratch.path, {"--png", "green.yuv"});
    EXPECT_EQ(text.out, run_checker(scratch.path, {"green.yuv"}).out);
}

// A picture that cannot be written: one line naming it, status 2, the old
// picture (or what stands in its place) left as it was, the report whole.
TEST(png, says_so_when_a_picture_cannot_be_written)
{
    // cppcheck-suppress knownConditionTrueFalse
    if (skip_without_png()) {
        GTEST_SKIP() << "this build's checker has no --png: libpng was not found";
    }
    scratch_dir scratch;
    write_file(scratch.path + "/frame.yuv", stand_in_frame(0));
    fs::create_directory(scratch.path + "/frame.png");
    const program_result in_the_way = run_checker(scratch.path, {"--png", "frame.yuv"});
    EXPECT_EQ(in_the_way.shell_status, 2);
    EXPECT_EQ(in_the_way.out.rfind("frame.yuv: pass, warning: test-pattern; ", 0), 0U)
        << in_the_way.out;
    EXPECT_EQ(in_the_way.err, "dual_mipi_min_check: frame.png: Is a directory\n");
    EXPECT_TRUE(fs::is_directory(scratch.path + "/frame.png"));
    // The new picture, that could not be renamed over it, gone.
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(scratch.path)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"frame.png", "frame.yuv"}));

    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into a directory whatever its permissions";
    }
    fs::create_directory(scratch.path + "/locked");
    write_file(scratch.path + "/locked/frame.yuv", stand_in_frame(0));
    write_file(scratch.path + "/locked/frame.png", "an old picture");
    chmod((scratch.path + "/locked").c_str(), 0555);
    const program_result locked = run_checker(scratch.path, {"--png", "locked/frame.yuv"});
    chmod((scratch.path + "/locked").c_str(), 0755);
    EXPECT_EQ(locked.shell_status, 2);
    EXPECT_EQ(locked.err, "dual_mipi_min_check: locked/frame.png: Permission denied\n");
    EXPECT_EQ(read_file(scratch.path + "/locked/frame.png"), "an old picture");
}

// A picture larger than the file size limit, by far (libpng's writes fail)
// or by one byte (the last flush fails): one line naming it, status 2, the
// old picture left, nothing left beside it.
TEST(png, says_so_when_a_picture_exceeds_the_file_size_limit)
{
    // cppcheck-suppress knownConditionTrueFalse
    if (skip_without_png()) {
        GTEST_SKIP() << "this build's checker has no --png: libpng was not found";
    }
    scratch_dir scratch;
    write_file(scratch.path + "/limited.yuv", stand_in_frame(0));
    ASSERT_EQ(run_checker(scratch.path, {"--png", "limited.yuv"}).shell_status, 0);
    const auto picture_size = static_cast<long>(fs::file_size(scratch.path + "/limited.png"));
    for (const long limit : {4096L, picture_size - 1}) {
        write_file(scratch.path + "/limited.png", "an old picture");
        program_run limited_run;
        limited_run.program = checker_path;
        limited_run.working_dir = scratch.path;
        limited_run.args = {"--png", "limited.yuv"};
        limited_run.file_size_limit = limit;
        const program_result limited = run_program(limited_run);
        EXPECT_EQ(limited.shell_status, 2) << limit << ": " << limited.out << limited.err;
        EXPECT_EQ(limited.out.rfind("limited.yuv: pass, warning: test-pattern; ", 0), 0U)
            << limited.out;
        // A gcov build's own writing of its counts at exit meets the limit too.
        static const std::regex gcov_lines("libgcov profiling error:[^\n]*\n");
        EXPECT_EQ(std::regex_replace(limited.err, gcov_lines, ""),
                  "dual_mipi_min_check: limited.png: File too large\n")
            << limit;
        EXPECT_EQ(read_file(scratch.path + "/limited.png"), "an old picture") << limit;
        EXPECT_FALSE(std::any_of(fs::directory_iterator(scratch.path), fs::directory_iterator(),
                                 [](const fs::directory_entry &entry) {
                                     return entry.path().filename().string().rfind("limited.png.",
                                                                                   0) == 0;
                                 }))
            << limit;
    }
}

TEST(png, is_refused_in_a_build_without_libpng)
{
    if (checker_has_png) {
        GTEST_SKIP() << "this build's checker has --png";
    }
    scratch_dir scratch;
    const program_result result = run_checker(scratch.path, {"--png", "frame.yuv"});
    EXPECT_EQ(result.shell_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("--png: this build has no PNG pictures"), std::string::npos);
}

// One character cell of the screen as tmux gives it back.
struct cell {
    std::string text;
    int foreground = -1; // 0xRRGGBB, or 0x1000000 + a palette entry; -1 the default
    int background = -1;
};

constexpr int palette_flag = 0x1000000;

// The 256-colour palette's entry as RGB, for entries from 16 on.
colour palette_colour(int entry)
{
    if (entry >= 232) {
        const double grey = 8 + 10 * (entry - 232);
        return {grey, grey, grey};
    }
    // The cube's six levels: 0, then 95 to 255 in steps of 40.
    const auto level = [](int step) { return step == 0 ? 0.0 : 55.0 + 40.0 * step; };
    const int index = entry - 16;
    return {level(index / 36), level(index / 6 % 6), level(index % 6)};
}

colour colour_of(int code)
{
    if ((code & palette_flag) != 0) {
        return palette_colour(code - palette_flag);
    }
    return {static_cast<double>(code >> 16), static_cast<double>((code >> 8) & 255),
            static_cast<double>(code & 255)};
}

double distance(const colour &a, const colour &b)
{
    return std::sqrt((a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
                     (a.blue - b.blue) * (a.blue - b.blue));
}

// The nearest entry of the palette's cube and greys, by trying them all.
int nearest_palette_entry(const colour &wanted)
{
    int best = 16;
    for (int entry = 17; entry < 256; ++entry) {
        if (distance(palette_colour(entry), wanted) < distance(palette_colour(best), wanted)) {
            best = entry;
        }
    }
    return best;
}

// The 8 colours of the linux console and an ANSI terminal (the VGA's),
// the entries 0 to 7.
constexpr std::array<std::array<int, 3>, 8> basic_palette = {{{0, 0, 0},
                                                              {170, 0, 0},
                                                              {0, 170, 0},
                                                              {170, 85, 0},
                                                              {0, 0, 170},
                                                              {170, 0, 170},
                                                              {0, 170, 170},
                                                              {170, 170, 170}}};

int nearest_basic_entry(const colour &wanted)
{
    const auto of = [](std::size_t entry) {
        const auto &rgb = basic_palette.at(entry);
        return colour{static_cast<double>(rgb[0]), static_cast<double>(rgb[1]),
                      static_cast<double>(rgb[2])};
    };
    std::size_t best = 0;
    for (std::size_t entry = 1; entry < basic_palette.size(); ++entry) {
        if (distance(of(entry), wanted) < distance(of(best), wanted)) {
            best = entry;
        }
    }
    return static_cast<int>(best);
}

// capture-pane -e's lines as cells: its SGR sequences read for colours.
std::vector<std::vector<cell>> screen_cells(const std::string &screen)
{
    std::vector<std::vector<cell>> lines(1);
    int foreground = -1;
    int background = -1;
    for (std::size_t at = 0; at < screen.size();) {
        if (screen[at] == '\n') {
            lines.emplace_back();
            ++at;
            continue;
        }
        if (screen.compare(at, 2, "\x1b[") == 0) {
            const std::size_t end = screen.find('m', at);
            std::vector<int> numbers;
            std::istringstream parameters(screen.substr(at + 2, end - at - 2));
            for (std::string number; std::getline(parameters, number, ';');) {
                numbers.push_back(number.empty() ? 0 : std::stoi(number));
            }
            if (numbers.empty()) {
                numbers.push_back(0);
            }
            for (std::size_t index = 0; index < numbers.size(); ++index) {
                const int code = numbers[index];
                int *target = code == 38 ? &foreground : code == 48 ? &background : nullptr;
                if (target != nullptr && index + 1 < numbers.size() && numbers[index + 1] == 5) {
                    *target = palette_flag + numbers[index + 2];
                    index += 2;
                } else if (target != nullptr && index + 1 < numbers.size() &&
                           numbers[index + 1] == 2) {
                    *target =
                        numbers[index + 2] << 16 | numbers[index + 3] << 8 | numbers[index + 4];
                    index += 4;
                } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
                    foreground = palette_flag + code % 10 + (code >= 90 ? 8 : 0);
                } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
                    background = palette_flag + code % 10 + (code >= 100 ? 8 : 0);
                } else if (code == 0) {
                    foreground = background = -1;
                } else if (code == 39) {
                    foreground = -1;
                } else if (code == 49) {
                    background = -1;
                }
            }
            at = end + 1;
            continue;
        }
        std::size_t length = 1;
        while (at + length < screen.size() &&
               (static_cast<unsigned char>(screen[at + length]) & 0xc0U) == 0x80U) {
            ++length;
        }
        lines.back().push_back({screen.substr(at, length), foreground, background});
        at += length;
    }
    return lines;
}

std::string shell_quoted(const std::string &word)
{
    std::string quoted = "'";
    for (const char character : word) {
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return quoted + "'";
}

// What a tmux pane showed at the end of a run: its visible lines with their
// escapes, the same lines as text with wrapped lines joined, and how many
// lines scrolled off its top.
struct pane_screen {
    std::string cells;
    std::string joined_text;
    std::string history_lines;
};

// The checker run with args in a tmux pane of columns x lines, in dir, with
// the locale and COLORTERM given, and TERM as term_setting's shell words
// before the command set it ("TERM=vt220", "env -u TERM"; none: the pane's
// own); the screen afterwards, once it shows last_line.
pane_screen screen_of_a_run(const std::string &dir, int columns, int lines, const std::string &lang,
                            const std::string &colorterm, const std::vector<std::string> &args,
                            const std::string &last_line, const std::string &term_setting = "",
                            bool no_size = false)
{
    std::string command;
    if (!term_setting.empty()) {
        command += term_setting + ' ';
    }
    if (const char *wrapper = std::getenv("CAPTURE_TEST_WRAPPER"); wrapper != nullptr) {
        command += wrapper;
        command += ' ';
    }
    std::istringstream emulator(test_emulator);
    for (std::string part; std::getline(emulator, part, ';');) {
        command += shell_quoted(part) + ' ';
    }
    command += shell_quoted(checker_path);
    for (const std::string &arg : args) {
        command += ' ' + shell_quoted(arg);
    }
    // Its errors to a file, so that the screen holds what the checker drew.
    // A serial console's size, as stty leaves it: 0x0.
    command = "cd " + shell_quoted(dir) + " && " + (no_size ? "stty rows 0 cols 0 && " : "") +
              command + " 2>errors; echo $? >status; sleep 600";
    const std::string server = "picture_test_" + std::to_string(getpid());
    run_native(dir, tmux_path, {"-L",          server,
                                "-f",          "/dev/null",
                                "new-session", "-d",
                                "-x",          std::to_string(columns),
                                "-y",          std::to_string(lines),
                                "-e",          "LANG=" + lang,
                                "-e",          "LC_ALL=" + lang,
                                "-e",          "COLORTERM=" + colorterm,
                                "-e",          "COLUMNS=",
                                "-e",          "LINES=",
                                "sh",          "-c",
                                command});
    for (int waited = 0; waited < 300 && !fs::exists(dir + "/status"); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // tmux reads the pane's output on its own time: the screen is taken
    // again until it holds the checker's last line, for 10 s at most.
    pane_screen screen;
    for (int tries = 0; tries < 100; ++tries) {
        screen.joined_text =
            run_native(dir, tmux_path, {"-L", server, "capture-pane", "-p", "-J", "-t", "0"}).out;
        if (screen.joined_text.find(last_line) != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    screen.cells =
        run_native(dir, tmux_path, {"-L", server, "capture-pane", "-p", "-e", "-N", "-t", "0"}).out;
    screen.history_lines =
        run_native(dir, tmux_path,
                   {"-L", server, "display-message", "-p", "-t", "0", "#{history_size}"})
            .out;
    run_native(dir, tmux_path, {"-L", server, "kill-server"});
    return screen;
}

struct show_case {
    const char *name;
    int columns;
    int lines;
    std::string lang;
    std::string colorterm;
    bool side_by_side;
    // Long names and the second frame a copy of the first: report lines of
    // 300 characters and more, that wrap.
    bool failing;
    std::string term{};          // empty: the pane's own
    bool no_size{};              // the pane's size set to 0x0
    std::size_t width{};         // of each picture, where held to one
    std::size_t picture_lines{}; // of each, where held to a number; else 8 at least
    // The frames as the stand-in's cameras deliver them, with their noise:
    // no test-pattern warning, report lines of 105 characters.
    bool camera_noise{};
};

void PrintTo(const show_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<show_case> show_cases = {
    {"wide_24_bit", 124, 50, "C.UTF-8", "truecolor", true, false},
    {"wide_256_colours", 124, 50, "C.UTF-8", "", true, false},
    {"narrow_24_bit", 70, 90, "C.UTF-8", "24bit", false, false},
    {"short_and_wide", 200, 20, "C.UTF-8", "truecolor", true, false},
    {"serial_console", 124, 60, "C", "truecolor", true, false},
    {"ssh_80x24", 80, 24, "C.UTF-8", "truecolor", true, true},
    {"ssh_80x24_serial_console", 80, 24, "C", "", true, true},
    {"narrow_70x50", 70, 50, "C.UTF-8", "truecolor", false, true},
    {"medium_100x30", 100, 30, "C.UTF-8", "truecolor", true, true},
    {"tall_100_columns", 100, 60, "C.UTF-8", "truecolor", true, false},
    {"large_180x55", 180, 55, "C.UTF-8", "", true, true},
    // The narrowest side by side, and the widest one above the other.
    {"exactly_82_columns", 82, 60, "C.UTF-8", "", true, false, "", false, 40},
    {"81_columns", 81, 90, "C.UTF-8", "", false, false, "", false, 81},
    {"xterm_256_colours", 124, 50, "C.UTF-8", "", true, false, "xterm"},
    {"linux_console_8_colours", 124, 60, "C", "", true, false, "linux"},
    {"ansi_8_colours", 124, 50, "C.UTF-8", "", true, false, "ansi"},
    {"xterm_24_bit", 124, 50, "C.UTF-8", "truecolor", true, false, "xterm"},
    // Both pictures, their names and the reports (3 rows each) in 12 lines.
    {"small_40x12", 40, 12, "C.UTF-8", "", true, false, "", false, 14, 4, true},
    {"small_40x12_in_8_colours", 40, 12, "C", "", true, false, "linux", false, 14, 4, true},
    // The least height at 80 columns: pictures of one line, their names and
    // the reports (2 rows each).
    {"least_80x7", 80, 7, "C.UTF-8", "", true, false, "", false, 3, 1, true},
    // Taken as 80x24, the likeliest screen.
    {"serial_console_of_no_size", 80, 24, "C", "", true, true, "", true},
    {"no_size_in_half_blocks", 80, 24, "C.UTF-8", "", true, true, "", true},
};

std::string text_of(const std::vector<cell> &line)
{
    std::string text;
    for (const cell &each : line) {
        text += each.text;
    }
    return text;
}

// A picture's width for its height in square pixels, as the frame's: to
// within a tenth, or a column where it is small.
void expect_aspect_kept(double square_rows, std::size_t width)
{
    const double kept = square_rows * 1920.0 / 1080.0;
    EXPECT_NEAR(static_cast<double>(width), kept, std::max(1.0, kept / 10)) << square_rows;
}

// The column of a line's first two cells of '|', the gap between two
// pictures; npos where there are none.
std::size_t gap_column(const std::vector<cell> &line)
{
    for (std::size_t column = 0; column + 1 < line.size(); ++column) {
        if (line[column].text == "|" && line[column + 1].text == "|") {
            return column;
        }
    }
    return std::string::npos;
}

// The checker's report of the two frames, line by line, as it prints it
// without --show.
std::vector<std::string> report_lines_of(const std::string &dir,
                                         const std::array<std::string, 2> &names)
{
    const program_result report = run_checker(dir, {names[0], names[1]});
    std::vector<std::string> lines;
    std::istringstream text(report.out);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

class preview : public testing::TestWithParam<show_case> {};

TEST_P(preview, shows_both_frames_and_their_reports_within_the_pane)
{
    const show_case &row = GetParam();
    if (*tmux_path == '\0') {
        GTEST_SKIP() << "no tmux on this machine for a terminal";
    }
    scratch_dir scratch;
    const std::string long_part = row.failing ? "_from_the_bench_board_under_test_today" : "";
    const std::array<std::string, 2> names = {"cam0" + long_part + "_1920x1080_nv12.yuv",
                                              "cam1" + long_part + "_1920x1080_nv12.yuv"};
    const int second_host = row.failing ? 0 : 1;
    const std::array<std::string, 2> frames = {
        row.camera_noise ? camera_frame(0) : stand_in_frame(0),
        row.camera_noise ? camera_frame(second_host) : stand_in_frame(second_host)};
    write_file(scratch.path + "/" + names[0], frames[0]);
    write_file(scratch.path + "/" + names[1], frames[1]);
    const std::vector<std::string> report_lines = report_lines_of(scratch.path, names);
    ASSERT_FALSE(report_lines.empty());
    if (row.failing) {
        ASSERT_GT(report_lines.back().size(), 300U);
    }
    const pane_screen screen =
        screen_of_a_run(scratch.path, row.columns, row.lines, row.lang, row.colorterm,
                        {"--show", names[0], names[1]}, report_lines.back(),
                        row.term.empty() ? "" : "TERM=" + shell_quoted(row.term), row.no_size);
    ASSERT_EQ(read_file(scratch.path + "/status"), row.failing ? "1\n" : "0\n")
        << read_file(scratch.path + "/errors");

    // Nothing scrolled off the top, and every report line is on the screen.
    EXPECT_EQ(screen.history_lines, "0\n") << screen.joined_text;
    for (const std::string &line : report_lines) {
        EXPECT_NE(screen.joined_text.find(line + "\n"), std::string::npos)
            << line << "\nis not on the screen:\n"
            << screen.joined_text;
    }
    const std::vector<std::vector<cell>> lines = screen_cells(screen.cells);

    // The pictures: the lines of coloured cells from the top, up to the first name line.
    std::size_t name_line = 0;
    while (name_line < lines.size() && !lines[name_line].empty() &&
           lines[name_line][0].background != -1) {
        ++name_line;
    }
    if (row.picture_lines != 0) {
        EXPECT_EQ(name_line, row.picture_lines) << screen.cells;
    } else {
        EXPECT_GE(name_line, 8U) << screen.cells;
    }
    ASSERT_GE(name_line, 1U) << screen.cells;
    ASSERT_LT(name_line, lines.size());
    const bool half_blocks = row.lang != "C";
    const bool eight_colours = row.colorterm.empty() && (row.term == "ansi" || row.term == "linux");
    const std::string names_line = text_of(lines[name_line]);
    std::size_t width = 0;
    if (row.side_by_side) {
        width = gap_column(lines[0]);
        ASSERT_NE(width, std::string::npos) << screen.cells;
    } else {
        while (width < lines[0].size() && lines[0][width].background != -1) {
            ++width;
        }
    }
    // Each name, as much of it as the picture's width holds.
    EXPECT_EQ(names_line.rfind(names[0].substr(0, width), 0), 0U) << names_line;
    const std::size_t second_name_line = row.side_by_side ? name_line : 2 * name_line + 1;
    ASSERT_LT(second_name_line, lines.size()) << screen.cells;
    EXPECT_NE(text_of(lines[second_name_line]).find(names[1].substr(0, width)), std::string::npos)
        << text_of(lines[second_name_line]);
    if (row.side_by_side) {
        if (row.width == 0) {
            EXPECT_GE(width, row.columns >= 82 ? 40U : 8U);
        }
        // The gap between them: '|' on a colour of its own, on every line,
        // unlike the pictures' edges beside it where there are more than 8
        // colours (in 8, the grey is the light grey bar's).
        const int gap = lines[0][width].background;
        for (std::size_t line = 0; line < name_line; ++line) {
            ASSERT_GT(lines[line].size(), width + 2) << "line " << line;
            for (const std::size_t column : {width, width + 1}) {
                EXPECT_EQ(lines[line][column].text, "|") << "line " << line;
                EXPECT_EQ(lines[line][column].background, gap) << "line " << line;
            }
            if (!eight_colours) {
                EXPECT_NE(gap, lines[line][width - 1].background) << "line " << line;
                EXPECT_NE(gap, lines[line][width + 2].background) << "line " << line;
            }
        }
        EXPECT_NE(gap, -1);
    } else {
        EXPECT_LE(width, static_cast<std::size_t>(row.columns));
        EXPECT_GE(width, 40U);
    }
    if (row.width != 0) {
        EXPECT_EQ(width, row.width);
    }
    // Nothing wider than the pane.
    for (std::size_t line = 0; line < lines.size(); ++line) {
        EXPECT_LE(lines[line].size(), static_cast<std::size_t>(row.columns)) << "line " << line;
    }
    // The aspect ratio kept: a cell two pixels high in half blocks, one
    // pixel two rows high in coloured spaces.
    const double pixel_rows = static_cast<double>(name_line) * (half_blocks ? 2 : 1);
    expect_aspect_kept(pixel_rows * (half_blocks ? 1 : 2), width);

    // Each bar's middle, in the first line, for each frame that is on it,
    // where a bar is 4 columns wide or more, so that its middle's cell is
    // of that bar alone.
    for (int host = 0; host < 2 && width >= 32; ++host) {
        std::size_t first_column = 0;
        std::size_t picture_line = 0;
        if (host == 1 && row.side_by_side) {
            first_column = width + 2;
        } else if (host == 1) {
            picture_line = name_line + 1;
        }
        ASSERT_LT(picture_line, lines.size());
        const std::vector<cell> &cells = lines[picture_line];
        for (int bar = 0; bar < 8; ++bar) {
            const std::size_t column =
                first_column + (2 * static_cast<std::size_t>(bar) + 1) * width / 16;
            ASSERT_LT(column, cells.size()) << "host " << host << " bar " << bar;
            const colour wanted = stand_in_colour(frames.at(static_cast<std::size_t>(host)),
                                                  (2 * bar + 1) * 1920 / 16, 8);
            const cell &shown = cells[column];
            EXPECT_EQ(shown.text, half_blocks ? "\xe2\x96\x80" : " ");
            for (const int code :
                 {shown.background, half_blocks ? shown.foreground : shown.background}) {
                if (eight_colours) {
                    EXPECT_EQ(code, palette_flag + nearest_basic_entry(wanted))
                        << "host " << host << " bar " << bar;
                } else if (row.colorterm.empty()) {
                    EXPECT_EQ(code, palette_flag + nearest_palette_entry(wanted))
                        << "host " << host << " bar " << bar;
                } else {
                    EXPECT_LE(distance(colour_of(code), wanted), 3 * std::sqrt(3.0))
                        << "host " << host << " bar " << bar;
                }
            }
        }
    }

    // The report lines come after the pictures.
    EXPECT_GT(screen.joined_text.find(report_lines.front()),
              screen.joined_text.find(names[1].substr(0, width)))
        << screen.joined_text;
}

INSTANTIATE_TEST_SUITE_P(in_tmux, preview, testing::ValuesIn(show_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// From dark to light, as the manual page gives it.
constexpr const char *luma_ramp = " .:-=+*#%@";

double luma_of(const colour &shade)
{
    return 0.299 * shade.red + 0.587 * shade.green + 0.114 * shade.blue;
}

// In characters, the eight bars of each frame on a line of two pictures
// width columns wide side by side: each bar in a character of the ramp of
// its own, a darker bar in a darker one, a space for black alone. A cell
// past the line's end is a space that the screen did not keep.
void expect_bars_in_characters(const std::vector<cell> &line, std::size_t width,
                               const std::array<std::string, 2> &frames)
{
    const std::string ramp = luma_ramp;
    for (std::size_t host = 0; host < 2; ++host) {
        std::vector<std::pair<double, std::size_t>> steps; // luma, and its step of the ramp
        for (std::size_t bar = 0; bar < 8; ++bar) {
            const std::size_t column = host * (width + 2) + (2 * bar + 1) * width / 16;
            const std::string shown = column < line.size() ? line[column].text : " ";
            const double luma =
                luma_of(stand_in_colour(frames.at(host), (2 * bar + 1) * 1920 / 16, 8));
            const std::size_t step = ramp.find(shown);
            ASSERT_NE(step, std::string::npos)
                << "'" << shown << "' host " << host << " bar " << bar;
            EXPECT_EQ(step == 0, luma < 1.0) << "host " << host << " bar " << bar << " of luma "
                                             << luma << " as '" << shown << "'";
            steps.emplace_back(luma, step);
        }
        std::sort(steps.begin(), steps.end());
        for (std::size_t darker = 0; darker + 1 < steps.size(); ++darker) {
            EXPECT_LT(steps[darker].second, steps[darker + 1].second)
                << "host " << host << ": bars of luma " << steps[darker].first << " and "
                << steps[darker + 1].first << " as one character";
        }
    }
}

// The gap between two pictures width columns wide side by side, on each of
// their lines: '|' in both its columns, and the ramp's characters elsewhere.
void expect_gap_marked(const std::vector<std::vector<cell>> &lines, std::size_t picture_lines,
                       std::size_t width)
{
    const std::string ramp = luma_ramp;
    for (std::size_t line = 0; line < picture_lines && line < lines.size(); ++line) {
        EXPECT_GT(lines[line].size(), width + 1) << "line " << line;
        for (std::size_t column = 0; column < lines[line].size(); ++column) {
            const std::string &shown = lines[line][column].text;
            if (column == width || column == width + 1) {
                EXPECT_EQ(shown, "|") << "line " << line << " column " << column;
            } else {
                EXPECT_NE(ramp.find(shown), std::string::npos)
                    << "'" << shown << "' line " << line << " column " << column;
            }
        }
    }
}

// TERM naming a terminal without colours, or none, in a pane that has
// them: characters alone, one pixel row a line, all on the screen.
struct characters_case {
    const char *name;
    std::string term_setting; // shell words before the command
    int columns;
    int lines;
    std::string lang;
    std::string colorterm{};
    std::size_t picture_lines{}; // of each, where held to a number
    bool camera_noise{};         // as in show_case
};

void PrintTo(const characters_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<characters_case> characters_cases = {
    {"serial_getty_vt220", "TERM=vt220", 80, 24, "C", "", 11},
    {"vt102", "TERM=vt102", 100, 40, "C.UTF-8"},
    {"vt52_before_colorterm", "TERM=vt52", 100, 40, "C.UTF-8", "truecolor"},
    {"unknown_name", "TERM=wy60", 100, 40, "C.UTF-8"},
    {"term_empty", "TERM=", 100, 40, "C.UTF-8"},
    {"term_unset", "env -u TERM", 100, 40, "C.UTF-8"},
    {"vt220_40x12", "TERM=vt220", 40, 12, "C", "", 4, true},
};

class preview_in_characters : public testing::TestWithParam<characters_case> {};

TEST_P(preview_in_characters, draws_each_bar_and_marks_the_gap_without_an_escape)
{
    const characters_case &row = GetParam();
    if (*tmux_path == '\0') {
        GTEST_SKIP() << "no tmux on this machine for a terminal";
    }
    scratch_dir scratch;
    const std::array<std::string, 2> names = {cam0_file, cam1_file};
    const std::array<std::string, 2> frames = {
        row.camera_noise ? camera_frame(0) : stand_in_frame(0),
        row.camera_noise ? camera_frame(1) : stand_in_frame(1)};
    write_file(scratch.path + "/" + names[0], frames[0]);
    write_file(scratch.path + "/" + names[1], frames[1]);
    const std::vector<std::string> report_lines = report_lines_of(scratch.path, names);
    ASSERT_FALSE(report_lines.empty());
    const pane_screen screen =
        screen_of_a_run(scratch.path, row.columns, row.lines, row.lang, row.colorterm, {"--show"},
                        report_lines.back(), row.term_setting);
    ASSERT_EQ(read_file(scratch.path + "/status"), "0\n") << read_file(scratch.path + "/errors");

    EXPECT_EQ(screen.history_lines, "0\n") << screen.joined_text;
    for (const std::string &line : report_lines) {
        EXPECT_NE(screen.joined_text.find(line + "\n"), std::string::npos)
            << line << "\nis not on the screen:\n"
            << screen.joined_text;
    }
    // No colour nor any other attribute on the screen.
    EXPECT_EQ(screen.cells.find('\x1b'), std::string::npos) << screen.cells;

    const std::vector<std::vector<cell>> lines = screen_cells(screen.cells);
    std::size_t name_line = 0;
    while (name_line < lines.size() && text_of(lines[name_line]).rfind("cam0_", 0) != 0) {
        ++name_line;
    }
    ASSERT_LT(name_line, lines.size()) << screen.cells;
    ASSERT_GE(name_line, 1U) << screen.cells;
    if (row.picture_lines != 0) {
        EXPECT_EQ(name_line, row.picture_lines) << screen.cells;
    }
    const std::size_t width = gap_column(lines.front());
    ASSERT_NE(width, std::string::npos) << screen.cells;
    EXPECT_EQ(text_of(lines[name_line]).find(cam1_file.substr(0, width)), width + 2)
        << screen.cells;
    expect_gap_marked(lines, name_line, width);
    // The aspect ratio kept: one pixel two rows high.
    expect_aspect_kept(static_cast<double>(name_line) * 2, width);
    if (width >= 32) {
        expect_bars_in_characters(lines.front(), width, frames);
    }
}

INSTANTIATE_TEST_SUITE_P(in_tmux, preview_in_characters, testing::ValuesIn(characters_cases),
                         [](const auto &info) { return std::string(info.param.name); });

std::string repeated(const std::string &part, int times)
{
    std::string whole;
    for (int time = 0; time < times; ++time) {
        whole += part;
    }
    return whole;
}

// Without a terminal, from COLUMNS and LINES: the pictures' lines as the
// height says, at least one where it is too small, from the width alone
// where no height is known.
struct unseen_terminal_case {
    const char *name;
    std::string columns;
    std::string lines;
    std::size_t picture_lines; // of each
    bool side_by_side;
    // In both names: characters of more than one byte, a control character
    // and a byte that is no character; empty for the stand-in's names.
    std::string name_part{};
    std::size_t picture_columns{}; // of each, where held to one
};

void PrintTo(const unseen_terminal_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<unseen_terminal_case> unseen_terminal_cases = {
    {"no_size_known", "", "", 23, false},
    {"columns_alone", "100", "", 14, true},
    {"columns_and_lines", "100", "30", 14, true},
    {"narrow_and_short", "80", "24", 11, true},
    {"narrow_and_tall", "80", "60", 23, false},
    // Smaller to leave room for the report, down to one line: below that,
    // the report pushes them off the top.
    {"short_60x10", "60", "10", 4, true},
    {"shorter_than_its_report", "80", "6", 1, true, "", 3},
    {"not_a_number", "80x", "24x", 23, false},
    // Report lines of 3 rows each, counted in characters, not in bytes (4).
    {"names_of_many_bytes", "80", "20", 11, true,
     "\x01"
     "caf\xc3\xa9s_of_" +
         repeated("\xc3\xa9", 96) + "\xff"},
    // The narrowest side by side, and the widest one above the other.
    {"columns_82", "82", "", 11, true, "", 40},
    {"columns_81", "81", "", 23, false, "", 81},
};

// Each byte moved by up to 3 levels either way, by a fixed generator.
std::string grained(std::string frame)
{
    unsigned state = 12345;
    for (char &byte : frame) {
        state = state * 1103515245U + 12345U;
        const int value = static_cast<unsigned char>(byte) + static_cast<int>(state >> 29U) - 3;
        byte = static_cast<char>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
    return frame;
}

class preview_without_terminal : public testing::TestWithParam<unseen_terminal_case> {};

TEST_P(preview_without_terminal, takes_its_size_from_columns_and_lines)
{
    const unseen_terminal_case &row = GetParam();
    scratch_dir scratch;
    const std::array<std::string, 2> names =
        row.name_part.empty() ? std::array<std::string, 2>{cam0_file, cam1_file}
                              : std::array<std::string, 2>{"cam0_" + row.name_part + ".yuv",
                                                           "cam1_" + row.name_part + ".yuv"};
    // With a grain, as a camera's frames, whose report lines are as long
    // as the names make them (the drawn bars add test-pattern's).
    write_file(scratch.path + "/" + names[0], grained(stand_in_frame(0)));
    write_file(scratch.path + "/" + names[1], grained(stand_in_frame(1)));
    program_run request;
    request.program = checker_path;
    request.working_dir = scratch.path;
    request.args = {"--show", names[0], names[1]};
    request.out = output_to::pipe;
    request.env = {{"COLUMNS", row.columns},   {"LINES", row.lines}, {"LC_ALL", "C.UTF-8"},
                   {"TERM", "xterm-256color"}, {"COLORTERM", ""},    {"NO_COLOR", ""}};
    const program_result result = run_program(request);
    EXPECT_EQ(result.shell_status, 0) << result.err;
    if (row.picture_columns != 0) {
        // Cells of the first line: both pictures and the gap, or one.
        const std::size_t cells = screen_cells(result.out).front().size();
        EXPECT_EQ(row.side_by_side ? (cells - 2) / 2 : cells, row.picture_columns) << result.out;
    }
    std::vector<std::string> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    // Picture lines start with a colour; a half block is 3 bytes.
    std::size_t picture_lines = 0;
    while (picture_lines < lines.size() && lines[picture_lines].rfind("\x1b[", 0) == 0) {
        ++picture_lines;
    }
    ASSERT_LT(picture_lines, lines.size()) << result.out;
    const std::string &names_line = lines[picture_lines];
    // Under its picture, as much of its name as the picture's width holds,
    // its control characters as '?'.
    const std::size_t name_columns =
        row.picture_columns != 0 && row.picture_columns < 8 ? row.picture_columns : 8;
    std::array<std::string, 2> shown_names = {names[0].substr(0, name_columns),
                                              names[1].substr(0, name_columns)};
    for (std::string &shown : shown_names) {
        std::replace_if(
            shown.begin(), shown.end(), [](char byte) { return byte > 0 && byte < 0x20; }, '?');
    }
    EXPECT_EQ(names_line.rfind(shown_names[0], 0), 0U) << names_line;
    EXPECT_EQ(names_line.find(shown_names[1], 1) != std::string::npos, row.side_by_side)
        << names_line;
    EXPECT_EQ(picture_lines, row.picture_lines) << result.out;
    const std::size_t drawn = row.side_by_side ? picture_lines + 1 : 2 * picture_lines + 2;
    EXPECT_EQ(lines.size(), drawn + 2) << result.out;
}

INSTANTIATE_TEST_SUITE_P(from_the_environment, preview_without_terminal,
                         testing::ValuesIn(unseen_terminal_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The colours by TERM's name, COLORTERM and NO_COLOR, without terminfo,
// whether into a terminal or a pipe; characters alone where the name is of
// a terminal without colours, or unknown, or there is none.
enum class shown_colours { characters, basic_8, palette_256, truecolor };

struct colours_case {
    const char *name;
    std::string term;
    std::string colorterm;
    std::string no_color;
    shown_colours shown;
    bool term_unset{};
};

void PrintTo(const colours_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<colours_case> colours_cases = {
    {"vt52", "vt52", "", "", shown_colours::characters},
    {"vt100", "vt100", "", "", shown_colours::characters},
    {"vt102", "vt102", "", "", shown_colours::characters},
    {"vt220_of_a_serial_getty", "vt220", "", "", shown_colours::characters},
    {"dumb", "dumb", "", "", shown_colours::characters},
    {"unknown_name", "wy60", "", "", shown_colours::characters},
    {"term_empty", "", "", "", shown_colours::characters},
    {"term_unset", "", "", "", shown_colours::characters, true},
    {"dumb_before_colorterm", "dumb", "truecolor", "", shown_colours::characters},
    {"vt220_before_colorterm", "vt220", "24bit", "", shown_colours::characters},
    {"unknown_name_before_colorterm", "wy60", "truecolor", "", shown_colours::characters},
    {"term_unset_before_colorterm", "", "truecolor", "", shown_colours::characters, true},
    {"no_color_set", "xterm-256color", "truecolor", "1", shown_colours::characters},
    {"no_color_empty", "xterm-256color", "", "", shown_colours::palette_256},
    {"ansi", "ansi", "", "", shown_colours::basic_8},
    {"linux", "linux", "", "", shown_colours::basic_8},
    {"xterm", "xterm", "", "", shown_colours::palette_256},
    {"xterm_256color", "xterm-256color", "", "", shown_colours::palette_256},
    {"xterm_kitty", "xterm-kitty", "", "", shown_colours::palette_256},
    {"screen", "screen", "", "", shown_colours::palette_256},
    {"screen_256color", "screen-256color", "", "", shown_colours::palette_256},
    {"tmux", "tmux", "", "", shown_colours::palette_256},
    {"tmux_256color", "tmux-256color", "", "", shown_colours::palette_256},
    {"rxvt_unicode_256color", "rxvt-unicode-256color", "", "", shown_colours::palette_256},
    {"xterm_colorterm_truecolor", "xterm", "truecolor", "", shown_colours::truecolor},
    {"colorterm_24bit", "xterm-256color", "24bit", "", shown_colours::truecolor},
    {"linux_colorterm_truecolor", "linux", "truecolor", "", shown_colours::truecolor},
    {"colorterm_of_another_word", "xterm-256color", "yes", "", shown_colours::palette_256},
};

// The kind of colour an SGR sequence's parameters set; characters for a reset.
shown_colours kind_of(const std::string &parameters)
{
    if (parameters.find(";2;") != std::string::npos) {
        return shown_colours::truecolor;
    }
    if (parameters.find(";5;") != std::string::npos) {
        return shown_colours::palette_256;
    }
    return parameters == "0" ? shown_colours::characters : shown_colours::basic_8;
}

class preview_colours : public testing::TestWithParam<colours_case> {};

TEST_P(preview_colours, follow_the_terminals_name)
{
    const colours_case &row = GetParam();
    scratch_dir scratch;
    const std::array<std::string, 2> frames = {stand_in_frame(0), stand_in_frame(1)};
    write_file(scratch.path + "/" + cam0_file, frames[0]);
    write_file(scratch.path + "/" + cam1_file, frames[1]);
    program_run request;
    request.program = checker_path;
    request.working_dir = scratch.path;
    request.args = {"--show"};
    request.out = output_to::pipe;
    request.env = {{"COLUMNS", "100"},
                   {"LINES", "40"},
                   {"LC_ALL", "C.UTF-8"},
                   {"COLORTERM", row.colorterm},
                   {"NO_COLOR", row.no_color}};
    if (row.term_unset) {
        request.wrapper = {"env", "-u", "TERM"};
    } else {
        request.env.emplace_back("TERM", row.term);
    }
    const program_result result = run_program(request);
    ASSERT_EQ(result.shell_status, 0) << result.err;

    // Every escape sequence of the kind asked for (or a reset), or none at all.
    std::size_t sequences = 0;
    for (std::size_t at = result.out.find('\x1b'); at != std::string::npos;
         at = result.out.find('\x1b', at + 1)) {
        ASSERT_EQ(result.out.compare(at, 2, "\x1b["), 0) << at;
        const std::size_t end = result.out.find('m', at);
        ASSERT_NE(end, std::string::npos);
        const shown_colours kind = kind_of(result.out.substr(at + 2, end - at - 2));
        if (kind != shown_colours::characters) {
            EXPECT_EQ(static_cast<int>(kind), static_cast<int>(row.shown))
                << result.out.substr(at + 1, end - at);
            ++sequences;
        }
    }
    EXPECT_EQ(sequences == 0, row.shown == shown_colours::characters) << result.out;
    if (row.shown == shown_colours::characters) {
        EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    }

    // Each bar's middle in the first line: side by side, 49 columns each.
    const std::vector<std::vector<cell>> lines = screen_cells(result.out);
    ASSERT_EQ(lines.front().size(), 100U) << result.out;
    constexpr std::size_t width = 49;
    if (row.shown == shown_colours::characters) {
        // One pixel row a line.
        const std::size_t names_line = 14;
        ASSERT_GT(lines.size(), names_line);
        EXPECT_EQ(text_of(lines[names_line]).rfind(cam0_file, 0), 0U) << result.out;
        expect_gap_marked(lines, names_line, width);
        expect_bars_in_characters(lines.front(), width, frames);
    }
    for (std::size_t host = 0; host < 2 && row.shown == shown_colours::basic_8; ++host) {
        for (std::size_t bar = 0; bar < 8; ++bar) {
            const cell &shown = lines.front().at(host * (width + 2) + (2 * bar + 1) * width / 16);
            const colour wanted = stand_in_colour(frames.at(host), (2 * bar + 1) * 1920 / 16, 8);
            EXPECT_EQ(shown.background, palette_flag + nearest_basic_entry(wanted))
                << "host " << host << " bar " << bar;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(by_name, preview_colours, testing::ValuesIn(colours_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(preview, is_a_usage_error_with_json)
{
    scratch_dir scratch;
    const program_result result = run_checker(scratch.path, {"--show", "--json"});
    EXPECT_EQ(result.shell_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("--show draws in the terminal and cannot go with '--json'"),
              std::string::npos)
        << result.err;
}

} // namespace
