// The stand-in library must act like a pair of cameras, so that the program's
// tests mean something: it refuses misuse the way a real library would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../camera_lib/spcdev.h"
#include "test_pattern.h"

namespace {

constexpr std::int32_t width = 1920;
constexpr std::int32_t height = 1080;
constexpr std::size_t frame_bytes = std::size_t{width} * height * 3 / 2;

std::vector<char> pattern(std::int32_t host)
{
    std::vector<char> frame(frame_bytes);
    fill_test_pattern(frame.data(), width, height, host);
    return frame;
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
    EXPECT_TRUE(frame0 == pattern(0));
    EXPECT_TRUE(frame1 == pattern(1));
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
// from the two hosts' patterns.
struct picture_fault_case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<char> (*expected)();
};

// Rows from 301 on, and the chroma rows from 150 on, host 1's, each moved
// 40 pixels to the right, the last 40 bytes first.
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
    return frame;
}

std::vector<char> each_row_twice()
{
    std::vector<char> frame = pattern(0);
    constexpr std::size_t rows = frame_bytes / width;
    for (std::size_t row = 1; row < rows; row += 2) {
        std::memcpy(frame.data() + row * width, frame.data() + (row - 1) * width, width);
    }
    return frame;
}

// 540 chroma rows 2000 bytes apart fill 1036800 bytes at row 518: the rest
// cut off, 80 bytes of 0 after each row.
std::vector<char> chroma_at_stride_2000()
{
    const std::vector<char> packed = pattern(0);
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
    return frame;
}

const std::vector<picture_fault_case> picture_fault_cases = {
    {"torn_at_row_301", {{"SPCDEV_SIM_GRAB_TORN_ROW_HOST0", "301"}}, torn_at_row_301},
    {"each_row_twice", {{"SPCDEV_SIM_GRAB_DOUBLED_HOST0", "1"}}, each_row_twice},
    {"chroma_at_stride_2000",
     {{"SPCDEV_SIM_GRAB_CHROMA_STRIDE_HOST0", "2000"}},
     chroma_at_stride_2000},
    {"a_640x480_frame", {{"SPCDEV_SIM_GRAB_SMALL_HOST0", "640x480"}}, a_640x480_frame},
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
    EXPECT_TRUE(frame0 == row.expected());
    EXPECT_TRUE(frame1 == pattern(1)) << "host 1 keeps its own picture";
}

INSTANTIATE_TEST_SUITE_P(host0, picture_fault, testing::ValuesIn(picture_fault_cases),
                         [](const auto &info) { return std::string(info.param.name); });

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
    const environment_for_test environment(variable_settings{{"SPCDEV_SIM_GRAB_RAW12_HOST0", "1"}});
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
                          {"SPCDEV_SIM_GRAB_SMALL_HOST0", "1920x1080"}});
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
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_DOUBLED_HOST0=yes\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_RAW12_HOST0=2\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_CHROMA_STRIDE_HOST0=1920\n"
              "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_SMALL_HOST1=1280x721\n");
    EXPECT_TRUE(frame0 == pattern(0));
    EXPECT_TRUE(frame1 == pattern(1));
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
// byte for byte against the test pattern laid out so by the test: each
// variable set for one grab into a buffer the test filled beforehand.
struct layout_case {
    const char *name;
    const char *variable;
    const char *value;
    std::vector<char> (*expected)(const std::vector<char> &pattern, char before);
};

void PrintTo(const layout_case &row, std::ostream *out)
{
    *out << row.name;
}

// The luma plane padded to rows rows, the chroma after them, cut at the
// buffer's end; the padding left as the buffer held it.
std::vector<char> padded_to(const std::vector<char> &pattern, char before, std::size_t rows)
{
    std::vector<char> frame(frame_bytes, before);
    std::copy(pattern.begin(), pattern.begin() + luma_bytes, frame.begin());
    for (std::size_t at = luma_bytes;
         at < frame_bytes && at - luma_bytes + rows * width < frame_bytes; ++at) {
        frame[at - luma_bytes + rows * width] = pattern[at];
    }
    return frame;
}

const std::vector<layout_case> layout_cases = {
    {"luma_padded_to_1088", "SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0", "1088",
     [](const std::vector<char> &pattern, char before) {
         return padded_to(pattern, before, 1088);
     }},
    {"luma_padded_to_1152", "SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0", "1152",
     [](const std::vector<char> &pattern, char before) {
         return padded_to(pattern, before, 1152);
     }},
    // Twice the height, the most it takes: no chroma fits.
    {"luma_padded_to_2160", "SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0", "2160",
     [](const std::vector<char> &pattern, char before) {
         return padded_to(pattern, before, 2160);
     }},
    {"luma_padded_past_twice_the_height", "SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0", "2161",
     [](const std::vector<char> &pattern, char) { return pattern; }},
    // Every Cb of the pattern, then every Cr.
    {"i420", "SPCDEV_SIM_GRAB_I420_HOST0", "1",
     [](const std::vector<char> &pattern, char) {
         std::vector<char> frame = pattern;
         const std::size_t pairs = (frame_bytes - luma_bytes) / 2;
         for (std::size_t pair = 0; pair < pairs; ++pair) {
             frame[luma_bytes + pair] = pattern[luma_bytes + 2 * pair];
             frame[luma_bytes + pairs + pair] = pattern[luma_bytes + 2 * pair + 1];
         }
         return frame;
     }},
};

class stand_in_layout : public testing::TestWithParam<layout_case> {};

TEST_P(stand_in_layout, lays_the_test_pattern_out_so)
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
    const std::vector<char> expected = row.expected(pattern(0), before);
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
