// The stand-in library must act like a pair of cameras, so that the program's
// tests mean something: it refuses misuse the way a real library would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <array>
#include <fstream>

#include "../camera_lib/spcdev.h"
#include "program_runner.h"
#include "sensor_noise.h"
#include "test_pattern.h"

namespace {

constexpr std::int32_t width = 1920;
constexpr std::int32_t height = 1080;
constexpr std::size_t frame_bytes = std::size_t{width} * height * 3 / 2;

// The picture a host's camera draws, before its sensor's noise.
std::vector<char> pattern(std::int32_t host)
{
    std::vector<char> frame(frame_bytes);
    fill_test_pattern(frame.data(), width, height, host);
    return frame;
}

// A picture with the noise of owner's sensor in run `run`.
std::vector<char> with_noise(std::vector<char> frame, std::int32_t owner, long run = 0,
                             long sigma = default_noise_sigma)
{
    add_sensor_noise(frame.data(), width, height, noise_seed(owner, run), sigma);
    return frame;
}

// The frame a host's camera delivers unless told otherwise.
std::vector<char> camera(std::int32_t host)
{
    return with_noise(pattern(host), host);
}

std::int32_t open_on(vio_handle vio, std::int32_t host)
{
    cam_params params = {height, width, -1};
    std::int32_t w = width;
    std::int32_t h = height;
    return sp_open_camera_v2(vio, 0, host, 1, &params, &w, &h);
}

// Hands out two fresh handles and gives back whatever the test left.
class stand_in : public testing::Test {
protected:
    void SetUp() override
    {
        vio0 = sp_init_vio_module();
        vio1 = sp_init_vio_module();
        ASSERT_NE(vio0, nullptr);
        ASSERT_NE(vio1, nullptr);
    }
    void TearDown() override
    {
        sp_release_vio_module(vio0);
        sp_release_vio_module(vio1);
    }
    vio_handle vio0 = nullptr;
    vio_handle vio1 = nullptr;
};

TEST_F(stand_in, delivers_each_hosts_own_frame)
{
    EXPECT_NE(vio0, vio1);
    ASSERT_EQ(open_on(vio0, 0), 0);
    ASSERT_EQ(open_on(vio1, 1), 0);
    std::vector<char> frame0(frame_bytes);
    std::vector<char> frame1(frame_bytes);
    EXPECT_EQ(sp_vio_get_frame(vio0, frame0.data(), width, height, 2000), 0);
    EXPECT_EQ(sp_vio_get_frame(vio1, frame1.data(), width, height, 2000), 0);
    EXPECT_TRUE(frame0 == camera(0));
    EXPECT_TRUE(frame1 == camera(1));
    EXPECT_FALSE(frame0 == with_noise(pattern(0), 1)) << "each camera its own noise";
    EXPECT_EQ(sp_vio_close(vio0), 0);
    EXPECT_EQ(sp_vio_close(vio1), 0);
}

TEST_F(stand_in, opens_only_a_free_host_with_the_full_frame_size)
{
    cam_params params = {height, width, -1};
    std::int32_t w = width;
    std::int32_t h = height;
    cam_params small = {720, 1280, -1};
    EXPECT_NE(sp_open_camera_v2(vio0, 0, 2, 1, &params, &w, &h), 0) << "no host 2";
    EXPECT_NE(sp_open_camera_v2(vio0, 0, -1, 1, &params, &w, &h), 0) << "no host -1";
    EXPECT_NE(sp_open_camera_v2(vio0, 0, 0, 1, &small, &w, &h), 0) << "record not 1920x1080";
    std::int32_t narrow = 1280;
    EXPECT_NE(sp_open_camera_v2(vio0, 0, 0, 1, &params, &narrow, &h), 0) << "width not 1920";
    EXPECT_NE(sp_open_camera_v2(vio0, 0, 0, 1, nullptr, &w, &h), 0) << "no record";
    EXPECT_NE(sp_open_camera_v2(vio0, 0, 0, 1, &params, nullptr, &h), 0) << "no width";

    ASSERT_EQ(open_on(vio0, 0), 0);
    EXPECT_NE(open_on(vio1, 0), 0) << "host 0 is taken";
    EXPECT_NE(open_on(vio0, 1), 0) << "this handle has a camera open";
    EXPECT_EQ(open_on(vio1, 1), 0);
    ASSERT_EQ(sp_vio_close(vio0), 0);
    EXPECT_EQ(open_on(vio0, 0), 0) << "closing frees the host";
}

TEST_F(stand_in, grabs_only_on_an_open_camera_into_a_whole_frame)
{
    std::vector<char> frame(frame_bytes, 'u');
    const std::vector<char> untouched = frame;
    EXPECT_NE(sp_vio_get_frame(vio0, frame.data(), width, height, 2000), 0) << "not open";
    ASSERT_EQ(open_on(vio0, 0), 0);
    EXPECT_NE(sp_vio_get_frame(vio0, nullptr, width, height, 2000), 0) << "no buffer";
    EXPECT_NE(sp_vio_get_frame(vio0, frame.data(), 1280, 720, 2000), 0) << "smaller frame";
    EXPECT_TRUE(frame == untouched) << "a refused grab leaves the buffer alone";
    EXPECT_EQ(sp_vio_get_frame(vio0, frame.data(), width, height, 2000), 0);
}

TEST_F(stand_in, close_and_release_refuse_unknown_and_released_handles)
{
    int not_a_handle = 0;
    EXPECT_NE(sp_vio_close(&not_a_handle), 0);
    EXPECT_NE(sp_release_vio_module(&not_a_handle), 0);
    EXPECT_NE(sp_vio_close(nullptr), 0);
    EXPECT_NE(sp_release_vio_module(nullptr), 0);

    ASSERT_EQ(open_on(vio0, 0), 0);
    EXPECT_EQ(sp_release_vio_module(vio0), 0);
    EXPECT_NE(sp_release_vio_module(vio0), 0) << "released twice";
    EXPECT_NE(sp_vio_close(vio0), 0) << "closed after release";
    EXPECT_NE(open_on(vio0, 1), 0) << "opened after release";
    EXPECT_EQ(open_on(vio1, 0), 0) << "releasing frees the host";
}

using variable_settings = std::vector<std::pair<std::string, std::string>>;

// Sets the variables for one test and unsets them after it.
struct environment_for_test {
    explicit environment_for_test(variable_settings settings) : variables(std::move(settings))
    {
        for (const auto &[name, value] : variables) {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~environment_for_test()
    {
        for (const auto &variable : variables) {
            unsetenv(variable.first.c_str());
        }
    }
    environment_for_test(const environment_for_test &) = delete;
    environment_for_test &operator=(const environment_for_test &) = delete;
    environment_for_test(environment_for_test &&) = delete;
    environment_for_test &operator=(environment_for_test &&) = delete;
    variable_settings variables;
};

constexpr std::size_t luma_bytes = std::size_t{width} * height;

// Host 0's frame under one of the picture faults, as the test builds it
// from the two hosts' patterns and the library's noise.
struct picture_fault_case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<char> (*expected)();
};

// Rows from 301 on, and the chroma rows from 150 on, host 1's, each moved
// 40 pixels to the right, the last 40 bytes first; the noise after.
std::vector<char> torn_at_row_301()
{
    std::vector<char> frame = pattern(0);
    const std::vector<char> other = pattern(1);
    constexpr std::size_t shift = 40;
    const auto torn = [&](std::size_t row) {
        for (std::size_t column = 0; column < width; ++column) {
            frame[row * width + column] = other[row * width + (column + width - shift) % width];
        }
    };
    for (std::size_t row = 301; row < height; ++row) {
        torn(row);
    }
    for (std::size_t row = height + 150; row < frame_bytes / width; ++row) {
        torn(row);
    }
    return with_noise(frame, 0);
}

constexpr std::size_t frame_rows = frame_bytes / width;

std::vector<char> each_row_twice()
{
    std::vector<char> frame = camera(0);
    for (std::size_t row = 1; row < frame_rows; row += 2) {
        std::memcpy(frame.data() + row * width, frame.data() + (row - 1) * width, width);
    }
    return frame;
}

// 540 chroma rows 2000 bytes apart fill 1036800 bytes at row 518: the rest
// cut off, 80 bytes of 0 after each row.
std::vector<char> chroma_at_stride_2000()
{
    const std::vector<char> packed = camera(0);
    std::vector<char> frame(frame_bytes, 0);
    std::memcpy(frame.data(), packed.data(), luma_bytes);
    constexpr std::size_t chroma_rows = height / 2;
    for (std::size_t row = 0; row < chroma_rows; ++row) {
        const std::size_t to = luma_bytes + row * 2000;
        if (to < frame_bytes) {
            std::memcpy(frame.data() + to, packed.data() + luma_bytes + row * width,
                        std::min<std::size_t>(width, frame_bytes - to));
        }
    }
    return frame;
}

std::vector<char> a_640x480_frame()
{
    std::vector<char> frame(frame_bytes, 0);
    fill_test_pattern(frame.data(), 640, 480, 0);
    add_sensor_noise(frame.data(), 640, 480, noise_seed(0, 0), default_noise_sigma);
    return frame;
}

// Luma column 333, row 777, or the block of 40x40 at (1500, 200) at one
// level, the noise beneath it gone.
std::vector<char> column_333_at_0()
{
    std::vector<char> frame = camera(0);
    for (std::size_t row = 0; row < height; ++row) {
        frame[row * width + 333] = 0;
    }
    return frame;
}

std::vector<char> row_777_at_255()
{
    std::vector<char> frame = camera(0);
    std::fill_n(frame.begin() + std::ptrdiff_t{777} * width, width, static_cast<char>(255));
    return frame;
}

std::vector<char> block_at_16()
{
    std::vector<char> frame = camera(0);
    for (std::size_t row = 200; row < 240; ++row) {
        std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(row * width + 1500), 40, char{16});
    }
    return frame;
}

// Each plane's even rows, then its odd rows.
std::vector<char> two_fields()
{
    const std::vector<char> frame = camera(0);
    std::vector<char> fields(frame_bytes);
    for (std::size_t row = 0; row < frame_rows; ++row) {
        const bool chroma = row >= height;
        const std::size_t rows = chroma ? height / 2 : height;
        const std::size_t in_plane = chroma ? row - height : row;
        const std::size_t to =
            (chroma ? height : 0) + (in_plane % 2 == 0 ? in_plane / 2 : rows / 2 + in_plane / 2);
        std::memcpy(fields.data() + to * width, frame.data() + row * width, width);
    }
    return fields;
}

// Chroma row r the drawn 4:2:0 row r / 2, for luma rows 0 to 539, then noise.
std::vector<char> nv16_chroma()
{
    const std::vector<char> drawn = pattern(0);
    std::vector<char> frame = drawn;
    for (std::size_t row = 0; row < height / 2; ++row) {
        std::memcpy(frame.data() + luma_bytes + row * width,
                    drawn.data() + luma_bytes + row / 2 * width, width);
    }
    return with_noise(frame, 0);
}

// Luma sample i as a 10-bit value v (the 8 bits, then their top 2 again) in
// bytes 2i and 2i + 1: v << 6, low byte first.
std::vector<char> p010()
{
    const std::vector<char> frame = camera(0);
    std::vector<char> words(frame_bytes);
    for (std::size_t sample = 0; sample < frame_bytes / 2; ++sample) {
        const unsigned level = static_cast<unsigned char>(frame[sample]);
        const unsigned value = level << 2U | level >> 6U;
        words[2 * sample] = static_cast<char>((value << 6U) & 0xffU);
        words[2 * sample + 1] = static_cast<char>(value >> 2U);
    }
    return words;
}

// The drawn picture's light times 2^stops: its gamma-coded levels times
// 2^(stops / 2.2), rounded half away from zero and clipped to limited range
// (luma from 16, chroma from 128), then noise.
std::vector<char> exposed(int stops)
{
    std::vector<char> frame = pattern(0);
    const double factor = std::pow(2.0, stops / 2.2);
    for (std::size_t at = 0; at < frame_bytes; ++at) {
        const bool luma = at < luma_bytes;
        const long zero = luma ? 16 : 128;
        const long level = static_cast<unsigned char>(frame[at]);
        const long scaled = zero + std::lround(static_cast<double>(level - zero) * factor);
        frame[at] = static_cast<char>(std::clamp(scaled, 16L, luma ? 235L : 240L));
    }
    return with_noise(frame, 0);
}

// Every Cb and Cr moved by its shift, clipped to 16..240, then noise.
std::vector<char> cast(int cb_shift, int cr_shift)
{
    std::vector<char> frame = pattern(0);
    for (std::size_t at = luma_bytes; at < frame_bytes; ++at) {
        const int shift = (at - luma_bytes) % 2 == 0 ? cb_shift : cr_shift;
        frame[at] =
            static_cast<char>(std::clamp(static_cast<unsigned char>(frame[at]) + shift, 16, 240));
    }
    return with_noise(frame, 0);
}

std::vector<char> cr_before_cb()
{
    std::vector<char> frame = camera(0);
    for (std::size_t at = luma_bytes; at < frame_bytes; at += 2) {
        std::swap(frame[at], frame[at + 1]);
    }
    return frame;
}

// Pixel (x, y) of each plane from (x, rows - 1 - y), from (columns - 1 - x,
// y), or both; a chroma pixel is its Cb/Cr pair.
std::vector<char> flipped(bool rows_turned, bool columns_turned)
{
    const std::vector<char> frame = camera(0);
    std::vector<char> turned(frame_bytes);
    for (const bool chroma : {false, true}) {
        const std::size_t start = chroma ? luma_bytes : 0;
        const std::size_t rows = chroma ? height / 2 : height;
        const std::size_t pixel = chroma ? 2 : 1;
        const std::size_t columns = width / pixel;
        for (std::size_t y = 0; y < rows; ++y) {
            for (std::size_t x = 0; x < columns; ++x) {
                const std::size_t from_y = rows_turned ? rows - 1 - y : y;
                const std::size_t from_x = columns_turned ? columns - 1 - x : x;
                for (std::size_t byte = 0; byte < pixel; ++byte) {
                    turned[start + y * width + x * pixel + byte] =
                        frame[start + from_y * width + from_x * pixel + byte];
                }
            }
        }
    }
    return turned;
}

const std::vector<picture_fault_case> picture_fault_cases = {
    {"torn_at_row_301", {{"SPCDEV_SIM_GRAB_TORN_ROW_HOST0", "301"}}, torn_at_row_301},
    {"each_row_twice", {{"SPCDEV_SIM_GRAB_DOUBLED_HOST0", "1"}}, each_row_twice},
    {"chroma_at_stride_2000",
     {{"SPCDEV_SIM_GRAB_CHROMA_STRIDE_HOST0", "2000"}},
     chroma_at_stride_2000},
    {"a_640x480_frame", {{"SPCDEV_SIM_GRAB_SMALL_HOST0", "640x480"}}, a_640x480_frame},
    // The noise: none, another amount, another run's, and the other camera's
    // picture with its noise, a copy of its frame.
    {"drawn_without_noise", {{"SPCDEV_SIM_GRAB_NOISE_HOST0", "0"}}, [] { return pattern(0); }},
    {"noise_of_8_levels",
     {{"SPCDEV_SIM_GRAB_NOISE_HOST0", "8"}},
     [] { return with_noise(pattern(0), 0, 0, 8); }},
    {"noise_of_run_5", {{"SPCDEV_SIM_RUN", "5"}}, [] { return with_noise(pattern(0), 0, 5); }},
    {"host_1s_frame", {{"SPCDEV_SIM_GRAB_SOURCE_HOST0", "1"}}, [] { return camera(1); }},
    {"host_1s_picture_through_its_own_sensor",
     {{"SPCDEV_SIM_GRAB_SOURCE_HOST0", "1"}, {"SPCDEV_SIM_GRAB_NOISE_HOST0", "3"}},
     [] { return with_noise(pattern(1), 0); }},
    {"dead_column_333", {{"SPCDEV_SIM_GRAB_DEAD_COLUMN_HOST0", "0"}}, column_333_at_0},
    {"stuck_row_777", {{"SPCDEV_SIM_GRAB_DEAD_ROW_HOST0", "255"}}, row_777_at_255},
    {"dead_block", {{"SPCDEV_SIM_GRAB_DEAD_BLOCK_HOST0", "16"}}, block_at_16},
    {"interlaced", {{"SPCDEV_SIM_GRAB_INTERLACED_HOST0", "1"}}, two_fields},
    {"nv16_chroma", {{"SPCDEV_SIM_GRAB_NV16_HOST0", "1"}}, nv16_chroma},
    {"p010", {{"SPCDEV_SIM_GRAB_P010_HOST0", "1"}}, p010},
    {"two_stops_under", {{"SPCDEV_SIM_GRAB_EXPOSURE_HOST0", "-2"}}, [] { return exposed(-2); }},
    {"one_stop_over_clipped", {{"SPCDEV_SIM_GRAB_EXPOSURE_HOST0", "1"}}, [] { return exposed(1); }},
    {"green_cast",
     {{"SPCDEV_SIM_GRAB_CAST_CB_HOST0", "-30"}, {"SPCDEV_SIM_GRAB_CAST_CR_HOST0", "-30"}},
     [] { return cast(-30, -30); }},
    {"magenta_cast_clipped",
     {{"SPCDEV_SIM_GRAB_CAST_CB_HOST0", "112"}, {"SPCDEV_SIM_GRAB_CAST_CR_HOST0", "20"}},
     [] { return cast(112, 20); }},
    {"u_and_v_swapped", {{"SPCDEV_SIM_GRAB_SWAPPED_UV_HOST0", "1"}}, cr_before_cb},
    {"flipped_vertically",
     {{"SPCDEV_SIM_GRAB_FLIPPED_HOST0", "vertical"}},
     [] { return flipped(true, false); }},
    {"flipped_horizontally",
     {{"SPCDEV_SIM_GRAB_FLIPPED_HOST0", "horizontal"}},
     [] { return flipped(false, true); }},
    {"turned_round",
     {{"SPCDEV_SIM_GRAB_FLIPPED_HOST0", "both"}},
     [] { return flipped(true, true); }},
};

void PrintTo(const picture_fault_case &row, std::ostream *out)
{
    *out << row.name;
}

class picture_fault : public stand_in, public testing::WithParamInterface<picture_fault_case> {};

TEST_P(picture_fault, gives_the_frame_it_names)
{
    const picture_fault_case &row = GetParam();
    const environment_for_test environment(row.env);
    ASSERT_EQ(open_on(vio0, 0), 0);
    ASSERT_EQ(open_on(vio1, 1), 0);
    std::vector<char> frame0(frame_bytes, 'u');
    std::vector<char> frame1(frame_bytes, 'u');
    EXPECT_EQ(sp_vio_get_frame(vio0, frame0.data(), width, height, 2000), 0);
    EXPECT_EQ(sp_vio_get_frame(vio1, frame1.data(), width, height, 2000), 0);
    const std::vector<char> expected = row.expected();
    EXPECT_EQ(std::mismatch(frame0.begin(), frame0.end(), expected.begin()).first - frame0.begin(),
              std::ptrdiff_t{frame_bytes})
        << "the first byte that differs";
    long run = 0;
    for (const auto &[name, value] : row.env) {
        run = name == "SPCDEV_SIM_RUN" ? std::stol(value) : run;
    }
    EXPECT_TRUE(frame1 == with_noise(pattern(1), 1, run)) << "host 1 keeps its own picture";
}

INSTANTIATE_TEST_SUITE_P(host0, picture_fault, testing::ValuesIn(picture_fault_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The frame host's camera delivers in run `run`.
std::vector<char> camera_in_run(std::int32_t host, long run)
{
    return with_noise(pattern(host), host, run);
}

// Under host's luma the other camera's chroma, with its noise, each row
// moved 120 pixels to the right, the last 120 bytes first.
std::vector<char> other_chroma(std::int32_t host, long run)
{
    std::vector<char> frame = camera_in_run(host, run);
    const std::vector<char> other = camera_in_run(host == 0 ? 1 : 0, run);
    for (std::size_t row = height; row < frame_rows; ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            frame[row * width + (column + 120) % width] = other[row * width + column];
        }
    }
    return frame;
}

// A buffer of 0x80 with host's first 700 luma rows and 350 chroma rows.
std::vector<char> grey_after_row_700(std::int32_t host, long run)
{
    const std::vector<char> written = camera_in_run(host, run);
    std::vector<char> frame(frame_bytes, static_cast<char>(0x80));
    std::copy_n(written.begin(), 700 * width, frame.begin());
    std::copy_n(written.begin() + luma_bytes, 350 * width, frame.begin() + luma_bytes);
    return frame;
}

// A sensor of 1920x1296 (host's picture drawn so, with its noise) as RAW10:
// each RGGB site's level from BT.601 limited range, as 10 bits (the 8, then
// their top 2), the top 8 bits of 4 samples, then their low 2 bits, the
// first's lowest.
std::vector<char> raw10(std::int32_t host, long run)
{
    constexpr std::size_t rows = 1296;
    std::vector<char> sensor(std::size_t{width} * rows * 3 / 2);
    fill_test_pattern(sensor.data(), width, rows, host);
    add_sensor_noise(sensor.data(), width, rows, noise_seed(host, run), default_noise_sigma);
    const auto at = [&](std::size_t index) {
        return static_cast<int>(static_cast<unsigned char>(sensor[index]));
    };
    std::vector<char> frame(frame_bytes);
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t chroma = std::size_t{width} * rows + y / 2 * width + x / 2 * 2;
            // BT.601's coefficients in 256ths, rounded, as integers divide.
            const int luma = 298 * (at(y * width + x) - 16);
            const int cb = at(chroma) - 128;
            const int cr = at(chroma + 1) - 128;
            int level = (luma - 100 * cb - 208 * cr + 128) / 256; // green
            if (y % 2 == 0 && x % 2 == 0) {
                level = (luma + 409 * cr + 128) / 256;
            } else if (y % 2 == 1 && x % 2 == 1) {
                level = (luma + 516 * cb + 128) / 256;
            }
            const auto clipped = static_cast<unsigned>(std::clamp(level, 0, 255));
            const unsigned sample = clipped * 4 + clipped / 64;
            const std::size_t group = y * width * 5 / 4 + x / 4 * 5;
            frame[group + x % 4] = static_cast<char>(sample >> 2U);
            frame[group + 4] = static_cast<char>(static_cast<unsigned char>(frame[group + 4]) |
                                                 (sample & 3U) << (2 * (x % 4)));
        }
    }
    return frame;
}

// Started again by itself with STANDIN_TEST_FRAMES=PATH, the test program
// grabs a frame of each camera into PATH0 and PATH1 and ends: a process of
// its own, whose run's number the stand-in takes afresh.
__attribute__((constructor)) void grab_frames_when_asked()
{
    const char *path = std::getenv("STANDIN_TEST_FRAMES");
    if (path == nullptr) {
        return;
    }
    bool grabbed = true;
    for (std::int32_t host = 0; host < 2; ++host) {
        vio_handle vio = sp_init_vio_module();
        std::vector<char> frame(frame_bytes);
        grabbed = grabbed && vio != nullptr && open_on(vio, host) == 0 &&
                  sp_vio_get_frame(vio, frame.data(), width, height, 2000) == 0;
        std::ofstream(path + std::to_string(host), std::ios::binary)
            .write(frame.data(), static_cast<std::streamsize>(frame.size()));
    }
    std::_Exit(grabbed ? 0 : 1);
}

// Each of the camera faults a board gives, on either host and at a rate of
// its own: set for the host at @3, it gives its frame in run 3, and in run 4
// the camera's own; the other host keeps its own in both.
struct rated_fault_case {
    const char *name;
    const char *variable; // without its host's digit
    const char *value;    // at run 3 and every third
    std::vector<char> (*expected)(std::int32_t host, long run);
};

void PrintTo(const rated_fault_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<rated_fault_case> rated_fault_cases = {
    {"other_hosts_chroma_moved", "SPCDEV_SIM_GRAB_OTHER_CHROMA_HOST", "1@3", other_chroma},
    {"grey_after_row_700", "SPCDEV_SIM_GRAB_GREY_ROWS_HOST", "700@3", grey_after_row_700},
    {"raw10", "SPCDEV_SIM_GRAB_RAW10_HOST", "1@3", raw10},
};

class rated_fault : public testing::TestWithParam<rated_fault_case> {};

TEST_P(rated_fault, acts_on_its_host_in_its_runs_alone)
{
    const rated_fault_case &row = GetParam();
    std::array<char, 4096> self{};
    const ssize_t self_length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(self_length, 0);
    for (std::int32_t host = 0; host < 2; ++host) {
        for (const long run : {3L, 4L}) {
            scratch_dir scratch;
            program_run grab;
            grab.program = self.data();
            grab.working_dir = scratch.path;
            grab.env = {{"STANDIN_TEST_FRAMES", scratch.path + "/frame"},
                        {"SPCDEV_SIM_RUN", std::to_string(run)},
                        {row.variable + std::to_string(host), row.value}};
            const program_result result = run_program(grab);
            ASSERT_EQ(result.shell_status, 0) << result.err;
            for (std::int32_t seen = 0; seen < 2; ++seen) {
                const std::string frame = read_file(scratch.path + "/frame" + std::to_string(seen));
                const std::vector<char> expected =
                    seen == host && run == 3 ? row.expected(seen, run) : camera_in_run(seen, run);
                ASSERT_EQ(frame.size(), frame_bytes);
                EXPECT_EQ(std::mismatch(frame.begin(), frame.end(), expected.begin()).first -
                              frame.begin(),
                          std::ptrdiff_t{frame_bytes})
                    << "the first byte that differs, host " << host << " set, camera " << seen
                    << ", run " << run;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(camera_faults, rated_fault, testing::ValuesIn(rated_fault_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// No two rows of the cameras' frames alike, luma or chroma, in one frame,
// in the two of one run, or in three runs: a drawn picture repeats its rows,
// and the noise must not, or the checker would take them for rows written
// twice, copied or repeated garbage.
TEST_F(stand_in, no_two_rows_of_any_frame_alike)
{
    ASSERT_EQ(open_on(vio0, 0), 0);
    ASSERT_EQ(open_on(vio1, 1), 0);
    std::set<std::string> rows;
    std::size_t row_count = 0;
    for (const char *run : {"", "1", "2"}) {
        const environment_for_test environment(variable_settings{{"SPCDEV_SIM_RUN", run}});
        for (vio_handle vio : {vio0, vio1}) {
            std::vector<char> frame(frame_bytes);
            ASSERT_EQ(sp_vio_get_frame(vio, frame.data(), width, height, 2000), 0);
            for (std::size_t row = 0; row < frame_rows; ++row, ++row_count) {
                rows.emplace(frame.data() + row * width, width);
            }
        }
    }
    EXPECT_EQ(rows.size(), row_count);
}

// The 12-bit sample at column x of raw row y, unpacked as MIPI's RAW12 packs it.
unsigned raw12_sample(const std::vector<char> &frame, std::size_t x, std::size_t y)
{
    const std::size_t group = y * width * 3 / 2 + x / 2 * 3;
    const auto high = static_cast<unsigned char>(frame[group + x % 2]);
    const auto nibbles = static_cast<unsigned char>(frame[group + 2]);
    return high * 16U + (x % 2 == 0 ? nibbles & 0xfU : nibbles >> 4U);
}

TEST_F(stand_in, delivers_packed_raw12_bayer_data)
{
    const environment_for_test environment(variable_settings{{"SPCDEV_SIM_GRAB_RAW12_HOST0", "1"},
                                                             {"SPCDEV_SIM_GRAB_NOISE_HOST0", "0"}});
    ASSERT_EQ(open_on(vio0, 0), 0);
    std::vector<char> frame(frame_bytes);
    EXPECT_EQ(sp_vio_get_frame(vio0, frame.data(), width, height, 2000), 0);
    // The white bar: every site of the RGGB mosaic one level, 75% white.
    for (std::size_t y : {0U, 1U, 100U, 1079U}) {
        for (std::size_t x : {0U, 1U, 2U, 201U}) {
            EXPECT_EQ(raw12_sample(frame, x, y), 191U * 16 + 11) << x << "," << y;
        }
    }
    // The red bar (columns 1200 to 1439): red sites bright, green and blue dark.
    EXPECT_GT(raw12_sample(frame, 1300, 10), 3000U);
    EXPECT_LT(raw12_sample(frame, 1301, 10), 100U);
    EXPECT_LT(raw12_sample(frame, 1300, 11), 100U);
    EXPECT_LT(raw12_sample(frame, 1301, 11), 100U);
}

// Each malformed variable of the picture faults is told of once, however
// often it is read, and the frame is delivered as without it.
TEST_F(stand_in, tells_of_each_malformed_picture_fault_once)
{
    const environment_for_test environment(
        variable_settings{{"SPCDEV_SIM_GRAB_TORN_ROW_HOST0", "1080"},
                          {"SPCDEV_SIM_GRAB_DOUBLED_HOST0", "yes"},
                          {"SPCDEV_SIM_GRAB_CHROMA_STRIDE_HOST0", "1920"},
                          {"SPCDEV_SIM_GRAB_RAW12_HOST0", "2"},
                          {"SPCDEV_SIM_GRAB_SMALL_HOST1", "1280x721"},
                          {"SPCDEV_SIM_GRAB_SMALL_HOST0", "1920x1080"},
                          {"SPCDEV_SIM_GRAB_NOISE_HOST0", "65"},
                          {"SPCDEV_SIM_GRAB_NOISE_HOST1", "-1"},
                          {"SPCDEV_SIM_GRAB_DEAD_COLUMN_HOST0", "256"},
                          {"SPCDEV_SIM_GRAB_DEAD_ROW_HOST1", "-1"},
                          {"SPCDEV_SIM_GRAB_DEAD_BLOCK_HOST0", "black"},
                          {"SPCDEV_SIM_GRAB_INTERLACED_HOST1", "2"},
                          {"SPCDEV_SIM_GRAB_NV16_HOST0", "yes"},
                          {"SPCDEV_SIM_GRAB_P010_HOST1", "10"},
                          {"SPCDEV_SIM_GRAB_EXPOSURE_HOST0", "-9"},
                          {"SPCDEV_SIM_GRAB_CAST_CB_HOST1", "113"},
                          {"SPCDEV_SIM_GRAB_CAST_CR_HOST0", "-20@"},
                          {"SPCDEV_SIM_GRAB_SWAPPED_UV_HOST1", "2"},
                          {"SPCDEV_SIM_GRAB_FLIPPED_HOST0", "sideways"}});
    ASSERT_EQ(open_on(vio0, 0), 0);
    ASSERT_EQ(open_on(vio1, 1), 0);
    std::vector<char> frame0(frame_bytes);
    std::vector<char> frame1(frame_bytes);
    testing::internal::CaptureStderr();
    for (int grab = 0; grab < 2; ++grab) {
        EXPECT_EQ(sp_vio_get_frame(vio0, frame0.data(), width, height, 2000), 0);
        EXPECT_EQ(sp_vio_get_frame(vio1, frame1.data(), width, height, 2000), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_SMALL_HOST0=1920x1080\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_TORN_ROW_HOST0=1080\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_EXPOSURE_HOST0=-9\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_CAST_CR_HOST0=-20@\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_NV16_HOST0=yes\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_NOISE_HOST0=65\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_DEAD_COLUMN_HOST0=256\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_DEAD_BLOCK_HOST0=black\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_DOUBLED_HOST0=yes\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_FLIPPED_HOST0=sideways\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_RAW12_HOST0=2\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_CHROMA_STRIDE_HOST0=1920\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_SMALL_HOST1=1280x721\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_CAST_CB_HOST1=113\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_NOISE_HOST1=-1\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_DEAD_ROW_HOST1=-1\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_INTERLACED_HOST1=2\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_SWAPPED_UV_HOST1=2\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_P010_HOST1=10\n");
    EXPECT_TRUE(frame0 == camera(0));
    EXPECT_TRUE(frame1 == camera(1));
}

// The noise is a sensor's of the size asked for, centred on the picture,
// in both planes and along every row, not a few samples far off.
TEST(sensor_noise, has_the_deviation_asked_for)
{
    for (const long sigma : {default_noise_sigma, 8L}) {
        const std::vector<char> drawn = pattern(0);
        const std::vector<char> noisy = with_noise(drawn, 0, 0, sigma);
        for (const bool chroma : {false, true}) {
            double sum = 0;
            double squares = 0;
            int largest = 0;
            const std::size_t begin = chroma ? luma_bytes : 0;
            const std::size_t end = chroma ? frame_bytes : luma_bytes;
            for (std::size_t at = begin; at < end; ++at) {
                const int offset =
                    static_cast<unsigned char>(noisy[at]) - static_cast<unsigned char>(drawn[at]);
                sum += offset;
                squares += static_cast<double>(offset) * offset;
                largest = std::max(largest, std::abs(offset));
            }
            const auto count = static_cast<double>(end - begin);
            const double mean = sum / count;
            SCOPED_TRACE(std::to_string(sigma) + (chroma ? " chroma" : " luma"));
            EXPECT_LT(std::abs(mean), 0.1 * static_cast<double>(sigma));
            EXPECT_NEAR(std::sqrt(squares / count - mean * mean), static_cast<double>(sigma),
                        0.05 * static_cast<double>(sigma));
            // Four uniform numbers reach no further than 2 x sqrt(3) deviations.
            EXPECT_LE(largest, static_cast<int>(3.5 * static_cast<double>(sigma)) + 1);
        }
    }
}

TEST(test_pattern, shows_bars_and_the_hosts_digit)
{
    const std::vector<char> frame0 = pattern(0);
    const std::vector<char> frame1 = pattern(1);
    EXPECT_FALSE(frame0 == frame1);
    // Host 1 sees host 0's scene 48 pixels along, its right edge the last
    // bar going on.
    constexpr std::size_t shift = 48;
    EXPECT_EQ(static_cast<unsigned char>(frame0[0]), 180);
    EXPECT_TRUE(std::equal(frame0.begin() + shift, frame0.begin() + width, frame1.begin()));
    EXPECT_EQ(std::count(frame1.begin() + width - shift, frame1.begin() + width, char{16}),
              std::ptrdiff_t{shift});
    // The middle of the frame holds the digit: glyph white on black.
    const std::size_t centre_row = std::size_t{height} / 2 * width;
    const std::string middle0(frame0.begin() + centre_row + 860,
                              frame0.begin() + centre_row + 1060);
    EXPECT_NE(middle0.find(static_cast<char>(235)), std::string::npos);
    EXPECT_NE(middle0.find(static_cast<char>(16)), std::string::npos);
}

// The stand-in's picture faults that lay the frame out otherwise, read back
// byte for byte against the camera's frame laid out so by the test: each
// variable set for one grab into a buffer the test filled beforehand.
struct layout_case {
    const char *name;
    const char *variable;
    const char *value;
    std::vector<char> (*expected)(const std::vector<char> &delivered, char before);
};

void PrintTo(const layout_case &row, std::ostream *out)
{
    *out << row.name;
}

// The luma plane padded to rows rows, the chroma after them, cut at the
// buffer's end; the padding left as the buffer held it.
std::vector<char> padded_to(const std::vector<char> &delivered, char before, std::size_t rows)
{
    std::vector<char> frame(frame_bytes, before);
    std::copy(delivered.begin(), delivered.begin() + luma_bytes, frame.begin());
    for (std::size_t at = luma_bytes;
         at < frame_bytes && at - luma_bytes + rows * width < frame_bytes; ++at) {
        frame[at - luma_bytes + rows * width] = delivered[at];
    }
    return frame;
}

const std::vector<layout_case> layout_cases = {
    {"luma_padded_to_1088", "SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0", "1088",
     [](const std::vector<char> &delivered, char before) {
         return padded_to(delivered, before, 1088);
     }},
    {"luma_padded_to_1152", "SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0", "1152",
     [](const std::vector<char> &delivered, char before) {
         return padded_to(delivered, before, 1152);
     }},
    // Twice the height, the most it takes: no chroma fits.
    {"luma_padded_to_2160", "SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0", "2160",
     [](const std::vector<char> &delivered, char before) {
         return padded_to(delivered, before, 2160);
     }},
    {"luma_padded_past_twice_the_height", "SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0", "2161",
     [](const std::vector<char> &delivered, char) { return delivered; }},
    // Every Cb of the frame, then every Cr.
    {"i420", "SPCDEV_SIM_GRAB_I420_HOST0", "1",
     [](const std::vector<char> &delivered, char) {
         std::vector<char> frame = delivered;
         const std::size_t pairs = (frame_bytes - luma_bytes) / 2;
         for (std::size_t pair = 0; pair < pairs; ++pair) {
             frame[luma_bytes + pair] = delivered[luma_bytes + 2 * pair];
             frame[luma_bytes + pairs + pair] = delivered[luma_bytes + 2 * pair + 1];
         }
         return frame;
     }},
};

class stand_in_layout : public testing::TestWithParam<layout_case> {};

TEST_P(stand_in_layout, lays_the_frame_out_so)
{
    const layout_case &row = GetParam();
    vio_handle vio = sp_init_vio_module();
    ASSERT_NE(vio, nullptr);
    ASSERT_EQ(open_on(vio, 0), 0);
    constexpr char before = 'u';
    std::vector<char> frame(frame_bytes, before);
    setenv(row.variable, row.value, 1);
    const std::int32_t grabbed = sp_vio_get_frame(vio, frame.data(), width, height, 2000);
    unsetenv(row.variable);
    EXPECT_EQ(grabbed, 0);
    const std::vector<char> expected = row.expected(camera(0), before);
    std::size_t first_difference = 0;
    while (first_difference < frame_bytes &&
           frame[first_difference] == expected[first_difference]) {
        ++first_difference;
    }
    EXPECT_EQ(first_difference, frame_bytes) << "the first byte that differs";
    EXPECT_EQ(sp_vio_close(vio), 0);
    EXPECT_EQ(sp_release_vio_module(vio), 0);
}

INSTANTIATE_TEST_SUITE_P(picture_faults, stand_in_layout, testing::ValuesIn(layout_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
