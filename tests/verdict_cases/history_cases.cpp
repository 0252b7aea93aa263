// A frame against the frames checked before it: identical to one, or rows
// copied from one.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "in_process_check.h"
#include "row_forms.h"
#include "verdict_tables.h"

// Sets frames beside others they share bytes or a picture with, and states what the checker must
// say of them. The table covers whole copies and copied runs of rows, with the limits at which a
// run counts as a copy, a tear or both. The test after it checks four frames in a single run,
// where order matters because a frame is compared with those named before it. It then holds the
// reported PSNR against ffmpeg's own figure, and repeats the first two frames for the text report.
std::vector<verdict_case> history_cases()
{
    // Row ranges include both ends: 201 to 208 is 8 rows, 200 to 206 is 7, and the tear is then
    // reported at 207, where the first picture returns. The nested calls put in rows of the other
    // picture one level off, which no longer match byte for byte. With 540 to 541 off, the picture
    // changes 2 rows after the copy ends and only the copy is reported; with 540 to 542 off, it
    // changes at 543, 3 rows after, and the tear is reported too.
    return joined({
        faulty_frame_cases({
            {"copied",
             [](const std::string &good) { return good; },
             {"identical"},
             "",
             1,
             "identical: the same bytes as good.yuv: both cameras may be one sensor",
             ""},
        }),
        // clang-format off
        row_fault_cases({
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
        }),
        // clang-format on
    });
}

// One picture read twice with the noise of two readings is near-identical
// to the frame before it, at ffmpeg's own PSNR; a copy of a frame further
// back is identical to it; stereo views (above) are neither.
TEST(checker, tells_one_sensor_read_twice_and_a_copy_of_any_earlier_frame)
{
    // An empty string means ffmpeg can be used; anything else is the reason for skipping, shown in
    // the test's output.
    if (const std::string missing = missing_for(made_from::ffmpeg); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    // The two readings have the same picture and strength of noise and differ only in the seed.
    const std::string first =
        ffmpeg_frame(scratch.path, "testsrc2=size=1920x1080,noise=alls=10:allf=t:all_seed=1");
    const std::string second =
        ffmpeg_frame(scratch.path, "testsrc2=size=1920x1080,noise=alls=10:allf=t:all_seed=2");
    ASSERT_EQ(first.size(), frame_bytes);
    // Were the noise the same, the second frame would be a plain copy and the near-identical case
    // would go untested.
    ASSERT_NE(first, second);
    write_file(scratch.path + "/first.yuv", first);
    write_file(scratch.path + "/second.yuv", second);
    write_file(scratch.path + "/other.yuv", stand_in_frame(0));
    // The copy comes last, with two frames between it and its source, so looking only at the frame
    // just before would miss it.
    write_file(scratch.path + "/copy.yuv", first);

    // The indexes used below follow this order, counted from 0.
    const program_result result = check_in_process(
        scratch.path, {"--json", "first.yuv", "second.yuv", "other.yuv", "copy.yuv"});
    // The status is 1 on account of the exact copy; the near-identical pair alone gives 0, as the
    // last run shows.
    EXPECT_EQ(result.shell_status, 1) << result.out << result.err;
    const json_frame near = frame_in_json(result.out, 1);
    EXPECT_EQ(near.verdicts, std::vector<std::string>{"near-identical"}) << result.out;
    EXPECT_EQ(frame_in_json(result.out, 2).verdicts, std::vector<std::string>{"test-pattern"});
    EXPECT_EQ(frame_in_json(result.out, 3).verdicts, std::vector<std::string>{"identical"});
    EXPECT_EQ(frame_in_json(result.out, 3).identical_to, "first.yuv");

    std::smatch match;
    // An assertion that stops the test, because match[1] is read further down. The match points
    // into near.line, so near has to outlive it.
    ASSERT_TRUE(std::regex_search(
        near.line, match, std::regex(R"re("near_identical_to": "first.yuv", "psnr": ([0-9.]+))re")))
        << near.line;
    // Raw video has no header, so format and size are given again before each input. The psnr
    // filter logs its result to stderr at level info, hence the -v setting and the search in err
    // below.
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
    // Both figures are in dB; a tenth leaves room for rounding.
    EXPECT_NEAR(std::stod(match[1]), std::stod(expected[1]), 0.1);

    const program_result text = check_in_process(scratch.path, {"first.yuv", "second.yuv"});
    EXPECT_EQ(text.shell_status, 0);
    EXPECT_NE(text.out.find("second.yuv: pass, warning: near-identical; "), std::string::npos)
        << text.out;
    // The number before "dB" is left out, since its value was compared above.
    EXPECT_NE(text.out.find(" dB against first.yuv: both handles may read one sensor"),
              std::string::npos)
        << text.out;
}
