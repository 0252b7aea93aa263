// Black-box runs of the frame checker: its figures against ffmpeg's
// signalstats on ffmpeg's own test pictures, no false alarm on real
// pictures, each fault made from such a picture, files it cannot read, its
// JSON read by a real parser, and captures against the stand-in in each of
// its fault modes followed by a check.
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

constexpr std::size_t luma_bytes = std::size_t{stand_in_width} * stand_in_height;

// What the checker's JSON says of its first frame (the format is the
// checker's own, one frame to a line); a real parser reads it further below.
std::vector<std::string> failing_verdicts_of(const json_frame &frame)
{
    return failing_words_of(frame.verdicts);
}

// The verdicts but test-pattern, which a drawn picture's faults keep.
std::vector<std::string> without_test_pattern(std::vector<std::string> verdicts)
{
    verdicts.erase(std::remove(verdicts.begin(), verdicts.end(), "test-pattern"), verdicts.end());
    return verdicts;
}

// A frame's line without test-pattern's warning and meaning.
std::string without_test_pattern_text(const std::string &line)
{
    static const std::regex warning("(, warning:)? test-pattern;");
    static const std::regex beside_others("test-pattern ");
    static const std::regex meaning("; test-pattern: [^;]*");
    const std::string without_meaning = std::regex_replace(line, meaning, "");
    return std::regex_replace(std::regex_replace(without_meaning, warning, ";"), beside_others, "");
}

// ffmpeg's signalstats of a raw NV12 frame.
figures signalstats(const std::string &dir, const std::string &file,
                    const std::string &size = "1920x1080")
{
    const program_result result =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-f", "rawvideo", "-pixel_format", "nv12", "-video_size", size,
                    "-i", file, "-vf", "signalstats,metadata=print:file=-", "-f", "null", "-"});
    std::map<std::string, double> values;
    static const std::regex entry(R"re(lavfi\.signalstats\.([A-Z]+)=([0-9.]+))re");
    for (std::sregex_iterator at(result.out.begin(), result.out.end(), entry), end; at != end;
         ++at) {
        values[(*at)[1]] = std::stod((*at)[2]);
    }
    return {static_cast<int>(values["YMIN"]), static_cast<int>(values["YMAX"]), values["YAVG"],
            values["UAVG"], values["VAVG"]};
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

// The frame a library saves when it pads the luma plane to rows and lays the
// chroma after the padding, cut at the packed size; the padding 0 or garbage.
std::string with_luma_padded_to(const std::string &frame, std::size_t rows, bool garbage)
{
    std::string padding((rows - stand_in_height) * stand_in_width, '\0');
    unsigned state = 12345;
    for (char &byte : padding) {
        state = state * 1103515245U + 12345U;
        byte = garbage ? static_cast<char>(state >> 24U) : '\0';
    }
    return (frame.substr(0, luma_bytes) + padding + frame.substr(luma_bytes))
        .substr(0, frame_bytes);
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

// Each luma sample mapped through f.
template <typename function> std::string with_luma(const std::string &frame, function f)
{
    std::string mapped = frame;
    for (std::size_t index = 0; index < luma_bytes; ++index) {
        mapped[index] = static_cast<char>(f(static_cast<unsigned char>(frame[index])));
    }
    return mapped;
}

// A picture that must pass: made by ffmpeg from a source, or by the test.
struct picture_case {
    const char *name;
    std::string ffmpeg_source; // empty: made by make
    std::string (*make)();
    std::string size = "1920x1080";
};

void PrintTo(const picture_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<picture_case> picture_cases = {
    {"testsrc2", "testsrc2=size=1920x1080", nullptr},
    {"smptehdbars", "smptehdbars=size=1920x1080", nullptr},
    {"mandelbrot", "mandelbrot=size=1920x1080", nullptr},
    // A camera's grain over a busy picture: nothing in it lines up exactly.
    {"testsrc2_with_sensor_noise", "testsrc2=size=1920x1080,noise=alls=24:allf=t", nullptr},
    {"stand_in_bars", "", [] { return stand_in_frame(0); }},
    // Rows that line up a pixel or two apart. The second also lines up 96
    // pixels apart, as stride 2016 would: a search that tried only the
    // strides a library pads to would take it for one.
    {"diagonal_stripes_45_degrees", "", [] { return diagonal_stripes(1, 8); }},
    {"diagonal_stripes_that_fit_a_stride", "", [] { return diagonal_stripes(2, 7); }},
    // Stripes that move 8 and 12 pixels a row, which line up as well at the
    // padded strides 1936 and 1968 as at the width less their step.
    {"diagonal_stripes_moving_8_pixels_a_row", "", [] { return diagonal_stripes(8, 12); }},
    {"diagonal_stripes_moving_12_pixels_a_row", "", [] { return diagonal_stripes(12, 10); }},
    // Rows of 1640 bytes, which end 8 bytes past their last whole 16.
    {"testsrc2_1640x1232_with_sensor_noise", "testsrc2=size=1640x1232,noise=alls=10:allf=t",
     nullptr, "1640x1232"},
    // A sensor's grain as strong as real sensors give it, over a picture.
    {"testsrc2_with_real_sensor_noise", "testsrc2=size=1920x1080,noise=alls=10:allf=t", nullptr},
    {"dark_mandelbrot", "mandelbrot=size=1920x1080,lutyuv=y=val/4", nullptr},
    // Bands of 16 rows: lined up with the chroma 16 rows lower as well as
    // with none, so that no offset tells itself.
    {"horizontal_stripes", "",
     [] {
         std::string frame = stand_in_frame(0);
         for (std::size_t row = 0; row < stand_in_height; row += 32) {
             frame = with_rows_zeroed(frame, row, row + 15, true, false);
         }
         return frame;
     }},
    // A full-range sensor's true black: rows of 0 over neutral chroma.
    {"full_range_black_rows", "",
     [] {
         std::string frame = with_rows_zeroed(stand_in_frame(1), 0, 63, true, false);
         frame.replace(luma_bytes, std::size_t{32} * stand_in_width,
                       std::size_t{32} * stand_in_width, static_cast<char>(128));
         return frame;
     }},
};

class real_picture : public testing::TestWithParam<picture_case> {};

TEST_P(real_picture, passes_with_ffmpegs_figures)
{
    const picture_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::ffmpeg);
        !row.ffmpeg_source.empty() && !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string frame =
        row.ffmpeg_source.empty() ? row.make() : ffmpeg_frame(scratch.path, row.ffmpeg_source);
    const std::size_t width = std::stoul(row.size);
    const std::size_t height = std::stoul(row.size.substr(row.size.find('x') + 1));
    ASSERT_EQ(frame.size(), width * height * 3 / 2)
        << "ffmpeg made no frame of " << row.ffmpeg_source;
    write_file(scratch.path + "/picture.yuv", frame);

    const program_result result =
        check_in_process(scratch.path, {"--json", "--size", row.size, "picture.yuv"});
    EXPECT_EQ(result.shell_status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    const json_frame seen = frame_in_json(result.out, 0);
    ASSERT_TRUE(seen.has_figures) << result.out;
    EXPECT_EQ(failing_verdicts_of(seen), std::vector<std::string>{}) << result.out;
    for (const char *warning : {"planar", "bright", "near-identical"}) {
        EXPECT_EQ(std::count(seen.verdicts.begin(), seen.verdicts.end(), warning), 0) << result.out;
    }

    if (!have_ffmpeg()) {
        return; // nothing here to measure the figures with
    }
    // signalstats prints six significant digits, the checker three decimals.
    const figures expected = signalstats(scratch.path, "picture.yuv", row.size);
    EXPECT_EQ(seen.seen.y_min, expected.y_min);
    EXPECT_EQ(seen.seen.y_max, expected.y_max);
    EXPECT_NEAR(seen.seen.y_mean, expected.y_mean, 0.001);
    EXPECT_NEAR(seen.seen.u_mean, expected.u_mean, 0.001);
    EXPECT_NEAR(seen.seen.v_mean, expected.v_mean, 0.001);
}

INSTANTIATE_TEST_SUITE_P(ffmpeg_and_made, real_picture, testing::ValuesIn(picture_cases),
                         [](const auto &info) { return std::string(info.param.name); });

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
    EXPECT_EQ(failing_verdicts_of(frame_in_json(result.out, 0)), std::vector<std::string>{});
    EXPECT_EQ(frame_in_json(result.out, 1).verdicts, std::vector<std::string>{}) << result.out;
}

// Each fault made from ffmpeg's testsrc2, checked after a good first file.
struct fault_case {
    const char *name;
    std::string (*make)(const std::string &good);
    std::vector<std::string> verdicts; // of the faulty file, the second
    std::string stride;                // with sheared
    int shell_status;
    std::string text; // what its line must say to a person
    std::string json; // what its JSON must say besides its verdicts, if anything
};

void PrintTo(const fault_case &row, std::ostream *out)
{
    *out << row.name;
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

const std::vector<fault_case> fault_cases = {
    {"zeroed",
     [](const std::string &) { return std::string(frame_bytes, '\0'); },
     {"zero"},
     "",
     1,
     "FAIL: zero; ",
     ""},
    {"one_colour",
     [](const std::string &) {
         return with_chroma(std::string(frame_bytes, static_cast<char>(81)), 90,
                            static_cast<char>(240));
     },
     {"constant"},
     "",
     1,
     "FAIL: constant; ",
     ""},
    {"chroma_zeroed",
     [](const std::string &good) { return with_chroma(good, 0, 0); },
     {"green"},
     "",
     1,
     "FAIL: green; ",
     ""},
    {"stride_1984",
     [](const std::string &good) { return with_stride(good, 1984); },
     {"sheared"},
     "1984",
     1,
     "sheared: the rows line up at stride 1984",
     ""},
    {"stride_2048",
     [](const std::string &good) { return with_stride(good, 2048); },
     {"sheared"},
     "2048",
     1,
     "sheared: the rows line up at stride 2048",
     ""},
    {"copied",
     [](const std::string &good) { return good; },
     {"identical"},
     "",
     1,
     "identical: the same bytes as good.yuv: both cameras may be one sensor",
     ""},
    {"cut_short",
     [](const std::string &good) { return good.substr(0, good.size() - 4096); },
     {"wrong-size"},
     "",
     1,
     "wrong-size: 3106304 bytes, not the 3110400",
     ""},
    {"whole_rows_at_stride_2048",
     [](const std::string &good) {
         return with_stride(good + std::string(frame_bytes * 128 / 1920, '\0'), 2048);
     },
     {"wrong-size"},
     "",
     1,
     "wrong-size: 3317760 bytes, not the 3110400 of a 1920x1080 NV12 frame: it fits rows "
     "written with stride 2048",
     ""},
    {"rows_padded_to_1088",
     [](const std::string &good) { return good + std::string(1920 * 8 * 3 / 2, '\0'); },
     {"wrong-size"},
     "",
     1,
     "it fits 1088 rows",
     ""},
    {"darkened",
     [](const std::string &good) {
         std::string frame = good;
         for (std::size_t index = 0; index < luma_bytes; ++index) {
             frame[index] = static_cast<char>(static_cast<unsigned char>(frame[index]) / 8);
         }
         return frame;
     },
     {"dark"},
     "",
     0,
     "pass, warning: dark; ",
     ""},
    {"chroma_grey",
     [](const std::string &good) {
         return with_chroma(good, static_cast<char>(128), static_cast<char>(128));
     },
     {"grey"},
     "",
     0,
     "pass, warning: grey; ",
     ""},
    // A stuck black says all there is to say: no dark, no grey beside it.
    {"black_throughout",
     [](const std::string &) {
         return with_chroma(std::string(frame_bytes, static_cast<char>(16)), static_cast<char>(128),
                            static_cast<char>(128));
     },
     {"constant"},
     "",
     1,
     "FAIL: constant; 3110400 bytes; Y min 16 max 16",
     ""},
    {"one_colour_but_3_bytes",
     [](const std::string &) {
         std::string frame = with_chroma(std::string(frame_bytes, static_cast<char>(81)), 90,
                                         static_cast<char>(240));
         frame[7] = frame[luma_bytes + 9] = frame[frame_bytes - 1] = 0;
         return frame;
     },
     {"constant"},
     "",
     1,
     "constant: one colour throughout but 3 bytes",
     ""},
    {"zero_but_1_byte",
     [](const std::string &) {
         auto frame = std::string(frame_bytes, '\0');
         frame[12345] = 7;
         return frame;
     },
     {"zero"},
     "",
     1,
     "zero: every byte 0 but 1: the library never filled the buffer",
     ""},
    // Frames that fail only in their chroma, or only in their luma.
    {"luma_one_level_under_colour",
     [](const std::string &good) { return with_luma(good, [](int) { return 81; }); },
     {},
     "",
     0,
     "pass; ",
     ""},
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
    {"luma_zero_under_colour",
     [](const std::string &good) {
         std::string frame = with_luma(good, [](int) { return 0; });
         for (std::size_t index = luma_bytes + 1; index < frame_bytes; index += 2) {
             frame[index] = static_cast<char>(200);
         }
         return frame;
     },
     {"dark", "unfilled"},
     "",
     1,
     "unfilled: rows 0-1079 never written: the library wrote the chroma plane alone",
     R"("unfilled": {"luma": [0, 1079]})"},
    {"bottom_third_never_written",
     [](const std::string &good) { return with_rows_zeroed(good, 720, 1079, true, true); },
     {"unfilled"},
     "",
     1,
     "unfilled: rows 720-1079 never written: the library stopped filling the buffer there",
     R"("unfilled": {"luma": [720, 1079], "chroma": [720, 1079]})"},
    {"band_of_64_rows",
     [](const std::string &good) { return with_rows_zeroed(good, 500, 563, true, true); },
     {"unfilled"},
     "",
     1,
     "rows 500-563 never written: the library left a band of the buffer unfilled",
     R"("unfilled": {"luma": [500, 563], "chroma": [500, 563]})"},
    {"last_8_rows",
     [](const std::string &good) { return with_rows_zeroed(good, 1072, 1079, true, true); },
     {"unfilled"},
     "",
     1,
     "rows 1072-1079 never written",
     R"("unfilled": {"luma": [1072, 1079], "chroma": [1072, 1079]})"},
    {"chroma_half_way",
     [](const std::string &good) { return with_rows_zeroed(good, 540, 1079, false, true); },
     {"unfilled"},
     "",
     1,
     "unfilled: no chroma from row 540 on: the chroma plane was written only part way",
     R"("unfilled": {"chroma": [540, 1079]})"},
    {"chroma_after_luma_padded_to_1088_with_0",
     [](const std::string &good) { return with_luma_padded_to(good, 1088, false); },
     {"unfilled", "chroma-offset"},
     "",
     1,
     "chroma-offset: the chroma lines up 16 rows lower: the library padded the luma plane to "
     "1088 rows",
     R"("unfilled": {"chroma": [0, 15]}, "chroma_offset": 16)"},
    {"chroma_after_luma_padded_to_1088_with_garbage",
     [](const std::string &good) { return with_luma_padded_to(good, 1088, true); },
     {"chroma-offset"},
     "",
     1,
     "the chroma lines up 16 rows lower",
     R"("chroma_offset": 16)"},
    {"chroma_after_luma_padded_to_1152_with_garbage",
     [](const std::string &good) { return with_luma_padded_to(good, 1152, true); },
     {"chroma-offset"},
     "",
     1,
     "the library padded the luma plane to 1152 rows",
     R"("chroma_offset": 144)"},
    {"stride_2304",
     [](const std::string &good) { return with_stride(good, 2304); },
     {"sheared"},
     "2304",
     1,
     "sheared: the rows line up at stride 2304",
     ""},
    {"stride_3840",
     [](const std::string &good) { return with_stride(good, 3840); },
     {"sheared"},
     "3840",
     1,
     "sheared: the rows line up at stride 3840",
     ""},
    // Dark and of little contrast, but sheared all the same.
    {"dim_stride_2048",
     [](const std::string &good) {
         return with_stride(with_luma(good, [](int y) { return 16 + y / 32; }), 2048);
     },
     {"sheared", "dark"},
     "2048",
     1,
     "sheared: the rows line up at stride 2048",
     ""},
    {"i420",
     [](const std::string &good) { return as_i420(good); },
     {"planar"},
     "",
     0,
     "pass, warning: planar; ",
     ""},
    {"blown_out",
     [](const std::string &good) { return with_luma(good, [](int y) { return 225 + y / 25; }); },
     {"bright"},
     "",
     0,
     "bright: luma mean above 224",
     ""},
    {"yuyv_sized",
     [](const std::string &good) { return good + good.substr(0, luma_bytes / 2); },
     {"wrong-size"},
     "",
     1,
     "it fits rows written with stride 2560, or is the size of a 1920x1080 YUYV, UYVY or NV16 "
     "frame",
     R"("padded": {"stride": 2560, "rows": 1080}, "formats": ["YUYV", "UYVY", "NV16"])"},
    {"grey_sized",
     [](const std::string &good) { return good.substr(0, luma_bytes); },
     {"wrong-size"},
     "",
     1,
     "2073600 bytes, not the 3110400 of a 1920x1080 NV12 frame: it is the size of a 1920x1080 "
     "GREY frame",
     R"("formats": ["GREY"])"},
    // The stand-in's bars, whose rows repeat, at the start of the buffer.
    {"stand_in_640x480_at_start",
     [](const std::string &) {
         std::string buffer(frame_bytes, '\0');
         fill_test_pattern(buffer.data(), 640, 480, 0);
         return buffer;
     },
     {"green", "dark", "unfilled", "small-frame"},
     "",
     1,
     "small-frame: the buffer holds a 640x480 NV12 frame at its start",
     R"("holds": [640, 480])"},
    {"a_1280x720_frame",
     [](const std::string &good) { return good.substr(0, std::size_t{1280} * 720 * 3 / 2); },
     {"wrong-size"},
     "",
     1,
     "1382400 bytes, not the 3110400 of a 1920x1080 NV12 frame: it is the size of a 1280x720 "
     "NV12 frame",
     R"("nv12_sizes": ["1280x720"])"},
    {"rgba_sized",
     [](const std::string &good) { return good + good + good.substr(0, luma_bytes); },
     {"wrong-size"},
     "",
     1,
     "RGBA, BGRA, ARGB or ABGR frame",
     R"("formats": ["RGBA", "BGRA", "ARGB", "ABGR"])"},
};

class faulty_frame : public testing::TestWithParam<fault_case> {};

TEST_P(faulty_frame, gets_its_verdict_and_status)
{
    const fault_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::ffmpeg); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string good = ffmpeg_frame(scratch.path, "testsrc2=size=1920x1080");
    ASSERT_EQ(good.size(), frame_bytes);
    write_file(scratch.path + "/good.yuv", good);
    write_file(scratch.path + "/faulty.yuv", row.make(good));

    const program_result json =
        check_in_process(scratch.path, {"--json", "good.yuv", "faulty.yuv"});
    EXPECT_EQ(json.shell_status, row.shell_status) << json.out << json.err;
    EXPECT_EQ(json.err, "");
    // testsrc2 is drawn, and so are the faults made from it that leave a
    // picture: test-pattern beside their own verdicts.
    EXPECT_EQ(frame_in_json(json.out, 0).verdicts, std::vector<std::string>{"test-pattern"})
        << json.out;
    const json_frame faulty = frame_in_json(json.out, 1);
    ASSERT_TRUE(faulty.found) << json.out;
    EXPECT_EQ(without_test_pattern(faulty.verdicts), row.verdicts) << json.out;
    EXPECT_EQ(faulty.stride, row.stride) << json.out;
    const std::string first_verdict = row.verdicts.empty() ? "" : row.verdicts[0];
    EXPECT_EQ(faulty.identical_to, first_verdict == "identical" ? "good.yuv" : "");
    EXPECT_EQ(faulty.has_figures, first_verdict != "wrong-size") << json.out;
    EXPECT_NE(faulty.line.find(row.json), std::string::npos) << faulty.line;
    EXPECT_NE(json.out.find(row.shell_status == 0 ? "\"pass\": true}" : "\"pass\": false}"),
              std::string::npos)
        << json.out;

    const program_result text = check_in_process(scratch.path, {"good.yuv", "faulty.yuv"});
    EXPECT_EQ(text.shell_status, row.shell_status);
    std::istringstream lines(text.out);
    std::string good_line;
    std::string faulty_line;
    std::getline(lines, good_line);
    std::getline(lines, faulty_line);
    EXPECT_EQ(good_line.rfind("good.yuv: pass, warning: test-pattern; 3110400 bytes; Y min ", 0),
              0U)
        << text.out;
    EXPECT_EQ(faulty_line.rfind("faulty.yuv: ", 0), 0U) << text.out;
    EXPECT_NE(without_test_pattern_text(faulty_line).find(row.text), std::string::npos)
        << faulty_line;
}

INSTANTIATE_TEST_SUITE_P(made_from_testsrc2, faulty_frame, testing::ValuesIn(fault_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// One of the desktop's photographs as an NV12 frame of 1920x1080, scaled to
// cover it and cropped, through an ffmpeg filter after that (a sensor's
// noise, say); "" when ffmpeg failed.
std::string photo_frame(const std::string &dir, const std::string &photo,
                        const std::string &filter = "")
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

// A fault at the edge of what tells it, each frame checked alone: the
// verdicts it must get and those it must not, and what its JSON must say.
struct edge_case {
    const char *name;
    made_from source;
    std::string (*make)(const std::string &dir);
    std::vector<std::string> present;
    std::vector<std::string> absent;
    std::string json;
    std::string size = "1920x1080";
};

void PrintTo(const edge_case &row, std::ostream *out)
{
    *out << row.name;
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

const std::vector<edge_case> edge_cases = {
    // One stray byte in 10,000 of each plane is still a buffer never
    // filled; a few more is not.
    {"zero_but_300_bytes",
     made_from::test_program,
     [](const std::string &) { return zero_but(300); },
     {"zero"},
     {"unfilled"},
     ""},
    {"zero_but_1000_bytes",
     made_from::test_program,
     [](const std::string &) { return zero_but(1000); },
     {"unfilled", "dark"},
     {"zero"},
     ""},
    // Chroma 13 levels off grey is a colour, under which rows of 0 were never
    // written; 6 levels off is grey, over which they are black.
    {"black_band_under_a_light_tint",
     made_from::photographs,
     [](const std::string &dir) {
         return tinted_with_a_black_band(dir, static_cast<char>(141), static_cast<char>(117));
     },
     {"unfilled"},
     {},
     R"("unfilled": {"luma": [500, 599]})"},
    {"black_band_under_a_near_grey",
     made_from::photographs,
     [](const std::string &dir) {
         return tinted_with_a_black_band(dir, static_cast<char>(134), static_cast<char>(122));
     },
     {},
     {"unfilled"},
     ""},
    // The narrowest band that counts: 4 luma rows and their 2 chroma rows.
    {"band_of_4_rows",
     made_from::photographs,
     [](const std::string &dir) {
         const std::string photo = photo_frame(dir, "Garden.jpg");
         return photo.empty() ? "" : with_rows_zeroed(photo, 600, 603, true, true);
     },
     {"unfilled"},
     {},
     R"("unfilled": {"luma": [600, 603], "chroma": [600, 603]})"},
    // The chroma after a luma plane padded to heights of 8 rows more each.
    {"luma_padded_to_1096",
     made_from::photographs,
     [](const std::string &dir) {
         const std::string photo = photo_frame(dir, "Garden.jpg");
         return photo.empty() ? "" : with_luma_padded_to(photo, 1096, true);
     },
     {"chroma-offset"},
     {},
     R"("chroma_offset": 32)"},
    {"luma_padded_to_1112",
     made_from::photographs,
     [](const std::string &dir) {
         const std::string photo = photo_frame(dir, "Garden.jpg");
         return photo.empty() ? "" : with_luma_padded_to(photo, 1112, true);
     },
     {"chroma-offset"},
     {},
     R"("chroma_offset": 64)"},
    {"luma_padded_to_1128",
     made_from::photographs,
     [](const std::string &dir) {
         const std::string photo = photo_frame(dir, "Garden.jpg");
         return photo.empty() ? "" : with_luma_padded_to(photo, 1128, true);
     },
     {"chroma-offset"},
     {},
     R"("chroma_offset": 96)"},
    // A photograph under a sensor's noise in I420's layout.
    {"noisy_i420",
     made_from::photographs,
     [](const std::string &dir) {
         const std::string photo = photo_frame(dir, "Garden.jpg", "noise=alls=10:allf=t");
         return photo.empty() ? "" : as_i420(photo);
     },
     {"planar"},
     {},
     ""},
    // Chroma written for the first 200 rows only: unfilled, not luma alone.
    {"chroma_stops_after_200_rows",
     made_from::photographs,
     [](const std::string &dir) {
         const std::string photo = photo_frame(dir, "Garden.jpg");
         return photo.empty() ? "" : with_rows_zeroed(photo, 200, 1079, false, true);
     },
     {"unfilled"},
     {"green"},
     R"("unfilled": {"chroma": [200, 1079]})"},
    // A shear that only the last 8 columns of 1640, past the last whole 16 bytes, show.
    {"sheared_in_the_last_columns_alone",
     made_from::test_program,
     [](const std::string &) { return edge_column_at_twice_the_width(); },
     {"sheared"},
     {},
     R"("stride": 3280)",
     "1640x1232"},
};

class frame_at_the_edge : public testing::TestWithParam<edge_case> {};

TEST_P(frame_at_the_edge, gets_the_verdict_that_tells_it)
{
    const edge_case &row = GetParam();
    if (const std::string missing = missing_for(row.source); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string frame = row.make(scratch.path);
    ASSERT_FALSE(frame.empty()) << "ffmpeg made no frame";
    write_file(scratch.path + "/frame.yuv", frame);
    const program_result result =
        check_in_process(scratch.path, {"--json", "--size", row.size, "frame.yuv"});
    const json_frame seen = frame_in_json(result.out, 0);
    ASSERT_TRUE(seen.has_figures) << result.out << result.err;
    EXPECT_EQ(result.shell_status, failing_verdicts_of(seen).empty() ? 0 : 1);
    for (const std::string &verdict : row.present) {
        EXPECT_NE(std::find(seen.verdicts.begin(), seen.verdicts.end(), verdict),
                  seen.verdicts.end())
            << verdict << " missing: " << seen.line;
    }
    for (const std::string &verdict : row.absent) {
        EXPECT_EQ(std::find(seen.verdicts.begin(), seen.verdicts.end(), verdict),
                  seen.verdicts.end())
            << verdict << " given: " << seen.line;
    }
    EXPECT_NE(seen.line.find(row.json), std::string::npos) << seen.line;
}

INSTANTIATE_TEST_SUITE_P(alone, frame_at_the_edge, testing::ValuesIn(edge_cases),
                         [](const auto &info) { return std::string(info.param.name); });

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

// Debian's mate-backgrounds photographs (tests/make_photographs.sh), one at
// a time: scaled and cropped to 1920x1080 by ffmpeg, the filters given
// applied, then a sensor's noise of sigma 5.5 (half that in chroma) unless
// clean. "" where ffmpeg failed.
const std::string nature_photographs = mate_backgrounds + "/nature";

std::string photograph_frame(const std::string &dir, const std::string &name,
                             const std::string &filters = "", bool noise = true)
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

// A fault made from a photograph, checked alone (with copied: after the
// other photograph, whose rows it holds).
struct row_fault_case {
    const char *name;
    const char *photograph;
    const char *other; // the other photograph
    std::string (*make)(const std::string &picture, const std::string &other);
    std::vector<std::string> verdicts; // of the faulty frame
    std::string text;
    std::string json;
};

void PrintTo(const row_fault_case &row, std::ostream *out)
{
    *out << row.name;
}

// clang-format off
const std::vector<row_fault_case> row_fault_cases = {
    {"another_picture_from_row_300", "Dune", "GreenMeadow", [](const std::string &p, const std::string &o) { return rows_from(p, o, 300, false); }, {"torn"}, "torn: from row 300 on another picture, or the scene moved: the buffer was read while the camera was still writing it", R"("torn": 300)"},
    {"another_picture_from_row_540_both_planes", "Dune", "GreenMeadow", [](const std::string &p, const std::string &o) { return rows_from(p, o, 540, true); }, {"torn"}, "torn: from row 540 on", R"("torn": 540)"},
    {"another_picture_from_row_777", "Dune", "GreenMeadow", [](const std::string &p, const std::string &o) { return rows_from(p, o, 777, false); }, {"torn"}, "torn: from row 777 on", R"("torn": 777)"},
    {"scene_moved_from_row_300_both_planes", "Garden", "Dune", [](const std::string &p, const std::string &) { return moved_from(p, 300, true); }, {"torn"}, "torn: from row 300 on", R"("torn": 300)"},
    {"scene_moved_from_row_540", "Garden", "Dune", [](const std::string &p, const std::string &) { return moved_from(p, 540, false); }, {"torn"}, "torn: from row 540 on", R"("torn": 540)"},
    {"scene_moved_from_row_777", "Garden", "Dune", [](const std::string &p, const std::string &) { return moved_from(p, 777, false); }, {"torn"}, "torn: from row 777 on", R"("torn": 777)"},
    {"random_bytes_in_luma", "Garden", "Dune", [](const std::string &p, const std::string &) { return band_of(p, false, random_byte); }, {"garbage"}, "garbage: rows 500-579 hold bytes no camera writes (random, or a piece of the buffer repeated)", R"("garbage": [500, 579])"},
    {"random_bytes_in_both_planes", "Garden", "Dune", [](const std::string &p, const std::string &) { return band_of(p, true, random_byte); }, {"garbage"}, "garbage: rows 500-579", R"("garbage": [500, 579])"},
    {"a_4_kib_piece_repeated", "Garden", "Dune", [](const std::string &p, const std::string &) { return band_of(p, false, [&p](std::size_t at) { return p[std::size_t{300} * stand_in_width + (at - band_start) % 4096]; }); }, {"garbage"}, "garbage: rows 500-579", R"("garbage": [500, 579])"},
    {"a_band_of_0xff", "Garden", "Dune", [](const std::string &p, const std::string &) { return band_of(p, true, [](std::size_t) { return static_cast<char>(0xff); }); }, {"unfilled"}, "unfilled: rows 500-579 never written: the library left a band of the buffer unfilled", R"("unfilled": {"luma": [500, 579]})"},
    {"every_row_twice", "Garden", "Dune", [](const std::string &p, const std::string &) { return rows_doubled(p, true); }, {"doubled"}, "doubled: rows 0-1079 each written twice, the second the first byte for byte: the camera gave half the rows", R"("doubled": [0, 1079])"},
    {"every_luma_row_twice", "Garden", "Dune", [](const std::string &p, const std::string &) { return rows_doubled(p, false); }, {"doubled"}, "doubled: rows 0-1079", R"("doubled": [0, 1079])"},
    // A tear within 2 rows of a copy's edge is that edge: the copy begins 2
    // rows after the other picture does, or ends 2 rows before it does (a
    // level off there); 3 rows before, it is a tear of its own.
    {"copy_from_2_rows_after_the_other_picture", "Garden", "LadyBird", [](const std::string &p, const std::string &o) { return luma_rows_from(luma_rows_from(p, o, 538, 539, 1), o, 540, 1079, 0); }, {"copied"}, "copied: rows 540-1079 the same bytes as rows of other.yuv", R"("copied_rows": [540, 1079])"},
    {"copy_to_2_rows_before_the_other_picture_ends", "Garden", "LadyBird", [](const std::string &p, const std::string &o) { return luma_rows_from(luma_rows_from(p, o, 0, 539, 0), o, 540, 541, 1); }, {"copied"}, "copied: rows 0-539 the same bytes as rows of other.yuv", R"("copied_rows": [0, 539])"},
    {"copy_to_3_rows_before_the_other_picture_ends", "Garden", "LadyBird", [](const std::string &p, const std::string &o) { return luma_rows_from(luma_rows_from(p, o, 0, 539, 0), o, 540, 542, 1); }, {"torn", "copied"}, "copied: rows 0-539 the same bytes as rows of other.yuv", R"("torn": 543, "copied_from": "other.yuv", "copied_rows": [0, 539])"},
    // Copies of 8 rows are found, wherever they lie; of 7 rows not: those
    // are a tear where the picture comes back.
    {"8_rows_the_other_cameras", "Garden", "LadyBird", [](const std::string &p, const std::string &o) { return luma_rows_from(p, o, 201, 208, 0); }, {"copied"}, "copied: rows 201-208", R"("copied_rows": [201, 208])"},
    {"7_rows_the_other_cameras", "Garden", "LadyBird", [](const std::string &p, const std::string &o) { return luma_rows_from(p, o, 200, 206, 0); }, {"torn"}, "torn: from row 207 on", R"("torn": 207)"},
    {"bottom_half_the_other_cameras", "Garden", "LadyBird", [](const std::string &p, const std::string &o) { return rows_from(p, o, 540, true); }, {"copied"}, "copied: rows 540-1079 the same bytes as rows of other.yuv: the library wrote part of the other frame into this buffer, or both buffers share memory", R"("copied_from": "other.yuv", "copied_rows": [540, 1079])"},
};
// clang-format on

class row_fault : public testing::TestWithParam<row_fault_case> {};

TEST_P(row_fault, fails_a_photograph_where_it_has_detail)
{
    const row_fault_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::photographs); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string other = photograph_frame(scratch.path, row.other);
    const std::string picture = photograph_frame(scratch.path, row.photograph);
    ASSERT_EQ(picture.size(), frame_bytes);
    ASSERT_EQ(other.size(), frame_bytes);
    write_file(scratch.path + "/other.yuv", other);
    write_file(scratch.path + "/faulty.yuv", row.make(picture, other));
    const bool copied =
        row.photograph == std::string("Garden") && row.other == std::string("LadyBird");
    std::vector<std::string> files = {"faulty.yuv"};
    if (copied) {
        files.insert(files.begin(), "other.yuv");
    }

    std::vector<std::string> args = files;
    args.insert(args.begin(), "--json");
    const program_result json = check_in_process(scratch.path, args);
    EXPECT_EQ(json.shell_status, 1) << json.out << json.err;
    const json_frame faulty = frame_in_json(json.out, files.size() - 1);
    EXPECT_EQ(failing_verdicts_of(faulty), row.verdicts) << json.out;
    EXPECT_NE(faulty.line.find(row.json), std::string::npos) << faulty.line;
    const program_result text = check_in_process(scratch.path, files);
    EXPECT_NE(text.out.find("faulty.yuv: FAIL: " + row.verdicts[0]), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(row.text), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(photographs, row_fault, testing::ValuesIn(row_fault_cases),
                         [](const auto &info) { return std::string(info.param.name); });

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

// Real frames whose rows do not continue one another everywhere, which no
// verdict of rows may fail: each photograph alone, with noise.
struct row_real_case {
    const char *name;
    const char *photograph;
    std::string filters; // before the noise
    bool noise;
};

void PrintTo(const row_real_case &row, std::ostream *out)
{
    *out << row.name;
}

// clang-format off
const std::vector<row_real_case> row_real_cases = {
    {"horizon_over_a_meadow", "GreenMeadow", "", true},
    {"horizon_over_water", "Aqua", "", true},
    {"horizon_over_sand", "Dune", "", false},
    {"the_sharp_edges_of_blinds", "Blinds", "", true},
    {"blinds_clean", "Blinds", "", false},
    {"shelves", "LadyBird", ",drawbox=y=400:h=24:w=iw:color=0x303030@1:t=fill,drawbox=y=760:h=12:w=iw:color=0xd0d0d0@1:t=fill", true},
    {"a_grid_of_shelves", "Wood", ",drawgrid=w=iw:h=90:t=6:c=0xf0f0f0@1", true},
    {"letterbox_edges", "GreenMeadow", ",scale=1920:804,pad=1920:1080:0:138", true},
    {"rotated_black_corners", "Garden", ",rotate=-0.35", true},
    {"upside_down", "Storm", ",vflip", true},
    {"lines_of_text", "Wood", text_lines(), true},
    // A night darkened in luma alone, the sky darkest at the top: whole
    // rows of 0 under its blue, the dark end of the picture.
    {"night_with_rows_of_0_under_a_blue_sky", "Storm", ",format=yuv420p,geq=lum='max(lum(X\\,Y)/3-12-70*max(0\\,1-Y/270)\\,0)':cb='cb(X\\,Y)':cr='cr(X\\,Y)'", false},
};
// clang-format on

class row_real_frame : public testing::TestWithParam<row_real_case> {};

TEST_P(row_real_frame, passes)
{
    const row_real_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::photographs); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string picture =
        photograph_frame(scratch.path, row.photograph, row.filters, row.noise);
    ASSERT_EQ(picture.size(), frame_bytes) << row.filters;
    write_file(scratch.path + "/picture.yuv", picture);
    const program_result result = check_in_process(scratch.path, {"--json", "picture.yuv"});
    EXPECT_EQ(result.shell_status, 0) << result.out << result.err;
    EXPECT_EQ(failing_verdicts_of(frame_in_json(result.out, 0)), std::vector<std::string>{})
        << result.out;
}

INSTANTIATE_TEST_SUITE_P(photographs, row_real_frame, testing::ValuesIn(row_real_cases),
                         [](const auto &info) { return std::string(info.param.name); });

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
    std::normal_distribution<double> noise(0, sigma);
    for (char &byte : frame) {
        const long value = std::lround(static_cast<unsigned char>(byte) + noise(generator));
        byte = static_cast<char>(std::clamp(value, 0L, 255L));
    }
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

// Specks of value, each width pixels wide, 25 to a row 64 pixels apart
// from column 200, their rows 40 apart from first_row on. Where beside is
// set, the pixels left of, right of and above each are beside, and the
// pixels beyond those beyond and (above) beyond_above.
struct speck_look {
    int beside = -1;
    int beyond = -1;
    int beyond_above = -1;
};

std::string with_specks(std::string frame, std::size_t count, int value, std::size_t width = 1,
                        std::size_t first_row = 100, speck_look look = {})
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
std::string counted_bars(const std::vector<std::pair<int, std::size_t>> &bars,
                         std::size_t bars_end = stand_in_width, int counter_bright = 255,
                         int rise = 0)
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
    std::normal_distribution<double> noise(0, 10);
    for (std::size_t block = 0; block < count; ++block) {
        char *line = frame.data() + (block * 8 + 4) * stand_in_width;
        for (std::size_t column = 0; column < stand_in_width; ++column) {
            const long value =
                std::lround(static_cast<unsigned char>(line[column]) + noise(generator));
            line[column] = static_cast<char>(std::clamp(value, 0L, 255L));
        }
    }
    return frame;
}

// A drawn picture warns test-pattern, dead pixels amid noise warn
// dead-pixels, and neither warns of a photograph: without noise, compressed
// hard, or clipped.
struct warned_case {
    const char *name;
    made_from source;
    std::string (*make)(const std::string &dir);
    std::vector<std::string> verdicts;
    std::string json; // in its JSON line besides its verdicts
};

void PrintTo(const warned_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<warned_case> warned_cases = {
    {"stand_in_bars",
     made_from::test_program,
     [](const std::string &) { return stand_in_frame(0); },
     {"test-pattern"},
     ""},
    {"smptehdbars",
     made_from::ffmpeg,
     [](const std::string &dir) { return ffmpeg_frame(dir, "smptehdbars=size=1920x1080"); },
     {"test-pattern"},
     ""},
    {"bars_fading_to_grey",
     made_from::test_program,
     [](const std::string &) { return bars_fading_to_grey(); },
     {"test-pattern"},
     ""},
    {"walking_ones",
     made_from::test_program,
     [](const std::string &) { return walking_ones(0); },
     {"test-pattern"},
     ""},
    {"walking_ones_moving_down",
     made_from::test_program,
     [](const std::string &) { return walking_ones(1); },
     {"test-pattern"},
     ""},
    // At each edge of what is drawn: bars 4 levels apart and 3 (a JPEG's
    // flat blocks step by a level or two); bars at 17 and 16, at 234 and
    // 235 (clipped light), and at the row's brightest value; the bars over
    // 53% of the width and over 47%; 16 rows of 1080 with noise and 17;
    // bars that fade a level each 8 rows and 2.
    {"bars_4_levels_apart",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{100, 64}, {104, 64}});
     },
     {"test-pattern"},
     ""},
    {"bars_3_levels_apart",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{100, 64}, {103, 64}});
     },
     {},
     ""},
    {"bars_at_17",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{17, 48}, {255, 16}});
     },
     {"test-pattern"},
     ""},
    {"bars_at_16",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{16, 48}, {255, 16}});
     },
     {},
     ""},
    {"bars_at_234",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{234, 48}, {16, 16}});
     },
     {"test-pattern"},
     ""},
    {"bars_at_235",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{235, 48}, {16, 16}});
     },
     {},
     ""},
    {"bars_at_the_brightest_value",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{200, 48}, {40, 16}}, stand_in_width, 100);
     },
     {},
     ""},
    {"bars_over_53_percent",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{100, 64}, {140, 64}}, 32 + 1024);
     },
     {"test-pattern"},
     ""},
    {"bars_over_47_percent",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{100, 64}, {140, 64}}, 32 + 896);
     },
     {},
     ""},
    {"a_ramp_whose_last_552_rows_are_one",
     made_from::test_program,
     [](const std::string &) {
         return with_counter_stopped(counted_bars({{0, 1}}, 32), 528);
     },
     {"test-pattern"},
     ""},
    {"a_ramp_whose_last_536_rows_are_one",
     made_from::test_program,
     [](const std::string &) {
         return with_counter_stopped(counted_bars({{0, 1}}, 32), 544);
     },
     {},
     ""},
    {"bars_with_16_noisy_rows",
     made_from::test_program,
     [](const std::string &) {
         return with_noisy_rows(counted_bars({{40, 64}, {80, 64}}, 1280), 16, 3);
     },
     {"test-pattern"},
     ""},
    {"bars_with_17_noisy_rows",
     made_from::test_program,
     [](const std::string &) {
         return with_noisy_rows(counted_bars({{40, 64}, {80, 64}}, 1280), 17, 3);
     },
     {},
     ""},
    {"bars_fading_a_level_a_block_row",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{40, 64}, {80, 64}}, stand_in_width, 255, 1);
     },
     {"test-pattern"},
     ""},
    {"bars_fading_2_levels_a_block_row",
     made_from::test_program,
     [](const std::string &) {
         return counted_bars({{40, 64}, {80, 64}}, stand_in_width, 255, 2);
     },
     {},
     ""},
    {"stand_in_bars_with_noise",
     made_from::test_program,
     [](const std::string &) { return with_noise(stand_in_frame(0), 3, 11); },
     {},
     ""},
    {"bars_fading_to_grey_with_noise",
     made_from::test_program,
     [](const std::string &) { return with_noise(bars_fading_to_grey(), 3, 12); },
     {},
     ""},
    {"photograph_without_noise",
     made_from::photographs,
     [](const std::string &dir) { return photograph_frame(dir, "Dune", "", false); },
     {},
     ""},
    // Motion-blurred, its rows repeat one another within 8-row blocks.
    {"jpeg_of_a_storm",
     made_from::photographs,
     [](const std::string &dir) { return jpeg_photograph(dir, "Storm"); },
     {},
     ""},
    {"jpeg_of_blinds",
     made_from::photographs,
     [](const std::string &dir) { return jpeg_photograph(dir, "Blinds"); },
     {},
     ""},
    // libjpeg's lowest qualities: flat blocks a quantum apart, and in
    // full range a sharp edge's ringing clipped to 0 and 255.
    {"libjpeg_quality_5_of_a_sea",
     made_from::libjpeg,
     [](const std::string &dir) { return libjpeg_photograph(dir, "nature/Aqua.jpg", "tv", 5); },
     {},
     ""},
    {"libjpeg_quality_5_of_blinds",
     made_from::libjpeg,
     [](const std::string &dir) { return libjpeg_photograph(dir, "nature/Blinds.jpg", "pc", 5); },
     {},
     ""},
    {"libjpeg_quality_10_of_elephants_in_full_range",
     made_from::libjpeg,
     [](const std::string &dir) {
         return libjpeg_photograph(dir, "abstract/Elephants.jpg", "pc", 10);
     },
     {},
     ""},
    {"sky_clipped_white",
     made_from::photographs,
     [](const std::string &dir) { return clipped(photograph_frame(dir, "Dune"), 2); },
     {},
     ""},
    {"clipped_white_and_black",
     made_from::photographs,
     [](const std::string &dir) { return clipped(photograph_frame(dir, "Aqua"), 3); },
     {},
     ""},
    {"highlights_of_elephants_clipped_in_full_range",
     made_from::photographs,
     [](const std::string &dir) { return overexposed_elephants(dir); },
     {},
     ""},
    {"column_stuck_at_255",
     made_from::photographs,
     [](const std::string &dir) {
         return with_dead_column(photograph_frame(dir, "Garden"), 777, static_cast<char>(255));
     },
     {"dead-pixels"},
     R"("dead_pixels": {"columns": [777], "rows": [], "blocks": [], "specks": 0})"},
    {"column_dead_at_0",
     made_from::photographs,
     [](const std::string &dir) {
         return with_dead_column(photograph_frame(dir, "Storm"), 1001, 0);
     },
     {"dead-pixels"},
     R"("columns": [1001], "rows": [])"},
    {"row_stuck_at_255",
     made_from::photographs,
     [](const std::string &dir) {
         return with_dead_row(photograph_frame(dir, "Wood"), 701, static_cast<char>(255));
     },
     {"dead-pixels"},
     R"("columns": [], "rows": [701], "blocks": [])"},
    {"row_dead_at_0",
     made_from::photographs,
     [](const std::string &dir) { return with_dead_row(photograph_frame(dir, "Aqua"), 333, 0); },
     {"dead-pixels"},
     R"("rows": [333])"},
    {"block_of_40x40_dead",
     made_from::photographs,
     [](const std::string &dir) {
         return with_dead_block(photograph_frame(dir, "LadyBird"), 901, 500, 40);
     },
     {"dead-pixels"},
     R"("blocks": [[901, 500, 40, 40]], "specks": 0})"},
    // At the edges of a dead block, on the noisy wall: 128 pixels square, and
    // 136 high (an area of light); blocks of 4 values and of 5 (flat parts of a
    // picture without noise); a block at 100 on the wall (about 116 there),
    // whose edge steps the 16 levels a dead block's needs, and one at 101,
    // which steps less (light clipped amid noise fades into the picture).
    {"dead_block_128_square",
     made_from::test_program,
     [](const std::string &) { return with_flat_block(noisy_wall(), 800, 400, 128, 128, 0); },
     {"dead-pixels"},
     R"("blocks": [[800, 400, 128, 128]])"},
    {"flat_block_128_wide_136_high",
     made_from::test_program,
     [](const std::string &) { return with_flat_block(noisy_wall(), 800, 400, 128, 136, 0); },
     {},
     ""},
    {"dead_blocks_of_4_values",
     made_from::test_program,
     [](const std::string &) {
         return with_flat_blocks(noisy_wall(), {0, 30, 60, 255});
     },
     {"dead-pixels"},
     R"("blocks": [[100, 100, 48, 48], [400, 100, 48, 48], [700, 100, 48, 48], [1000, 100, 48, 48]])"},
    {"flat_blocks_of_5_values",
     made_from::test_program,
     [](const std::string &) {
         return with_flat_blocks(noisy_wall(), {0, 30, 60, 255, 220});
     },
     {},
     ""},
    {"dead_block_at_100_on_the_wall",
     made_from::test_program,
     [](const std::string &) { return with_flat_block(noisy_wall(), 800, 400, 48, 48, 100); },
     {"dead-pixels"},
     R"("blocks": [[800, 400, 48, 48]])"},
    {"flat_block_at_101_on_the_wall",
     made_from::test_program,
     [](const std::string &) { return with_flat_block(noisy_wall(), 800, 400, 48, 48, 101); },
     {},
     ""},
    // At each edge of dead pixels, on a noisy wall: 3 dead columns side by
    // side and 4 (a band); a dead column whose neighbour holds its value
    // in a quarter of the rows, and in 300 of 1080.
    {"three_dead_columns",
     made_from::test_program,
     [](const std::string &) {
         return with_flat_block(noisy_wall(), 700, 0, 3, stand_in_height, 0);
     },
     {"dead-pixels"},
     R"("columns": [700, 701, 702], "rows": [])"},
    {"four_dead_columns",
     made_from::test_program,
     [](const std::string &) {
         return with_flat_block(noisy_wall(), 700, 0, 4, stand_in_height, 0);
     },
     {},
     ""},
    {"dead_column_beside_a_quarter_alike",
     made_from::test_program,
     [](const std::string &) {
         return with_flat_block(with_flat_block(noisy_wall(), 700, 0, 1, stand_in_height, 0), 699,
                                0, 1, 270, 0);
     },
     {"dead-pixels"},
     R"("columns": [700], "rows": [])"},
    {"dead_column_beside_300_rows_alike",
     made_from::test_program,
     [](const std::string &) {
         return with_flat_block(with_flat_block(noisy_wall(), 700, 0, 1, stand_in_height, 0), 699,
                                0, 1, 300, 0);
     },
     {},
     ""},
    // 16 specks and 15; specks of 255; 3 pixels wide and 4; 64 levels
    // from the pixels beside and 63; their neighbours 48 levels from the
    // pixels beyond, summed, and 49; 64 specks amid detail for 16 in noise,
    // and 65.
    {"sixteen_specks",
     made_from::test_program,
     [](const std::string &) { return with_specks(noisy_wall(), 16, 0); },
     {"dead-pixels"},
     R"("specks": 16})"},
    {"fifteen_specks",
     made_from::test_program,
     [](const std::string &) { return with_specks(noisy_wall(), 15, 0); },
     {},
     ""},
    {"specks_of_255",
     made_from::test_program,
     [](const std::string &) { return with_specks(noisy_wall(), 20, 255); },
     {"dead-pixels"},
     R"("specks": 20})"},
    {"specks_3_pixels_wide",
     made_from::test_program,
     [](const std::string &) { return with_specks(noisy_wall(), 20, 0, 3); },
     {"dead-pixels"},
     R"("specks": 20})"},
    {"specks_4_pixels_wide",
     made_from::test_program,
     [](const std::string &) { return with_specks(noisy_wall(), 20, 0, 4); },
     {},
     ""},
    {"specks_64_levels_from_beside",
     made_from::test_program,
     [](const std::string &) {
         return with_specks(noisy_wall(), 20, 0, 1, 100, {64, 64, 64});
     },
     {"dead-pixels"},
     R"("specks": 20})"},
    {"specks_63_levels_from_beside",
     made_from::test_program,
     [](const std::string &) {
         return with_specks(noisy_wall(), 20, 0, 1, 100, {63, 63, 63});
     },
     {},
     ""},
    {"specks_amid_48_levels",
     made_from::test_program,
     [](const std::string &) {
         return with_specks(noisy_wall(), 20, 0, 1, 100, {100, 116, 116});
     },
     {"dead-pixels"},
     R"("specks": 20})"},
    {"specks_amid_49_levels",
     made_from::test_program,
     [](const std::string &) {
         return with_specks(noisy_wall(), 20, 0, 1, 100, {100, 116, 117});
     },
     {},
     ""},
    {"specks_amid_64_textured",
     made_from::test_program,
     [](const std::string &) {
         return with_specks(with_specks(noisy_wall(), 16, 0), 64, 0, 1, 300, {100, 200, 200});
     },
     {"dead-pixels"},
     R"("specks": 16})"},
    {"specks_amid_65_textured",
     made_from::test_program,
     [](const std::string &) {
         return with_specks(with_specks(noisy_wall(), 16, 0), 65, 0, 1, 300, {100, 200, 200});
     },
     {},
     ""},
    // Specks where half the rows carry noise, and where one fewer does.
    {"specks_in_540_noisy_rows",
     made_from::test_program,
     [](const std::string &) { return with_specks(wall_noisy_above(540), 20, 0); },
     {"dead-pixels"},
     R"("specks": 20})"},
    {"specks_in_539_noisy_rows",
     made_from::test_program,
     [](const std::string &) { return with_specks(wall_noisy_above(539), 20, 0); },
     {},
     ""},
    {"dead_specks",
     made_from::photographs,
     [](const std::string &dir) {
         return with_dead_specks(photograph_frame(dir, "TwoWings"), 200, 5);
     },
     {"dead-pixels"},
     R"("columns": [], "rows": [], "blocks": [], "specks": )"},
};

class warned_picture : public testing::TestWithParam<warned_case> {};

TEST_P(warned_picture, gets_its_warnings_alone)
{
    const warned_case &row = GetParam();
    if (const std::string missing = missing_for(row.source); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string picture = row.make(scratch.path);
    ASSERT_EQ(picture.size(), frame_bytes) << "ffmpeg made no frame";
    write_file(scratch.path + "/picture.yuv", picture);
    const program_result result = check_in_process(scratch.path, {"--json", "picture.yuv"});
    EXPECT_EQ(result.shell_status, 0) << result.out << result.err;
    const json_frame seen = frame_in_json(result.out, 0);
    EXPECT_EQ(seen.verdicts, row.verdicts) << result.out;
    EXPECT_NE(seen.line.find(row.json), std::string::npos) << seen.line;
}

INSTANTIATE_TEST_SUITE_P(alone, warned_picture, testing::ValuesIn(warned_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every stride a library pads to, through a real sensor's noise, and on a
// frame of another size, whose padded strides are multiples of 16 only.
struct stride_case {
    const char *name;
    std::string source;
    std::string size;
    std::size_t stride;
};

void PrintTo(const stride_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<stride_case> stride_cases = {
    {"noisy_1936", "testsrc2=size=1920x1080,noise=alls=10:allf=t", "1920x1080", 1936},
    {"noisy_2560", "testsrc2=size=1920x1080,noise=alls=10:allf=t", "1920x1080", 2560},
    {"noisy_3840", "testsrc2=size=1920x1080,noise=alls=10:allf=t", "1920x1080", 3840},
    {"720x480_at_736", "testsrc2=size=720x480", "720x480", 736},
};

class padded_stride : public testing::TestWithParam<stride_case> {};

TEST_P(padded_stride, is_found_exactly)
{
    const stride_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::ffmpeg); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string good = ffmpeg_frame(scratch.path, row.source);
    const std::size_t width = std::stoul(row.size);
    ASSERT_EQ(good.size() % (width * 3 / 2), 0U);
    std::string sheared(good.size(), '\0');
    for (std::size_t at = 0; at / width * row.stride < sheared.size(); at += width) {
        const std::size_t to = at / width * row.stride;
        sheared.replace(to, std::min(width, sheared.size() - to), good, at,
                        std::min(width, sheared.size() - to));
    }
    write_file(scratch.path + "/good.yuv", good);
    write_file(scratch.path + "/sheared.yuv", sheared);
    const program_result result =
        check_in_process(scratch.path, {"--json", "--size", row.size, "good.yuv", "sheared.yuv"});
    EXPECT_EQ(result.shell_status, 1) << result.out << result.err;
    EXPECT_EQ(failing_verdicts_of(frame_in_json(result.out, 0)), std::vector<std::string>{});
    EXPECT_EQ(without_test_pattern(frame_in_json(result.out, 1).verdicts),
              std::vector<std::string>{"sheared"})
        << result.out;
    EXPECT_EQ(frame_in_json(result.out, 1).stride, std::to_string(row.stride));
}

INSTANTIATE_TEST_SUITE_P(strides, padded_stride, testing::ValuesIn(stride_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// One picture read twice with the noise of two readings is near-identical
// to the frame before it, at ffmpeg's own PSNR; a copy of a frame further
// back is identical to it; stereo views (above) are neither.
TEST(checker, tells_one_sensor_read_twice_and_a_copy_of_any_earlier_frame)
{
    if (const std::string missing = missing_for(made_from::ffmpeg); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string first =
        ffmpeg_frame(scratch.path, "testsrc2=size=1920x1080,noise=alls=10:allf=t:all_seed=1");
    const std::string second =
        ffmpeg_frame(scratch.path, "testsrc2=size=1920x1080,noise=alls=10:allf=t:all_seed=2");
    ASSERT_EQ(first.size(), frame_bytes);
    ASSERT_NE(first, second);
    write_file(scratch.path + "/first.yuv", first);
    write_file(scratch.path + "/second.yuv", second);
    write_file(scratch.path + "/other.yuv", stand_in_frame(0));
    write_file(scratch.path + "/copy.yuv", first);

    const program_result result = check_in_process(
        scratch.path, {"--json", "first.yuv", "second.yuv", "other.yuv", "copy.yuv"});
    EXPECT_EQ(result.shell_status, 1) << result.out << result.err;
    const json_frame near = frame_in_json(result.out, 1);
    EXPECT_EQ(near.verdicts, std::vector<std::string>{"near-identical"}) << result.out;
    EXPECT_EQ(frame_in_json(result.out, 2).verdicts, std::vector<std::string>{"test-pattern"});
    EXPECT_EQ(frame_in_json(result.out, 3).verdicts, std::vector<std::string>{"identical"});
    EXPECT_EQ(frame_in_json(result.out, 3).identical_to, "first.yuv");

    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        near.line, match, std::regex(R"re("near_identical_to": "first.yuv", "psnr": ([0-9.]+))re")))
        << near.line;
    const program_result ffmpeg_psnr = run_native(scratch.path, ffmpeg_path,
                                                  {"-v",
                                                   "info",
                                                   "-f",
                                                   "rawvideo",
                                                   "-pixel_format",
                                                   "nv12",
                                                   "-video_size",
                                                   "1920x1080",
                                                   "-i",
                                                   "second.yuv",
                                                   "-f",
                                                   "rawvideo",
                                                   "-pixel_format",
                                                   "nv12",
                                                   "-video_size",
                                                   "1920x1080",
                                                   "-i",
                                                   "first.yuv",
                                                   "-lavfi",
                                                   "psnr",
                                                   "-f",
                                                   "null",
                                                   "-"});
    std::smatch expected;
    ASSERT_TRUE(
        std::regex_search(ffmpeg_psnr.err, expected, std::regex(R"re(average:([0-9.]+))re")))
        << ffmpeg_psnr.err;
    EXPECT_NEAR(std::stod(match[1]), std::stod(expected[1]), 0.1);

    const program_result text = check_in_process(scratch.path, {"first.yuv", "second.yuv"});
    EXPECT_EQ(text.shell_status, 0);
    EXPECT_NE(text.out.find("second.yuv: pass, warning: near-identical; "), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(" dB against first.yuv: both handles may read one sensor"),
              std::string::npos)
        << text.out;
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

// Bytes of another layout at NV12's size, and a smaller frame at the start
// of the buffer, made from Debian's mate-backgrounds photographs: a real
// scene's colours, texture and noise, which ffmpeg's test sources lack.
const std::string photograph_dir = mate_backgrounds + "/nature";
const std::string sensor_noise = ",noise=c0s=10:c1s=5:c2s=5:allf=t:all_seed=7";
const std::string rgb_noise = ",noise=alls=10:allf=t:all_seed=7";
const std::string full_range = ",scale=out_range=full";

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

// A 1920x1080 RGGB mosaic of 12-bit samples from 16-bit RGB, packed as MIPI
// RAW12 packs them: the high 8 bits of each of two samples, then both low
// nibbles, the first's in the low half of the byte.
std::string as_raw12(const std::string &rgb48)
{
    std::string packed;
    packed.reserve(frame_bytes);
    const auto sample = [&](std::size_t pixel) {
        const std::size_t row = pixel / stand_in_width;
        const std::size_t colour = std::string("RGB").find("RGGB"[row % 2 * 2 + pixel % 2]);
        const std::size_t at = (pixel * 3 + colour) * 2;
        const unsigned value = static_cast<unsigned char>(rgb48[at]) |
                               static_cast<unsigned>(static_cast<unsigned char>(rgb48[at + 1]))
                                   << 8U;
        return value >> 4U;
    };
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
    std::mt19937 random(seed);
    std::normal_distribution<double> unit(0, 1);
    for (std::size_t at = 0; at < frame.size(); ++at) {
        const double sigma = at < luma_bytes ? luma_sigma : chroma_sigma;
        const double value = static_cast<unsigned char>(frame[at]) + sigma * unit(random);
        frame[at] = static_cast<char>(std::lround(std::clamp(value, 0.0, 255.0)));
    }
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

struct photo_fault_case {
    const char *name;
    const char *photograph; // of photograph_dir, without .jpg
    std::string (*make)(const std::string &dir, const std::string &photograph);
    std::vector<std::string> verdicts; // the failing ones
    std::string text;                  // what its line must say to a person
    std::string json;                  // what its JSON must say besides its verdicts
};

void PrintTo(const photo_fault_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<photo_fault_case> layout_fault_cases = {
    {"bayer_rggb",
     "Garden",
     [](const std::string &dir, const std::string &photo) {
         return as_bayer(photograph_as(dir, photo, "1920x1620", "rgb24", ""), "RGGB");
     },
     {"not-nv12"},
     "FAIL: not-nv12; 3110400 bytes; Y min",
     R"("looks_like": "bayer")"},
    {"bayer_bggr_noisy",
     "Wood",
     [](const std::string &dir, const std::string &photo) {
         return as_bayer(photograph_as(dir, photo, "1920x1620", "rgb24", rgb_noise), "BGGR");
     },
     {"not-nv12"},
     "not-nv12: the bytes look like raw sensor data (a Bayer mosaic",
     R"("looks_like": "bayer")"},
    {"bayer_grbg",
     "Storm",
     [](const std::string &dir, const std::string &photo) {
         return as_bayer(photograph_as(dir, photo, "1920x1620", "rgb24", ""), "GRBG");
     },
     {"not-nv12"},
     "the camera's image processor was bypassed",
     R"("looks_like": "bayer")"},
    {"raw12",
     "LadyBird",
     [](const std::string &dir, const std::string &photo) {
         return as_raw12(photograph_as(dir, photo, "1920x1080", "rgb48le", ""));
     },
     {"not-nv12"},
     "packed 12-bit raw sensor data (2 pixels in 3 bytes)",
     R"("looks_like": "raw12")"},
    {"raw12_noisy",
     "Dune",
     [](const std::string &dir, const std::string &photo) {
         return as_raw12(photograph_as(dir, photo, "1920x1080", "rgb48le", rgb_noise));
     },
     {"not-nv12"},
     "packed 12-bit raw",
     R"("looks_like": "raw12")"},
    {"yuyv",
     "TwoWings",
     [](const std::string &dir, const std::string &photo) {
         return photograph_as(dir, photo, "1440x1080", "yuyv422", "");
     },
     {"not-nv12"},
     "packed 4:2:2 (YUYV or UYVY",
     R"("looks_like": "packed-422")"},
    {"uyvy_noisy",
     "Storm",
     [](const std::string &dir, const std::string &photo) {
         return photograph_as(dir, photo, "1440x1080", "uyvy422", sensor_noise);
     },
     {"not-nv12"},
     "packed 4:2:2",
     R"("looks_like": "packed-422")"},
    {"rgb24",
     "FreshFlower",
     [](const std::string &dir, const std::string &photo) {
         return photograph_as(dir, photo, "1440x720", "rgb24", "");
     },
     {"not-nv12"},
     "RGB or BGR, 3 bytes a pixel",
     R"("looks_like": "rgb24")"},
    {"bgr24_noisy",
     "Aqua",
     [](const std::string &dir, const std::string &photo) {
         return photograph_as(dir, photo, "1440x720", "bgr24", rgb_noise);
     },
     {"not-nv12"},
     "RGB or BGR",
     R"("looks_like": "rgb24")"},
    {"greyscale_1920x1620",
     "GreenMeadow",
     [](const std::string &dir, const std::string &photo) {
         return photograph_as(dir, photo, "1920x1620", "gray", "");
     },
     {"not-nv12"},
     "the chroma plane holds a picture (greyscale data, or a copy of the luma)",
     R"("looks_like": "luma-as-chroma")"},
    {"luma_copied_to_chroma",
     "RainDrops",
     [](const std::string &dir, const std::string &photo) {
         return with_luma_as_chroma(photograph_as(dir, photo, "1920x1080", "nv12", sensor_noise));
     },
     {"not-nv12"},
     "not-nv12: the bytes look like the chroma plane holds a picture",
     R"("looks_like": "luma-as-chroma")"},
    {"nv16",
     "TwoWings",
     [](const std::string &dir, const std::string &photo) {
         return as_nv16_cut(photograph_as(dir, photo, "1920x1080", "yuv422p", ""));
     },
     {"not-nv12"},
     "not-nv12: the bytes look like NV16 (4:2:2, a chroma row for every luma row)",
     R"("looks_like": "nv16")"},
    {"nv16_noisy",
     "Garden",
     [](const std::string &dir, const std::string &photo) {
         return as_nv16_cut(photograph_as(dir, photo, "1920x1080", "yuv422p", sensor_noise));
     },
     {"not-nv12"},
     "the chroma rows follow the luma rows one to one",
     R"("looks_like": "nv16")"},
    {"p010",
     "Storm",
     [](const std::string &dir, const std::string &photo) {
         return photograph_as(dir, photo, "1920x1080", "p010le", "").substr(0, frame_bytes);
     },
     {"not-nv12"},
     "not-nv12: the bytes look like P010 (16-bit samples",
     R"("looks_like": "p010")"},
    {"p010_noisy",
     "Wood",
     [](const std::string &dir, const std::string &photo) {
         return photograph_as(dir, photo, "1920x1080", "p010le", sensor_noise)
             .substr(0, frame_bytes);
     },
     {"not-nv12"},
     "10-bit YUV",
     R"("looks_like": "p010")"},
    // One stray low byte in 1,050 samples stays P010's, one in 950 is too
    // many (the bytes then read as a mosaic's): either side of its 1 in
    // 1,000 allowed.
    {"p010_with_strays_1_in_1050",
     "Wood",
     [](const std::string &dir, const std::string &photo) {
         return with_p010_strays(
             photograph_as(dir, photo, "1920x1080", "p010le", sensor_noise).substr(0, frame_bytes),
             1050);
     },
     {"not-nv12"},
     "10-bit YUV",
     R"("looks_like": "p010")"},
    {"p010_with_strays_1_in_950",
     "Wood",
     [](const std::string &dir, const std::string &photo) {
         return with_p010_strays(
             photograph_as(dir, photo, "1920x1080", "p010le", sensor_noise).substr(0, frame_bytes),
             950);
     },
     {"not-nv12"},
     "not-nv12: the bytes look like",
     R"("looks_like": "bayer")"},
    {"small_1280x720_then_zero",
     "Garden",
     [](const std::string &dir, const std::string &photo) {
         return at_buffer_start(photograph_as(dir, photo, "1280x720", "nv12", sensor_noise), "");
     },
     {"green", "unfilled", "small-frame"},
     "small-frame: the buffer holds a 1280x720 NV12 frame at its start, its rows 1280 bytes apart",
     R"("holds": [1280, 720])"},
    {"small_1280x720_then_stale",
     "YellowFlower",
     [](const std::string &dir, const std::string &photo) {
         return at_buffer_start(photograph_as(dir, photo, "1280x720", "nv12", ""),
                                photograph_as(dir, photo, "1920x1080", "nv12", ""));
     },
     {"small-frame"},
     "FAIL: small-frame; ",
     R"("holds": [1280, 720])"},
    {"small_640x480_then_zero",
     "LadyBird",
     [](const std::string &dir, const std::string &photo) {
         return at_buffer_start(photograph_as(dir, photo, "640x480", "nv12", sensor_noise), "");
     },
     {"green", "unfilled", "small-frame"},
     "a 640x480 NV12 frame",
     R"("holds": [640, 480])"},
    {"small_800x600_then_stale",
     "Dune",
     [](const std::string &dir, const std::string &photo) {
         return at_buffer_start(photograph_as(dir, photo, "800x600", "nv12", sensor_noise),
                                photograph_as(dir, photo, "1920x1080", "nv12", sensor_noise));
     },
     {"small-frame"},
     "a 800x600 NV12 frame",
     R"("holds": [800, 600])"},
    {"small_1280x960_then_stale",
     "Blinds",
     [](const std::string &dir, const std::string &photo) {
         return at_buffer_start(photograph_as(dir, photo, "1280x960", "nv12", ""),
                                photograph_as(dir, photo, "1920x1080", "nv12", ""));
     },
     {"small-frame"},
     "a 1280x960 NV12 frame",
     R"("holds": [1280, 960])"},
    {"small_1600x900_then_zero",
     "TwoWings",
     [](const std::string &dir, const std::string &photo) {
         return at_buffer_start(photograph_as(dir, photo, "1600x900", "nv12", full_range), "");
     },
     {"unfilled", "small-frame"},
     "a 1600x900 NV12 frame",
     R"("holds": [1600, 900])"},
    {"small_1600x1200_then_stale",
     "Aqua",
     [](const std::string &dir, const std::string &photo) {
         return at_buffer_start(photograph_as(dir, photo, "1600x1200", "nv12", sensor_noise),
                                photograph_as(dir, photo, "1920x1080", "nv12", sensor_noise));
     },
     {"small-frame"},
     "a 1600x1200 NV12 frame",
     R"("holds": [1600, 1200])"},
};

class layout_fault : public testing::TestWithParam<photo_fault_case> {};

TEST_P(layout_fault, gets_its_verdict_on_its_own)
{
    const photo_fault_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::photographs); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string faulty = row.make(scratch.path, row.photograph);
    ASSERT_EQ(faulty.size(), frame_bytes) << "ffmpeg made no picture of " << row.photograph;
    write_file(scratch.path + "/faulty.yuv", faulty);

    const program_result json = check_in_process(scratch.path, {"--json", "faulty.yuv"});
    EXPECT_EQ(json.shell_status, 1) << json.out << json.err;
    const json_frame seen = frame_in_json(json.out, 0);
    EXPECT_EQ(failing_verdicts_of(seen), row.verdicts) << json.out;
    EXPECT_NE(seen.line.find(row.json), std::string::npos) << seen.line;
    const program_result text = check_in_process(scratch.path, {"faulty.yuv"});
    EXPECT_NE(text.out.find(row.text), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(photographs, layout_fault, testing::ValuesIn(layout_fault_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Real frames that have no other layout and hold no smaller frame, whatever
// their scene: each photograph with a sensor's noise, some clean in full
// range, a monochrome sensor's (chroma all 128) and one in I420's layout.
struct photo_case {
    const char *name;
    const char *photograph;
    std::string after; // ffmpeg's filters after the scaling
};

void PrintTo(const photo_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<photo_case> layout_photo_cases = {
    {"aqua_noisy", "Aqua", sensor_noise},
    {"blinds_noisy", "Blinds", sensor_noise},
    {"dune_noisy", "Dune", sensor_noise},
    {"fresh_flower_noisy", "FreshFlower", sensor_noise},
    {"garden_noisy", "Garden", sensor_noise},
    {"green_meadow_noisy", "GreenMeadow", sensor_noise},
    {"lady_bird_noisy", "LadyBird", sensor_noise},
    {"rain_drops_noisy", "RainDrops", sensor_noise},
    {"storm_noisy", "Storm", sensor_noise},
    {"two_wings_noisy", "TwoWings", sensor_noise},
    {"wood_noisy", "Wood", sensor_noise},
    {"yellow_flower_noisy", "YellowFlower", sensor_noise},
    {"aqua_full_range", "Aqua", full_range},
    {"rain_drops_full_range", "RainDrops", full_range},
    {"storm_full_range", "Storm", full_range},
    {"wood_full_range", "Wood", full_range},
    {"monochrome_noisy", "Garden", ",format=gray,format=nv12,noise=c0s=10:allf=t:all_seed=7"},
    {"monochrome", "Storm", ",format=gray,format=nv12"},
};

class layout_photo : public testing::TestWithParam<photo_case> {};

TEST_P(layout_photo, is_nv12_of_its_size)
{
    const photo_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::photographs); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string frame =
        photograph_as(scratch.path, row.photograph, "1920x1080", "nv12", row.after);
    ASSERT_EQ(frame.size(), frame_bytes) << "ffmpeg made no picture of " << row.photograph;
    write_file(scratch.path + "/picture.yuv", frame);
    write_file(scratch.path + "/i420.yuv", as_i420(frame));

    for (const char *file : {"picture.yuv", "i420.yuv"}) {
        const program_result result = check_in_process(scratch.path, {"--json", file});
        EXPECT_EQ(result.shell_status, 0) << result.out << result.err;
        EXPECT_EQ(failing_verdicts_of(frame_in_json(result.out, 0)), std::vector<std::string>{})
            << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(photographs, layout_photo, testing::ValuesIn(layout_photo_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Frames at the edge of not-nv12's chroma-as-a-picture: photographs whose
// Cb and Cr are alike, through the sensor noise that made them fail (a
// green whose Cb is about its Cr, noise whose lag-1 and lag-2 differences
// grow alike), pass; a picture in the chroma plane with as little detail
// and as much noise still fails. Gaussian noise, sigma in luma and chroma.
struct layout_edge_case {
    const char *name;
    const char *photograph; // under mate_backgrounds, without .jpg
    std::string (*make)(const std::string &frame);
    double luma_sigma;
    double chroma_sigma;
    std::vector<std::string> verdicts; // the failing ones
    std::string json;                  // what its JSON must say besides its verdicts
};

void PrintTo(const layout_edge_case &row, std::ostream *out)
{
    *out << row.name;
}

std::string as_it_is(const std::string &frame)
{
    return frame;
}

const std::vector<layout_edge_case> layout_edge_cases = {
    // Green leaves, Cb 105 and Cr 107: failed from chroma sigma 6.
    {"leaves_chroma_noise_6", "nature/RainDrops", as_it_is, 3, 6, {}, ""},
    {"leaves_chroma_noise_8", "nature/RainDrops", as_it_is, 0, 8, {}, ""},
    // A thin green ring on grey, chroma almost all 128: failed at 0.5.
    {"ring_chroma_noise_half", "desktop/GreenTraditional", as_it_is, 3, 0.5, {}, ""},
    {"ring_chroma_noise_3_quarters", "desktop/GreenTraditional", as_it_is, 3, 0.75, {}, ""},
    // Cb and Cr equal, a dark green: through the noise that set it off.
    {"alike_green_chroma_noise_3",
     "nature/RainDrops",
     [](const std::string &frame) { return with_alike_chroma(frame, 12); },
     3,
     3.25,
     {},
     ""},
    {"alike_green_chroma_noise_8",
     "nature/Garden",
     [](const std::string &frame) { return with_alike_chroma(frame, 6); },
     3,
     8,
     {},
     ""},
    // The luma of a cloudy sky, little detail, as chroma.
    {"sky_luma_as_chroma_noise_3",
     "nature/Storm",
     [](const std::string &frame) { return with_luma_as_chroma(frame); },
     3,
     3,
     {"not-nv12"},
     R"("looks_like": "luma-as-chroma")"},
    {"flower_luma_as_chroma_noise_8",
     "nature/FreshFlower",
     [](const std::string &frame) { return with_luma_as_chroma(frame); },
     8,
     8,
     {"not-nv12"},
     R"("looks_like": "luma-as-chroma")"},
};

class layout_edge : public testing::TestWithParam<layout_edge_case> {};

TEST_P(layout_edge, gets_only_its_fault)
{
    const layout_edge_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::photographs); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::string frame =
        photograph_as(scratch.path, "../" + std::string(row.photograph), "1920x1080", "nv12", "");
    ASSERT_EQ(frame.size(), frame_bytes) << "ffmpeg made no picture of " << row.photograph;
    write_file(scratch.path + "/frame.yuv",
               with_gaussian_noise(row.make(frame), row.luma_sigma, row.chroma_sigma, 7));

    const program_result json = check_in_process(scratch.path, {"--json", "frame.yuv"});
    EXPECT_EQ(json.shell_status, row.verdicts.empty() ? 0 : 1) << json.out << json.err;
    const json_frame seen = frame_in_json(json.out, 0);
    EXPECT_EQ(failing_verdicts_of(seen), row.verdicts) << json.out;
    EXPECT_NE(seen.line.find(row.json), std::string::npos) << seen.line;
}

INSTANTIATE_TEST_SUITE_P(photographs, layout_edge, testing::ValuesIn(layout_edge_cases),
                         [](const auto &info) { return std::string(info.param.name); });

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

} // namespace
