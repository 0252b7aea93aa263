// The stand-in library must act like a pair of cameras, so that the program's
// tests mean something: it refuses misuse the way a real library would.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

TEST(test_pattern, shows_bars_and_the_hosts_digit)
{
    const std::vector<char> frame0 = pattern(0);
    const std::vector<char> frame1 = pattern(1);
    EXPECT_FALSE(frame0 == frame1);
    // Host 0 starts with the white bar, host 1 with the black one.
    EXPECT_EQ(static_cast<unsigned char>(frame0[0]), 180);
    EXPECT_EQ(static_cast<unsigned char>(frame1[0]), 16);
    // The middle of the frame holds the digit: glyph white on black.
    const std::size_t centre_row = std::size_t{height} / 2 * width;
    const std::string middle0(frame0.begin() + centre_row + 860,
                              frame0.begin() + centre_row + 1060);
    EXPECT_NE(middle0.find(static_cast<char>(235)), std::string::npos);
    EXPECT_NE(middle0.find(static_cast<char>(16)), std::string::npos);
}

} // namespace
