// The checker's PNG pictures hold exactly the frame's RGB conversion: each
// picture written, read back through libpng and set against frame_to_rgb's
// pixels byte for byte, on frames that the row filter and the deflating meet
// differently (noise, flat runs, extremes, the smallest frame).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <png.h>

#include "../checker/pictures/picture.h"
#include "../checker/pictures/png.h"
#include "program_runner.h"
#include "stand_in.h"

namespace {

using bytes = std::vector<unsigned char>;

// An NV12 frame of a smooth gradient with Gaussian-like sensor noise of
// about sigma, luma and chroma alike, the same every run.
bytes noisy_frame(frame_geometry geometry, int sigma)
{
    bytes frame(nv12_size(geometry));
    std::uint32_t state = 12345;
    const auto noise = [&] {
        // The sum of four uniform draws of -sigma..sigma: near enough Gaussian.
        int sum = 0;
        for (int draw = 0; draw < 4; ++draw) {
            state = state * 1664525U + 1013904223U;
            sum += static_cast<int>(state >> 24U) % (2 * sigma + 1) - sigma;
        }
        return sum / 2;
    };
    const auto clamp = [](int value) {
        return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
    };
    const auto width = static_cast<std::size_t>(geometry.width);
    const auto height = static_cast<std::size_t>(geometry.height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            frame[y * width + x] = clamp(static_cast<int>(40 + 160 * x / width) + noise());
        }
    }
    for (std::size_t y = 0; y < height / 2; ++y) {
        for (std::size_t x = 0; x < width; x += 2) {
            const std::size_t at = width * height + y * width + x;
            frame[at] = clamp(static_cast<int>(90 + 80 * y * 2 / height) + noise());
            frame[at + 1] = clamp(static_cast<int>(160 - 60 * x / width) + noise());
        }
    }
    return frame;
}

// Rows alternating black and white under the most saturated chroma, which
// clamps every channel and leaves Up nothing to cancel.
bytes extremes_frame(frame_geometry geometry)
{
    bytes frame(nv12_size(geometry));
    const auto width = static_cast<std::size_t>(geometry.width);
    const auto height = static_cast<std::size_t>(geometry.height);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            frame[y * width + x] = (y + x / 8) % 2 == 0 ? 0 : 255;
        }
    }
    for (std::size_t at = width * height; at < frame.size(); ++at) {
        frame[at] = (at / 3) % 2 == 0 ? 0 : 255;
    }
    return frame;
}

bytes stand_in_bars()
{
    const std::string frame = stand_in_frame(0);
    return {frame.begin(), frame.end()};
}

struct picture_case {
    const char *name;
    frame_geometry geometry;
    bytes frame;
};

void PrintTo(const picture_case &row, std::ostream *out)
{
    *out << row.name;
}

const std::vector<picture_case> picture_cases = {
    {"sensor_noise_sigma_3", {1920, 1080}, noisy_frame({1920, 1080}, 3)},
    {"sensor_noise_sigma_8", {1920, 1080}, noisy_frame({1920, 1080}, 8)},
    {"stand_in_bars", {1920, 1080}, stand_in_bars()},
    {"flat_grey", {1920, 1080}, bytes(nv12_size({1920, 1080}), 128)},
    {"extremes", {640, 480}, extremes_frame({640, 480})},
    {"smallest", {2, 2}, noisy_frame({2, 2}, 8)},
    {"one_row_pair", {1922, 2}, noisy_frame({1922, 2}, 8)},
};

// The picture's RGB pixels as libpng reads them back, with its size and
// whether the file was 8-bit RGB without alpha; empty when unreadable.
struct read_picture {
    bytes pixels;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool rgb = false;
};

read_picture read_png(const std::string &name)
{
    read_picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, name.c_str()) == 0) {
        return picture;
    }
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
        picture.pixels.clear();
    }
    png_image_free(&image);
    return picture;
}

class png_pixels : public testing::TestWithParam<picture_case> {};

TEST_P(png_pixels, are_the_frames_rgb_conversion_exactly)
{
    const picture_case &row = GetParam();
    ASSERT_EQ(row.frame.size(), nv12_size(row.geometry));
    const std::size_t rgb_size = static_cast<std::size_t>(row.geometry.width) *
                                 static_cast<std::size_t>(row.geometry.height) * 3;
    bytes converted(rgb_size);
    ASSERT_TRUE(frame_to_rgb(row.frame.data(), row.geometry, converted.data()));

    scratch_dir scratch;
    const std::string name = scratch.path + "/frame.png";
    bytes pixels(rgb_size);
    const char *reason = nullptr;
    ASSERT_TRUE(
        write_frame_png(row.frame.data(), row.geometry, pixels.data(), name.c_str(), &reason))
        << reason;

    const read_picture picture = read_png(name);
    EXPECT_TRUE(picture.rgb) << "not 8-bit RGB without alpha";
    EXPECT_EQ(picture.width, static_cast<png_uint_32>(row.geometry.width));
    EXPECT_EQ(picture.height, static_cast<png_uint_32>(row.geometry.height));
    ASSERT_EQ(picture.pixels.size(), rgb_size) << "libpng could not read the picture back";
    std::size_t first_difference = 0;
    while (first_difference < rgb_size &&
           picture.pixels[first_difference] == converted[first_difference]) {
        ++first_difference;
    }
    EXPECT_EQ(first_difference, rgb_size) << "differs first at pixel " << first_difference / 3
                                          << ", channel " << first_difference % 3;
}

INSTANTIATE_TEST_SUITE_P(written_and_read_back, png_pixels, testing::ValuesIn(picture_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
