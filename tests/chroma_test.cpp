// Black-box runs of the frame checker on real photographs (those that
// tests/make_photographs.sh makes): the chroma laid at another stride or
// offset from its luma fails with its figure, real frames do not, and
// near-identical tells one sensor read twice from two views of a scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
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

// A photograph made by tests/make_photographs.sh.
std::string photograph(const std::string &name)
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

// The luma plane padded to rows (of one byte, or garbage for a negative
// one) and the chroma laid after the padding, cut at the frame's size.
std::string with_luma_padded_to(const std::string &frame, std::size_t rows, int byte)
{
    std::string padding((rows - height) * width, static_cast<char>(byte));
    unsigned state = 11U;
    for (char &at : padding) {
        state = state * 1103515245U + 12345U;
        at = byte < 0 ? static_cast<char>(state >> 24U) : at;
    }
    return (frame.substr(0, luma_size) + padding + frame.substr(luma_size)).substr(0, frame_size);
}

// A fault made from a real photograph, checked on its own.
struct photo_fault_case {
    const char *name;
    const char *photograph;
    std::string (*make)(const std::string &photo);
    std::vector<std::string> verdicts;
    std::string text; // what its line must say to a person
    std::string json; // what its JSON must say besides its verdicts
};

void PrintTo(const photo_fault_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<photo_fault_case> photo_fault_cases = {
    {"chroma_stride_1936",
     "LadyBird_limited_n55.yuv",
     [](const std::string &photo) { return with_chroma_stride(photo, 1936); },
     {"chroma-sheared"},
     "chroma-sheared: the chroma rows line up at stride 1936: the library wrote the chroma plane "
     "with rows 1936 bytes apart, not 1920, though the luma rows are right",
     R"("chroma_stride": 1936)"},
    {"chroma_stride_1984",
     "Aqua_full_n2.yuv",
     [](const std::string &photo) { return with_chroma_stride(photo, 1984); },
     {"chroma-sheared"},
     "stride 1984",
     R"("chroma_stride": 1984)"},
    {"chroma_stride_2048",
     "Garden_limited_n55.yuv",
     [](const std::string &photo) { return with_chroma_stride(photo, 2048); },
     {"chroma-sheared"},
     "stride 2048",
     R"("chroma_stride": 2048)"},
    {"chroma_stride_2560",
     "Storm_full_n55.yuv",
     [](const std::string &photo) { return with_chroma_stride(photo, 2560); },
     {"chroma-sheared"},
     "stride 2560",
     R"("chroma_stride": 2560)"},
    {"chroma_stride_3840",
     "TwoWings_limited_clean.yuv",
     [](const std::string &photo) { return with_chroma_stride(photo, 3840); },
     {"chroma-sheared"},
     "stride 3840",
     R"("chroma_stride": 3840)"},
    {"luma_8_rows_down_after_0x80",
     "Garden_full_n55.yuv",
     [](const std::string &photo) { return with_luma_moved_down(photo, 8, 0x80); },
     {"unfilled", "chroma-offset"},
     "chroma-offset: the chroma lines up 8 rows higher: the luma plane starts 8 rows into the "
     "buffer",
     R"("chroma_offset": -8)"},
    // Storm's chroma, as ffmpeg makes it from its 4:2:2 JPEG, lies a row
    // higher than its luma by itself.
    // The garbage above the luma is 16 rows no camera wrote, too.
    {"luma_16_rows_down_after_garbage",
     "Storm_limited_n55.yuv",
     [](const std::string &photo) { return with_luma_moved_down(photo, 16, -1); },
     {"chroma-offset", "garbage"},
     "the chroma lines up 16 rows higher",
     R"("chroma_offset": -16)"},
    {"luma_2_rows_down",
     "TwoWings_full_n55.yuv",
     [](const std::string &photo) { return with_luma_moved_down(photo, 2, 0x80); },
     {"chroma-offset"},
     "the chroma lines up 2 rows higher",
     R"("chroma_offset": -2)"},
    {"luma_32_rows_down_after_0xff",
     "Dune_limited_n55.yuv",
     [](const std::string &photo) { return with_luma_moved_down(photo, 32, 0xff); },
     {"chroma-offset"},
     "the chroma lines up 32 rows higher",
     R"("chroma_offset": -32)"},
    {"night_luma_16_rows_down",
     "made/night_aqua.yuv",
     [](const std::string &photo) { return with_luma_moved_down(photo, 16, 0x10); },
     {"dark", "chroma-offset"},
     "the chroma lines up 16 rows higher",
     R"("chroma_offset": -16)"},
    // Padding of mid-grey, which is neither 0 nor garbage.
    {"chroma_after_luma_padded_to_1088_with_0x80",
     "RainDrops_full_n55.yuv",
     [](const std::string &photo) { return with_luma_padded_to(photo, 1088, 0x80); },
     {"chroma-offset"},
     "the chroma lines up 16 rows lower: the library padded the luma plane to 1088 rows",
     R"("chroma_offset": 16)"},
    {"chroma_after_luma_padded_to_1088_with_0x80_noisy",
     "YellowFlower_limited_n55.yuv",
     [](const std::string &photo) { return with_luma_padded_to(photo, 1088, 0x80); },
     {"chroma-offset"},
     "padded the luma plane to 1088 rows",
     R"("chroma_offset": 16)"},
    {"chroma_after_luma_padded_to_1152_with_garbage",
     "Blinds_limited_n2.yuv",
     [](const std::string &photo) { return with_luma_padded_to(photo, 1152, -1); },
     {"chroma-offset"},
     "padded the luma plane to 1152 rows",
     R"("chroma_offset": 144)"},
};

class photo_fault : public testing::TestWithParam<photo_fault_case> {};

TEST_P(photo_fault, gets_its_verdict_and_figure)
{
    const photo_fault_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::photograph_set); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const std::string photo = photograph(row.photograph);
    ASSERT_EQ(photo.size(), frame_size);
    scratch_dir scratch;
    write_file(scratch.path + "/faulty.yuv", row.make(photo));

    const program_result json = check_in_process(scratch.path, {"--json", "faulty.yuv"});
    EXPECT_EQ(json.shell_status, 1) << json.out << json.err;
    const std::string line = frame_line(json.out, 0);
    EXPECT_EQ(verdicts_in(line), row.verdicts) << line;
    EXPECT_NE(line.find(row.json), std::string::npos) << line;
    const program_result text = check_in_process(scratch.path, {"faulty.yuv"});
    EXPECT_NE(text.out.find(row.text), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(photographs, photo_fault, testing::ValuesIn(photo_fault_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Real frames on which the chroma's verdicts came closest to firing: a
// chroma a row off its luma (Storm), chroma with hardly an edge (the
// meadow, the ladybird's blur), stripes (blinds), black bands and corners,
// a night darkened in luma alone.
const std::vector<std::string> real_frames = {
    "Storm_limited_n55.yuv",       "Storm_full_clean.yuv",          "GreenMeadow_full_n55.yuv",
    "GreenMeadow_limited_n55.yuv", "LadyBird_full_n55.yuv",         "Blinds_full_n55.yuv",
    "made/letterbox_meadow.yuv",   "made/rotated_garden.yuv",       "made/rotated_wood.yuv",
    "made/night_storm.yuv",        "made/stereo_ladybird_left.yuv", "Wood_limited_clean.yuv",
};

class real_frame : public testing::TestWithParam<std::string> {};

TEST_P(real_frame, gets_no_verdict_about_its_chroma)
{
    if (const std::string missing = missing_for(made_from::photograph_set); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const std::string photo = photograph(GetParam());
    scratch_dir scratch;
    write_file(scratch.path + "/frame.yuv", photo);
    const program_result json = check_in_process(scratch.path, {"--json", "frame.yuv"});
    EXPECT_EQ(json.shell_status, 0) << json.out << json.err;
    for (const std::string &verdict : verdicts_in(frame_line(json.out, 0))) {
        EXPECT_EQ(verdict.rfind("chroma-", 0), std::string::npos) << json.out;
        EXPECT_NE(verdict, "planar") << json.out;
    }
}

INSTANTIATE_TEST_SUITE_P(photographs, real_frame, testing::ValuesIn(real_frames),
                         [](const auto &info) {
                             return std::regex_replace(info.param, std::regex("[^A-Za-z0-9]"), "_");
                         });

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

// Real frames compressed hard, whose chroma changes fall on the block
// rows, so that every shift along the blocks' grid lines the colour edges
// up about as well as none: the quality that set off chroma-offset (or
// not-nv12's NV16) before passes; a real offset in such a frame, its peak
// just clear of the grid's, still fails.
struct compressed_case {
    const char *name;
    const char *photograph;
    int quality;
    std::string (*fault)(const std::string &compressed); // null for none
    std::vector<std::string> verdicts;
    std::string json; // what its JSON must say besides its verdicts
};

void PrintTo(const compressed_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<compressed_case> compressed_cases = {
    // "padded the luma plane to 1088 rows" before.
    {"wood_quality_10", "Wood_limited_clean.yuv", 10, nullptr, {}, ""},
    {"wood_noisy_quality_10", "Wood_limited_n2.yuv", 10, nullptr, {}, ""},
    {"wood_noisy_quality_5", "Wood_limited_n2.yuv", 5, nullptr, {}, ""},
    {"storm_noisy_quality_5", "Storm_limited_n55.yuv", 5, nullptr, {}, ""},
    // Flat blocks alone: "8 rows higher" before.
    {"storm_quality_3", "Storm_limited_clean.yuv", 3, nullptr, {}, ""},
    {"garden_quality_10_luma_padded_to_1088",
     "Garden_full_n55.yuv",
     10,
     [](const std::string &compressed) { return with_luma_padded_to(compressed, 1088, 0x80); },
     {"chroma-offset"},
     R"("chroma_offset": 16)"},
    {"garden_quality_10_luma_8_rows_down",
     "Garden_full_n55.yuv",
     10,
     [](const std::string &compressed) { return with_luma_moved_down(compressed, 8, 0x80); },
     {"chroma-offset"},
     R"("chroma_offset": -8)"},
};

class compressed_frame : public testing::TestWithParam<compressed_case> {};

TEST_P(compressed_frame, gets_only_its_fault)
{
    const compressed_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::photograph_set); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const std::string photo = photograph(row.photograph);
    ASSERT_EQ(photo.size(), frame_size);
    const std::string compressed = jpeg_round_trip(photo, row.quality);
    scratch_dir scratch;
    write_file(scratch.path + "/frame.yuv",
               row.fault != nullptr ? row.fault(compressed) : compressed);
    const program_result json = check_in_process(scratch.path, {"--json", "frame.yuv"});
    EXPECT_EQ(json.shell_status, row.verdicts.empty() ? 0 : 1) << json.out << json.err;
    const std::string line = frame_line(json.out, 0);
    EXPECT_EQ(verdicts_in(line), row.verdicts) << line;
    EXPECT_NE(line.find(row.json), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(photographs, compressed_frame, testing::ValuesIn(compressed_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A sensor's noise, independent for each reading: sigma in luma, half
// that in chroma.
std::string with_noise(const std::string &frame, double sigma, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> luma_noise(0, sigma);
    std::normal_distribution<double> chroma_noise(0, sigma / 2);
    std::string noisy = frame;
    for (std::size_t index = 0; index < frame_size; ++index) {
        const double value = static_cast<unsigned char>(frame[index]) +
                             (index < luma_size ? luma_noise(random) : chroma_noise(random));
        noisy[index] = static_cast<char>(std::lround(std::clamp(value, 0.0, 255.0)));
    }
    return noisy;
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
            const auto seen = static_cast<unsigned char>(
                photo[static_cast<std::size_t>(centre_y + y) * width + width / 2 + x]);
            frame[static_cast<std::size_t>(centre_y + y) * width + centre_x + x] =
                static_cast<char>(30 + seen / 2);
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

// Two frames of a check: one sensor read twice, or the two views of a
// stereo pair, which near-identical must tell apart even where the whole
// frames are as close as a sensor's noise makes them.
struct pair_case {
    const char *name;
    std::string (*first)();
    std::string (*second)();
    double least_psnr; // over all bytes, as ffmpeg's psnr filter gives it
    bool near_identical;
};

void PrintTo(const pair_case &row, std::ostream *out)
{
    *out << row.name;
}

std::string dune()
{
    return photograph("Dune_limited_clean.yuv");
}

const std::vector<pair_case> pair_cases = {
    // The moon on black seen from two places 20 to 60 pixels apart.
    {"moon_views_20_pixels_apart", [] { return with_noise(moon(dune(), 0), 5.5, 1); },
     [] { return with_noise(moon(dune(), 20), 5.5, 2); }, 30, false},
    {"moon_views_40_pixels_apart", [] { return with_noise(moon(dune(), 0), 5.5, 1); },
     [] { return with_noise(moon(dune(), 40), 5.5, 2); }, 29, false},
    {"moon_views_60_pixels_apart", [] { return with_noise(moon(dune(), 0), 5.5, 1); },
     [] { return with_noise(moon(dune(), 60), 5.5, 2); }, 28, false},
    {"moon_read_twice", [] { return with_noise(moon(dune(), 0), 5.5, 1); },
     [] { return with_noise(moon(dune(), 0), 5.5, 3); }, 30, true},
    {"stereo_ladybird", [] { return photograph("made/stereo_ladybird_left.yuv"); },
     [] { return photograph("made/stereo_ladybird_right.yuv"); }, 20, false},
    {"photograph_read_twice", [] { return with_noise(dune(), 5.5, 1); },
     [] { return with_noise(dune(), 5.5, 2); }, 30, true},
    // Nothing tells a plain surface seen twice from one seen once by each.
    {"plain_surface", [] { return with_noise(std::string(frame_size, '\x70'), 5.5, 1); },
     [] { return with_noise(std::string(frame_size, '\x70'), 5.5, 2); }, 30, false},
};

class frame_pair : public testing::TestWithParam<pair_case> {};

TEST_P(frame_pair, is_near_identical_only_when_one_sensor_was_read_twice)
{
    const pair_case &row = GetParam();
    if (const std::string missing = missing_for(made_from::photograph_set); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    const std::string first = row.first();
    const std::string second = row.second();
    ASSERT_EQ(first.size(), frame_size);
    ASSERT_EQ(second.size(), frame_size);
    // The whole frames are as close as the case says.
    EXPECT_GE(psnr(first, second), row.least_psnr);
    scratch_dir scratch;
    write_file(scratch.path + "/first.yuv", first);
    write_file(scratch.path + "/second.yuv", second);

    const program_result json =
        check_in_process(scratch.path, {"--json", "first.yuv", "second.yuv"});
    EXPECT_EQ(json.shell_status, 0) << json.out << json.err;
    const std::string line = frame_line(json.out, 1);
    const std::vector<std::string> verdicts = verdicts_in(line);
    EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), "near-identical"),
              row.near_identical ? 1 : 0)
        << line;
    if (row.near_identical) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(
            line, match, std::regex(R"re("psnr": ([0-9.]+), "detail_psnr": ([0-9.]+))re")))
            << line;
        EXPECT_NEAR(std::stod(match[1]), psnr(first, second), 0.01);
        EXPECT_GE(std::stod(match[2]), 28.0);
    }
}

INSTANTIATE_TEST_SUITE_P(photographs, frame_pair, testing::ValuesIn(pair_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
