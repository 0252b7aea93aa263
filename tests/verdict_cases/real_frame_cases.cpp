// Real frames and pictures that must pass: ffmpeg's test pictures and
// pictures the test draws, with ffmpeg's own figures, and the photographs of
// tests/make_photographs.sh with exactly the warnings each should get.
#include <algorithm>
#include <string>
#include <vector>

#include "row_forms.h"
#include "verdict_tables.h"

namespace {

// The set's frames, alone: each photograph in each range and noise,
// compressed hard, and the scenes the set lacks. The lines the slow runs
// (valgrind, qemu) take too: noise and none, both ranges, a night, a
// rotation's black corners.
std::vector<set_frame_row> set_frames()
{
    const std::vector<std::string> sample = {"Storm_limited_n55", "Wood_full_clean", "night_storm",
                                             "rotated_garden"};
    std::vector<set_frame_row> rows;
    for (const std::string &photograph : set_photograph_names) {
        for (const char *range : {"limited", "full"}) {
            for (const char *noise : {"clean", "n2", "n55"}) {
                std::string name = photograph;
                name.append("_").append(range).append("_").append(noise);
                rows.push_back({name, name + ".yuv", {}});
            }
        }
    }
    // Compressed hard, without noise: flat blocks, rows repeated within
    // them, and neither drawn nor dead.
    for (const std::string &photograph : set_photograph_names) {
        rows.push_back({photograph + "_jpeg", photograph + "_limited_jpeg.yuv", {}});
    }
    const std::vector<set_frame_row> made = {
        // Luma darkened alone, to 0 under a coloured sky.
        {"night_storm", "made/night_storm.yuv", {"dark"}},
        {"night_aqua", "made/night_aqua.yuv", {"dark"}},
        {"letterbox_meadow", "made/letterbox_meadow.yuv", {}},
        {"rotated_wood", "made/rotated_wood.yuv", {}},
        {"rotated_garden", "made/rotated_garden.yuv", {}},
        {"stereo_ladybird_left", "made/stereo_ladybird_left.yuv", {}},
        {"stereo_ladybird_right", "made/stereo_ladybird_right.yuv", {}},
    };
    rows.insert(rows.end(), made.begin(), made.end());
    for (set_frame_row &row : rows) {
        row.sample = std::find(sample.begin(), sample.end(), row.name) != sample.end();
    }
    return rows;
}

} // namespace

std::vector<verdict_case> real_frame_cases()
{
    return joined({
        real_picture_cases({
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
            {"diagonal_stripes_moving_12_pixels_a_row", "",
             [] { return diagonal_stripes(12, 10); }},
            // Rows of 1640 bytes, which end 8 bytes past their last whole 16.
            {"testsrc2_1640x1232_with_sensor_noise", "testsrc2=size=1640x1232,noise=alls=10:allf=t",
             nullptr, "1640x1232"},
            // A sensor's grain as strong as real sensors give it, over a picture.
            {"testsrc2_with_real_sensor_noise", "testsrc2=size=1920x1080,noise=alls=10:allf=t",
             nullptr},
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
            // A full-range sensor's true black: rows of 0 over neutral chroma, the
            // picture dark below them.
            {"full_range_black_rows", "", [] { return black_rows_over(stand_in_frame(1), 8); }},
        }),
        set_frame_cases(set_frames()),
    });
}
