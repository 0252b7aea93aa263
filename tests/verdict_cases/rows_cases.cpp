// What the rows hold: zero, constant, dark and bright frames, rows never
// written, torn, garbage, doubled and interlaced rows, drawn pictures and
// dead pixels; and real frames whose rows must get none of these.
#include <string>
#include <vector>

#include "row_forms.h"
#include "verdict_tables.h"

std::vector<verdict_case> rows_cases()
{
    return joined({
        faulty_frame_cases({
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
            // A stuck black says all there is to say: no dark, no grey beside it.
            {"black_throughout",
             [](const std::string &) {
                 return with_chroma(std::string(frame_bytes, static_cast<char>(16)),
                                    static_cast<char>(128), static_cast<char>(128));
             },
             {"constant"},
             "",
             1,
             "FAIL: constant; 3110400 bytes; Y min 16 max 16",
             ""},
            {"one_colour_but_3_bytes",
             [](const std::string &) {
                 std::string frame = with_chroma(std::string(frame_bytes, static_cast<char>(81)),
                                                 90, static_cast<char>(240));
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
             R"("unfilled": {"luma": [0, 1079], "luma_fill": 0})"},
            {"bottom_third_never_written",
             [](const std::string &good) { return with_rows_zeroed(good, 720, 1079, true, true); },
             {"unfilled"},
             "",
             1,
             "unfilled: rows 720-1079 never written: the library stopped filling the buffer there",
             R"("unfilled": {"luma": [720, 1079], "luma_fill": 0, "chroma": [720, 1079]})"},
            {"band_of_64_rows",
             [](const std::string &good) { return with_rows_zeroed(good, 500, 563, true, true); },
             {"unfilled"},
             "",
             1,
             "rows 500-563 never written: the library left a band of the buffer unfilled",
             R"("unfilled": {"luma": [500, 563], "luma_fill": 0, "chroma": [500, 563]})"},
            {"last_8_rows",
             [](const std::string &good) { return with_rows_zeroed(good, 1072, 1079, true, true); },
             {"unfilled"},
             "",
             1,
             "rows 1072-1079 never written",
             R"("unfilled": {"luma": [1072, 1079], "luma_fill": 0, "chroma": [1072, 1079]})"},
            {"chroma_half_way",
             [](const std::string &good) { return with_rows_zeroed(good, 540, 1079, false, true); },
             {"unfilled"},
             "",
             1,
             "unfilled: no chroma from row 540 on: the chroma plane was written only part way",
             R"("unfilled": {"chroma": [540, 1079]})"},
            {"blown_out",
             [](const std::string &good) {
                 return with_luma(good, [](int y) { return 225 + y / 25; });
             },
             {"bright"},
             "",
             0,
             "bright: luma mean above 224",
             ""},
        }),
        frame_at_the_edge_cases({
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
            // written; 6 levels off is grey, over which they are black in full range
            // alone: between the rows of a limited range they were never written.
            {"black_band_under_a_light_tint",
             made_from::photographs,
             [](const std::string &dir) {
                 return tinted_with_a_black_band(dir, static_cast<char>(141),
                                                 static_cast<char>(117));
             },
             {"unfilled"},
             {},
             R"("unfilled": {"luma": [500, 599], "luma_fill": 0})"},
            {"black_band_under_a_near_grey",
             made_from::photographs,
             [](const std::string &dir) {
                 return tinted_with_a_black_band(dir, static_cast<char>(134),
                                                 static_cast<char>(122));
             },
             {"unfilled"},
             {},
             R"("unfilled": {"luma": [500, 599], "luma_fill": 0})"},
            // Rows of 0 over neutral chroma below limited-range rows, and below
            // rows of a full range: one that holds a 0, or dark.
            {"black_rows_over_limited_range_rows",
             made_from::test_program,
             [](const std::string &) { return black_rows_over(camera_frame(0), 1); },
             {"unfilled"},
             {},
             R"("unfilled": {"luma": [0, 63], "luma_fill": 0})"},
            {"black_rows_over_a_row_that_holds_a_0",
             made_from::test_program,
             [](const std::string &) {
                 std::string frame = black_rows_over(camera_frame(0), 1);
                 frame[64 * stand_in_width + 1000] = 0;
                 return frame;
             },
             {},
             {"unfilled"},
             ""},
            {"black_rows_over_dark_rows",
             made_from::test_program,
             [](const std::string &) { return black_rows_over(camera_frame(0), 8); },
             {},
             {"unfilled"},
             ""},
            // Rows of 0x80, a buffer cleared to grey, in both planes and in the luma
            // alone, beside rows with a sensor's noise; not beside drawn rows, nor
            // with noise of their own (a grey wall).
            {"grey_band_in_both_planes",
             made_from::test_program,
             [](const std::string &) { return with_grey_rows(camera_frame(0), 500, 563, true); },
             {"unfilled"},
             {},
             R"("unfilled": {"luma": [500, 563], "luma_fill": 128})"},
            {"grey_band_in_the_luma_alone",
             made_from::test_program,
             [](const std::string &) { return with_grey_rows(camera_frame(0), 500, 503, false); },
             {"unfilled"},
             {},
             R"("unfilled": {"luma": [500, 503], "luma_fill": 128})"},
            {"grey_band_of_3_rows",
             made_from::test_program,
             [](const std::string &) { return with_grey_rows(camera_frame(0), 500, 502, false); },
             {},
             {"unfilled"},
             ""},
            {"grey_band_between_drawn_rows",
             made_from::test_program,
             [](const std::string &) { return with_grey_rows(stand_in_frame(0), 500, 563, true); },
             {},
             {"unfilled"},
             ""},
            {"grey_wall",
             made_from::test_program,
             [](const std::string &) {
                 std::string frame = with_grey_rows(stand_in_frame(0), 500, 563, true);
                 add_sensor_noise(frame.data(), stand_in_width, stand_in_height, noise_seed(0, 0),
                                  default_noise_sigma);
                 return frame;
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
             R"("unfilled": {"luma": [600, 603], "luma_fill": 0, "chroma": [600, 603]})"},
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
            // A straight step across a smooth picture (a tear into a wallpaper), 5
            // levels at row 540 of the noisy wall: in 12 of the row's 16 blocks, and
            // in 11 (a real edge across a picture); 3 times as sharp as the steps of
            // the rows beside it (a lens's blur), and a hair less. Where a JPEG's
            // grid steps every 8th row by 1.5 levels, a step on a grid row 8 times
            // as large, and a hair less; and one whose next row steps a third as
            // much, and a hair more (an edge the lens drew, fading in).
            {"smooth_step_in_12_blocks",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums([](std::size_t row, std::size_t block) {
                     return row >= 540 && block < 12 ? 600L : 0L;
                 });
             },
             {"torn"},
             {},
             R"("torn": 540)"},
            {"smooth_step_in_11_blocks",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums([](std::size_t row, std::size_t block) {
                     return row >= 540 && block < 11 ? 600L : 0L;
                 });
             },
             {},
             {"torn"},
             ""},
            {"smooth_step_3_times_the_rows_beside",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums([](std::size_t row, std::size_t) {
                     return row < 539 ? 0L : row == 539 ? 200L : row == 540 ? 800L : 1000L;
                 });
             },
             {"torn"},
             {},
             R"("torn": 540)"},
            {"smooth_step_under_3_times_the_rows_beside",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums([](std::size_t row, std::size_t) {
                     return row < 539 ? 0L : row == 539 ? 201L : row == 540 ? 801L : 1002L;
                 });
             },
             {},
             {"torn"},
             ""},
            // A step in the first or last sixteenth of the rows is a dark border's
            // (a sensor's dark first rows) or a blur's edge: rows 67 and 1011 are
            // the nearest to the edges that tear.
            {"smooth_step_at_row_67",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums(
                     [](std::size_t row, std::size_t) { return row >= 67 ? 600L : 0L; });
             },
             {"torn"},
             {},
             R"("torn": 67)"},
            {"smooth_step_at_row_66",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums(
                     [](std::size_t row, std::size_t) { return row >= 66 ? 600L : 0L; });
             },
             {},
             {"torn"},
             ""},
            {"smooth_step_at_row_1011",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums(
                     [](std::size_t row, std::size_t) { return row >= 1011 ? 600L : 0L; });
             },
             {"torn"},
             {},
             R"("torn": 1011)"},
            {"smooth_step_at_row_1012",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums(
                     [](std::size_t row, std::size_t) { return row >= 1012 ? 600L : 0L; });
             },
             {},
             {"torn"},
             ""},
            {"step_8_times_a_jpeg_grids",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums([](std::size_t row, std::size_t) {
                     return (row / 8 % 2 == 1 ? 180L : 0L) + (row >= 536 ? 1260L : 0L);
                 });
             },
             {"torn"},
             {},
             R"("torn": 536)"},
            {"step_under_8_times_a_jpeg_grids",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums([](std::size_t row, std::size_t) {
                     return (row / 8 % 2 == 1 ? 180L : 0L) + (row >= 536 ? 1259L : 0L);
                 });
             },
             {},
             {"torn"},
             ""},
            {"grid_step_3_times_the_next_rows",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums([](std::size_t row, std::size_t) {
                     return (row / 8 % 2 == 1 ? 180L : 0L) + (row >= 536 ? 1260L : 0L) +
                            (row >= 537 ? 480L : 0L);
                 });
             },
             {"torn"},
             {},
             R"("torn": 536)"},
            {"grid_step_under_3_times_the_next_rows",
             made_from::test_program,
             [](const std::string &) {
                 return wall_of_block_sums([](std::size_t row, std::size_t) {
                     return (row / 8 % 2 == 1 ? 180L : 0L) + (row >= 536 ? 1260L : 0L) +
                            (row >= 537 ? 481L : 0L);
                 });
             },
             {},
             {"torn"},
             ""},
            // A tear is torn at one row alone: patterns 16 rows high that change
            // twice (a turned screen's edges where they cross its stripes) are the
            // picture's, one change a tear. A turned screen of stripes two rows
            // high; and stepped 6 levels across the whole width below it, a tear.
            {"patterns_changing_twice",
             made_from::test_program,
             [](const std::string &) { return wall_with_patterns(2, 16); },
             {},
             {"torn"},
             ""},
            {"pattern_changing_once",
             made_from::test_program,
             [](const std::string &) { return wall_with_patterns(1, 16); },
             {"torn"},
             {},
             R"("torn": 516)"},
            {"screen_of_stripes_turned_half_a_degree",
             made_from::test_program,
             [](const std::string &) { return screen_of_stripes(0.5); },
             {},
             {"torn"},
             ""},
            {"screen_of_stripes_stepped_at_row_900",
             made_from::test_program,
             [](const std::string &) {
                 const std::string screen = screen_of_stripes(0.5);
                 return rows_from(screen, with_luma(screen, [](int level) { return level + 6; }),
                                  900, false);
             },
             {"torn"},
             {},
             R"("torn": 900)"},
        }),
        // clang-format off
        row_fault_cases({
            {"another_picture_from_row_300", "Dune", "GreenMeadow", [](const std::string &p, const std::string &o) { return rows_from(p, o, 300, false); }, {"torn"}, "torn: from row 300 on another picture, or the scene moved: the buffer was read while the camera was still writing it", R"("torn": 300)"},
            {"another_picture_from_row_540_both_planes", "Dune", "GreenMeadow", [](const std::string &p, const std::string &o) { return rows_from(p, o, 540, true); }, {"torn"}, "torn: from row 540 on", R"("torn": 540)"},
            {"another_picture_from_row_777", "Dune", "GreenMeadow", [](const std::string &p, const std::string &o) { return rows_from(p, o, 777, false); }, {"torn"}, "torn: from row 777 on", R"("torn": 777)"},
            {"scene_moved_from_row_300_both_planes", "Garden", "Dune", [](const std::string &p, const std::string &) { return moved_from(p, 300, true); }, {"torn"}, "torn: from row 300 on", R"("torn": 300)"},
            {"scene_moved_from_row_540", "Garden", "Dune", [](const std::string &p, const std::string &) { return moved_from(p, 540, false); }, {"torn"}, "torn: from row 540 on", R"("torn": 540)"},
            {"scene_moved_from_row_777", "Garden", "Dune", [](const std::string &p, const std::string &) { return moved_from(p, 777, false); }, {"torn"}, "torn: from row 777 on", R"("torn": 777)"},
            {"random_bytes_in_luma", "Garden", "Dune", [](const std::string &p, const std::string &) { return band_of(p, false, random_byte); }, {"garbage"}, "garbage: rows 500-579 hold bytes no camera writes (random, or a piece of the buffer repeated)", R"("garbage": [500, 579])"},
            // Random bytes over 192 levels alone still step a third of that from one to the next.
            {"random_bytes_over_192_levels", "Garden", "Dune", [](const std::string &p, const std::string &) { return band_of(p, false, [](std::size_t at) { return static_cast<char>(32 + static_cast<unsigned char>(random_byte(at)) * 192 / 256); }); }, {"garbage"}, "garbage: rows 500-579", R"("garbage": [500, 579])"},
            {"random_bytes_in_both_planes", "Garden", "Dune", [](const std::string &p, const std::string &) { return band_of(p, true, random_byte); }, {"garbage"}, "garbage: rows 500-579", R"("garbage": [500, 579])"},
            {"a_4_kib_piece_repeated", "Garden", "Dune", [](const std::string &p, const std::string &) { return band_of(p, false, [&p](std::size_t at) { return p[std::size_t{300} * stand_in_width + (at - band_start) % 4096]; }); }, {"garbage"}, "garbage: rows 500-579", R"("garbage": [500, 579])"},
            {"a_band_of_0xff", "Garden", "Dune", [](const std::string &p, const std::string &) { return band_of(p, true, [](std::size_t) { return static_cast<char>(0xff); }); }, {"unfilled"}, "unfilled: rows 500-579 never written: the library left a band of the buffer unfilled, its luma left at 0xFF", R"("unfilled": {"luma": [500, 579], "luma_fill": 255})"},
            {"every_row_twice", "Garden", "Dune", [](const std::string &p, const std::string &) { return rows_doubled(p, true); }, {"doubled"}, "doubled: rows 0-1079 each written twice, the second the first byte for byte: the camera gave half the rows", R"("doubled": [0, 1079])"},
            {"every_luma_row_twice", "Garden", "Dune", [](const std::string &p, const std::string &) { return rows_doubled(p, false); }, {"doubled"}, "doubled: rows 0-1079", R"("doubled": [0, 1079])"},
        }),
        // clang-format on
        // clang-format off
        row_real_frame_cases({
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
        }),
        // clang-format on
        warned_picture_cases({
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
             [](const std::string &dir) {
                 return libjpeg_photograph(dir, "nature/Aqua.jpg", "tv", 5);
             },
             {},
             ""},
            {"libjpeg_quality_5_of_blinds",
             made_from::libjpeg,
             [](const std::string &dir) {
                 return libjpeg_photograph(dir, "nature/Blinds.jpg", "pc", 5);
             },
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
                 return with_dead_column(photograph_frame(dir, "Garden"), 777,
                                         static_cast<char>(255));
             },
             {"dead-pixels"},
             R"("dead_pixels": {"columns": [777], "column_rows": [[0, 1079]], "hot_columns": [], "hot_column_rows": [], "rows": [], "blocks": [], "specks": 0})"},
            {"column_dead_at_0",
             made_from::photographs,
             [](const std::string &dir) {
                 return with_dead_column(photograph_frame(dir, "Storm"), 1001, 0);
             },
             {"dead-pixels"},
             R"("columns": [1001], "column_rows": [[0, 1079]], "hot_columns": [], "hot_column_rows": [], "rows": [])"},
            {"row_stuck_at_255",
             made_from::photographs,
             [](const std::string &dir) {
                 return with_dead_row(photograph_frame(dir, "Wood"), 701, static_cast<char>(255));
             },
             {"dead-pixels"},
             R"("columns": [], "column_rows": [], "hot_columns": [], "hot_column_rows": [], "rows": [701], "blocks": [])"},
            {"row_dead_at_0",
             made_from::photographs,
             [](const std::string &dir) {
                 return with_dead_row(photograph_frame(dir, "Aqua"), 333, 0);
             },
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
            // 129 high (an area of light); blocks of 4 values and of 5 (flat parts of a
            // picture without noise); a block at 100 on the wall (about 116 there),
            // whose edge steps the 16 levels a dead block's needs, and one at 101,
            // which steps less (light clipped amid noise fades into the picture).
            {"dead_block_128_square",
             made_from::test_program,
             [](const std::string &) {
                 return with_flat_block(noisy_wall(), 800, 400, 128, 128, 0);
             },
             {"dead-pixels"},
             R"("blocks": [[800, 400, 128, 128]])"},
            {"flat_block_128_wide_129_high",
             made_from::test_program,
             [](const std::string &) {
                 return with_flat_block(noisy_wall(), 800, 400, 128, 129, 0);
             },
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
             [](const std::string &) {
                 return with_flat_block(noisy_wall(), 800, 400, 48, 48, 100);
             },
             {"dead-pixels"},
             R"("blocks": [[800, 400, 48, 48]])"},
            {"flat_block_at_101_on_the_wall",
             made_from::test_program,
             [](const std::string &) {
                 return with_flat_block(noisy_wall(), 800, 400, 48, 48, 101);
             },
             {},
             ""},
            // At each edge of dead pixels, on a noisy wall: 3 dead columns side by
            // side and 4 (a band); a dead column whose neighbour holds its value
            // in a quarter of the rows, and in 300 of 1080 (on its left, and on its
            // right).
            {"three_dead_columns",
             made_from::test_program,
             [](const std::string &) {
                 return with_flat_block(noisy_wall(), 700, 0, 3, stand_in_height, 0);
             },
             {"dead-pixels"},
             R"("columns": [700, 701, 702], "column_rows": [[0, 1079], [0, 1079], [0, 1079]], "hot_columns": [], "hot_column_rows": [], "rows": [])"},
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
                 return with_flat_block(
                     with_flat_block(noisy_wall(), 700, 0, 1, stand_in_height, 0), 699, 0, 1, 270,
                     0);
             },
             {"dead-pixels"},
             R"("columns": [700], "column_rows": [[0, 1079]], "hot_columns": [], "hot_column_rows": [], "rows": [])"},
            {"dead_column_beside_300_rows_alike",
             made_from::test_program,
             [](const std::string &) {
                 return with_flat_block(
                     with_flat_block(noisy_wall(), 700, 0, 1, stand_in_height, 0), 699, 0, 1, 300,
                     0);
             },
             {},
             ""},
            {"dead_column_beside_300_rows_alike_on_its_right",
             made_from::test_program,
             [](const std::string &) {
                 return with_flat_block(
                     with_flat_block(noisy_wall(), 700, 0, 1, stand_in_height, 0), 701, 0, 1, 300,
                     0);
             },
             {},
             ""},
            // A column stuck from row 540 down (a sensor column's fault from a row
            // on), and over the last 64 rows and 63; a column 30 levels brighter
            // with its noise, and 17 and 15.
            {"column_stuck_from_row_540",
             made_from::test_program,
             [](const std::string &) { return with_flat_block(noisy_wall(), 700, 540, 1, 540, 200); },
             {"dead-pixels"},
             R"("columns": [700], "column_rows": [[540, 1079]], "hot_columns": [])"},
            {"column_stuck_over_the_last_64_rows",
             made_from::test_program,
             [](const std::string &) { return with_flat_block(noisy_wall(), 700, 1016, 1, 64, 200); },
             {"dead-pixels"},
             R"("columns": [700], "column_rows": [[1016, 1079]])"},
            {"column_stuck_over_the_last_63_rows",
             made_from::test_program,
             [](const std::string &) { return with_flat_block(noisy_wall(), 700, 1017, 1, 63, 200); },
             {},
             ""},
            {"hot_column_30_levels",
             made_from::test_program,
             [](const std::string &) { return with_column_raised(noisy_wall(), 901, 30); },
             {"dead-pixels"},
             R"("columns": [], "column_rows": [], "hot_columns": [901], "hot_column_rows": [[0, 1079]], "rows": [])"},
            {"hot_column_17_levels",
             made_from::test_program,
             [](const std::string &) { return with_column_raised(noisy_wall(), 901, 17); },
             {"dead-pixels"},
             R"("hot_columns": [901])"},
            {"hot_column_15_levels",
             made_from::test_program,
             [](const std::string &) { return with_column_raised(noisy_wall(), 901, 15); },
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
                 return with_specks(with_specks(noisy_wall(), 16, 0), 64, 0, 1, 300,
                                    {100, 200, 200});
             },
             {"dead-pixels"},
             R"("specks": 16})"},
            {"specks_amid_65_textured",
             made_from::test_program,
             [](const std::string &) {
                 return with_specks(with_specks(noisy_wall(), 16, 0), 65, 0, 1, 300,
                                    {100, 200, 200});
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
             R"("columns": [], "column_rows": [], "hot_columns": [], "hot_column_rows": [], "rows": [], "blocks": [], "specks": )"},
        }),
        // clang-format off
        row_verdict_cases({
            // Three stops and more over a sky or water clipped white: the blocks
            // left with detail are few, and their rows continue from one another
            // barely above the tear's least continuation, which noise then crossed.
            {"water_pushed_5_times_clipped_at_235", "nature/Aqua.jpg", nullptr, [](const std::string &p, const std::string &) { return with_plane_noise(pushed(p, 5, 0, 235), 2); }, {}, -1},
            {"water_pushed_7_times_from_16_clipped_at_235", "nature/Aqua.jpg", nullptr, [](const std::string &p, const std::string &) { return with_plane_noise(pushed(p, 7, 16, 235), 2); }, {}, -1},
            {"water_pushed_8_times_clipped_at_235", "nature/Aqua.jpg", nullptr, [](const std::string &p, const std::string &) { return with_plane_noise(pushed(p, 8, 0, 235), 3); }, {}, -1},
            {"sky_pushed_8_times_clipped_at_255", "nature/Storm.jpg", nullptr, [](const std::string &p, const std::string &) { return with_plane_noise(pushed(p, 8, 16, 255), 1); }, {}, -1},
            // Two fields, in both planes and in luma alone; those whose halves
            // match least well (a picture whose rows change most from one to the
            // next), and a picture alike all the way down, which no fields show.
            {"fields_of_a_flower", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(p, 1), true); }, {"interlaced"}, -1},
            {"fields_in_luma_alone", "nature/YellowFlower.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(p, 1), false); }, {"interlaced"}, -1},
            {"fields_of_a_busy_drawing", "abstract/Elephants.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(p, 1), true); }, {"interlaced"}, -1},
            {"fields_of_a_smooth_wallpaper", "desktop/Ubuntu-Mate-Dark-no-logo.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(p, 1), true); }, {"interlaced"}, -1},
            {"fields_of_vertical_stripes", "desktop/Stripes.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(p, 1), true); }, {"interlaced"}, -1},
            {"halves_alike_in_a_meadow", "nature/GreenMeadow.jpg", nullptr, [](const std::string &p, const std::string &) { return with_plane_noise(p, 1); }, {}, -1},
            {"halves_alike_in_raindrops", "nature/RainDrops.jpg", nullptr, [](const std::string &p, const std::string &) { return with_plane_noise(p, 1); }, {}, -1},
            {"halves_alike_byte_for_byte", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return halves_repeated(with_plane_noise(p, 1)); }, {"garbage"}, -1},
            {"a_plain_wall_in_fields", "desktop/MATE-Stripes-Light.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(p, 1), true); }, {}, -1},
            // At each edge of what tells fields. A picture nearly twice over, its
            // bottom half its top half mixed with a share of its own, so that its
            // quarters differ little: the fields' halves differ 0.095 and 0.11
            // times as much as the quarters.
            {"fields_of_a_flower_nearly_twice_over", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(halves_mixed(p, 0.042), 1), true); }, {"interlaced"}, -1},
            {"fields_of_a_flower_twice_over", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(halves_mixed(p, 0.039), 1), true); }, {}, -1},
            // A second field brighter, its halves differing 1.88 and 2.13 times as
            // much as a row and the next: beyond, the step between them is a tear.
            {"second_field_brighter_by_0_64", "desktop/Ubuntu-Mate-Dark-no-logo.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(p, 1, 3, 0.64), true); }, {"interlaced"}, -1},
            {"second_field_brighter_by_0_72", "desktop/Ubuntu-Mate-Dark-no-logo.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(p, 1, 3, 0.72), true); }, {"torn"}, 540},
            // A wallpaper made faint, with little noise: its quarters differ 1.07
            // and 0.94.
            {"fields_of_a_faint_wallpaper", "desktop/Ubuntu-Mate-Dark-no-logo.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(with_contrast(p, 0.081), 1, 1), true); }, {"interlaced"}, -1},
            {"fields_of_a_fainter_wallpaper", "desktop/Ubuntu-Mate-Dark-no-logo.png", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(with_contrast(p, 0.08), 1, 2), true); }, {}, -1},
            // Fields of 64 rows each, and of 62.
            {"fields_128_rows_high", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(top_rows(p, 128), 1), true); }, {"interlaced"}, -1, 0, "1920x128"},
            {"fields_124_rows_high", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return as_fields(with_plane_noise(top_rows(p, 124), 1), true); }, {}, -1, 0, "1920x124"},
            // Detail above, a smooth wallpaper below: a straight step across the
            // whole width, in both planes and in luma alone.
            {"ladybird_over_a_blue_wallpaper", "nature/LadyBird.jpg", "desktop/Ubuntu-Mate-Cold-no-logo.png", [](const std::string &p, const std::string &o) { return with_plane_noise(torn_into(p, o, 301, true), 1); }, {"torn"}, 301},
            {"ladybird_over_a_blue_wallpaper_in_luma_alone", "nature/LadyBird.jpg", "desktop/Ubuntu-Mate-Cold-no-logo.png", [](const std::string &p, const std::string &o) { return with_plane_noise(torn_into(p, o, 301, false), 1); }, {"torn"}, 301},
            {"flower_over_a_warm_wallpaper_in_luma_alone", "nature/Garden.jpg", "desktop/Ubuntu-Mate-Warm-no-logo.png", [](const std::string &p, const std::string &o) { return with_plane_noise(torn_into(p, o, 777, false), 1); }, {"torn"}, 777},
            {"wings_over_a_blue_wallpaper", "nature/TwoWings.jpg", "desktop/Float-into-MATE.png", [](const std::string &p, const std::string &o) { return with_plane_noise(torn_into(p, o, 540, true), 1); }, {"torn"}, 540},
            // On a 16-row boundary, where a JPEG's grid steps, in a frame with no
            // grid and in one with it (at -q:v 3: from 5 on the wallpaper's noise
            // is gone, and with it what tells a tear from a drawn edge).
            {"ladybird_over_a_blue_wallpaper_on_a_16_row_boundary", "nature/LadyBird.jpg", "desktop/Ubuntu-Mate-Cold-no-logo.png", [](const std::string &p, const std::string &o) { return with_plane_noise(torn_into(p, o, 304, false), 1); }, {"torn"}, 304},
            {"ladybird_over_a_blue_wallpaper_through_mjpeg_3", "nature/LadyBird.jpg", "desktop/Ubuntu-Mate-Cold-no-logo.png", [](const std::string &p, const std::string &o) { return with_plane_noise(torn_into(p, o, 304, true), 3); }, {"torn"}, 304, 3},
            // A sensor's dark first rows meet the lit scene in a straight step, as
            // they do at the foot of a vertical blur: no tear.
            {"dark_first_rows_over_a_lit_scene", "nature/Garden.jpg", nullptr, [](const std::string &p, const std::string &) { return with_plane_noise(dark_first_rows(p, 5), 1, 2); }, {}, -1},
            {"turned_chessboard_under_dark_first_rows", "nature/Garden.jpg", nullptr, [](const std::string &, const std::string &) { return with_plane_noise(turned_chessboard(5), 1, 2); }, {}, -1, 0, "640x480"},
            // A lens's own edges across the width: a sea's horizon, a road's, clean
            // and with noise.
            {"sea_horizon", "nature/Dune.jpg", nullptr, [](const std::string &p, const std::string &) { return with_plane_noise(p, 1); }, {}, -1},
            {"sea_horizon_clean", "nature/Dune.jpg", nullptr, [](const std::string &p, const std::string &) { return p; }, {}, -1},
            {"road_horizon", "nature/Storm.jpg", nullptr, [](const std::string &p, const std::string &) { return with_plane_noise(p, 1); }, {}, -1},
            // A busy painting through a camera's MJPEG: its grid rows all step a
            // little, row 1024 in 13 of the 16 blocks three times as much as the
            // smooth rows beside it, yet no more than other grid rows.
            {"elephants_through_mjpeg_25", "abstract/Elephants.jpg", nullptr, [](const std::string &p, const std::string &) { return with_plane_noise(p, 9); }, {}, -1, 25},
        }),
        // clang-format on
        set_fault_cases({
            {"unfilled_from_row_700",
             "GreenMeadow_limited_n55.yuv",
             [](const std::string &photograph) { return with_rows_zeroed_from(photograph, 700); },
             {"unfilled"},
             "unfilled: rows 700-1079 never written",
             R"("unfilled": {"luma": [700, 1079], "luma_fill": 0, "chroma": [700, 1079]})"},
        }),
    });
}
