// The frame's layout: its size, its stride, its planes and what lies
// where in the buffer (wrong-size, sheared, planar, small-frame, not-nv12),
// and real frames of every layout that get none of these.
#include <string>
#include <vector>

#include "row_forms.h"
#include "verdict_tables.h"

// Builds the table of layout cases by joining groups of rows, each group turned into verdict_case
// form by a builder of its own. Many rows carry a small function that makes or spoils a frame,
// beside the verdicts expected and pieces of the report. Some buffers have another length than the
// 3,110,400 bytes of a 1920x1080 NV12 frame and are expected as wrong-size; others have just that
// length, so that their bytes alone must give the layout away. Photographs with noise, blur,
// stripes or faint colour stand against them, to show what must not be taken for a fault.
std::vector<verdict_case> layout_cases()
{
    // A row of the first group holds its name, the change made to a good frame, the verdicts, the
    // stride the report names if it names one, the exit status, and pieces of the text and of the
    // JSON. In this group i420 alone has status 0: planar is a warning, and its text begins with
    // pass.
    return joined({
        faulty_frame_cases({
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
            {"cut_short",
             [](const std::string &good) { return good.substr(0, good.size() - 4096); },
             {"wrong-size"},
             "",
             1,
             "wrong-size: 3106304 bytes, not the 3110400",
             ""},
            {"whole_rows_at_stride_2048",
             [](const std::string &good) {
                 // The padding is added before the rows are moved apart, to make room for all of
                 // them: 3,110,400 * 128 / 1920 is 207,360 bytes more, 3,317,760 in all, which is
                 // 1,620 rows (1,080 of luma and 540 of chroma) of 2,048 bytes. That is the size
                 // the expected text names. The stride_2048 case above passes the good frame
                 // without this room and is expected as sheared instead of wrong-size.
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
                 // Integer division squeezes the luma's 0 to 255 into 16 to 23, eight levels in
                 // all: 0 gives 16, and 255 / 32 = 7 gives 23. The luma is changed while the rows
                 // still lie at the frame's own width, and the stride comes after.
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
            {"yuyv_sized",
             [](const std::string &good) { return good + good.substr(0, luma_bytes / 2); },
             {"wrong-size"},
             "",
             1,
             "it fits rows written with stride 2560, or is the size of a 1920x1080 YUYV, UYVY or "
             "NV16 "
             "frame",
             R"("padded": {"stride": 2560, "rows": 1080}, "formats": ["YUYV", "UYVY", "NV16"])"},
            {"grey_sized",
             [](const std::string &good) { return good.substr(0, luma_bytes); },
             {"wrong-size"},
             "",
             1,
             "2073600 bytes, not the 3110400 of a 1920x1080 NV12 frame: it is the size of a "
             "1920x1080 "
             "GREY frame",
             R"("formats": ["GREY"])"},
            // The stand-in's bars, whose rows repeat, at the start of the buffer.
            {"stand_in_640x480_at_start",
             [](const std::string &) {
                 // A buffer of the full length, so that its size raises no question, and zero
                 // wherever the small picture does not reach. The good frame handed in is not
                 // used.
                 std::string buffer(frame_bytes, '\0');
                 // A 640x480 NV12 frame takes 460,800 bytes, the first 240 of the buffer's 1,620
                 // rows of 1,920. The zeros after it cover the rest of the luma and the whole
                 // chroma plane, and chroma of zero shows as green, hence the verdicts beside
                 // small-frame.
                 fill_test_pattern(buffer.data(), 640, 480, 0);
                 return buffer;
             },
             {"green", "dark", "unfilled", "small-frame"},
             "",
             1,
             "small-frame: the buffer holds a 640x480 NV12 frame at its start",
             R"("holds": [640, 480])"},
            {"a_1280x720_frame",
             [](const std::string &good) {
                 // 1280 * 720 * 3 / 2 is 1,382,400 bytes, cut from the start of the larger frame.
                 // The picture in them is still laid out in rows of 1,920, so the 1280x720 in the
                 // expected report can rest on the length alone.
                 return good.substr(0, std::size_t{1280} * 720 * 3 / 2);
             },
             {"wrong-size"},
             "",
             1,
             "1382400 bytes, not the 3110400 of a 1920x1080 NV12 frame: it is the size of a "
             "1280x720 "
             "NV12 frame",
             R"("nv12_sizes": ["1280x720"])"},
            {"rgba_sized",
             [](const std::string &good) { return good + good + good.substr(0, luma_bytes); },
             {"wrong-size"},
             "",
             1,
             "RGBA, BGRA, ARGB or ABGR frame",
             R"("formats": ["RGBA", "BGRA", "ARGB", "ABGR"])"},
        }),
        frame_at_the_edge_cases({
            // A photograph under a sensor's noise in I420's layout.
            {"noisy_i420",
             made_from::photographs,
             [](const std::string &dir) {
                 // The noise is put on while the photograph is being made, before its chroma is
                 // rearranged, so that it lies on the picture as a sensor's would.
                 const std::string photo = photo_frame(dir, "Garden.jpg", "noise=alls=10:allf=t");
                 // A photograph that could not be made comes back empty and is passed on empty,
                 // instead of being rearranged as if it were a whole frame.
                 return photo.empty() ? "" : as_i420(photo);
             },
             {"planar"},
             {},
             ""},
            // A monochrome frame whose width is no whole number of the chroma's
            // blocks: its last, narrower block is no plane of its own.
            {"monochrome_at_1680x1050",
             made_from::test_program,
             [](const std::string &) { return monochrome_frame(1680, 1050); },
             {"grey"},
             {"planar"},
             "",
             "1680x1050"},
            // A shear that only the last 8 columns of 1640, past the last whole 16 bytes, show.
            {"sheared_in_the_last_columns_alone",
             made_from::test_program,
             [](const std::string &) { return edge_column_at_twice_the_width(); },
             {"sheared"},
             {},
             R"("stride": 3280)",
             "1640x1232"},
            // Stripes two rows high on a screen turned a degree line up at a stride
            // of their own where they are ("sheared … stride 1968" before); the
            // picture around them at the width. The same frame written at a padded
            // stride is sheared (its figure the stripes', 2096, theirs added to it).
            {"screen_of_stripes_turned_a_degree",
             made_from::test_program,
             [](const std::string &) { return screen_of_stripes(1); },
             {},
             {"sheared"},
             ""},
            {"screen_of_stripes_at_stride_2048",
             made_from::test_program,
             [](const std::string &) { return with_stride(screen_of_stripes(1), 2048); },
             {"sheared"},
             {},
             ""},
        }),
        padded_stride_cases({
            {"noisy_1936", "testsrc2=size=1920x1080,noise=alls=10:allf=t", "1920x1080", 1936},
            {"noisy_2560", "testsrc2=size=1920x1080,noise=alls=10:allf=t", "1920x1080", 2560},
            {"noisy_3840", "testsrc2=size=1920x1080,noise=alls=10:allf=t", "1920x1080", 3840},
            {"720x480_at_736", "testsrc2=size=720x480", "720x480", 736},
        }),
        layout_fault_cases({
            {"bayer_rggb",
             "Garden",
             [](const std::string &dir, const std::string &photo) {
                 // A mosaic keeps one sample a pixel, and 1920 * 1620 is 3,110,400, exactly the
                 // length of the NV12 frame. The photograph is therefore asked for at 1,620 rows,
                 // not 1,080: at 1,080 the mosaic would have only 2,073,600 bytes, and its size
                 // would give it away before its pattern could.
                 return as_bayer(photograph_as(dir, photo, "1920x1620", "rgb24", ""), "RGGB");
             },
             {"not-nv12"},
             "FAIL: not-nv12; 3110400 bytes; Y min",
             R"("looks_like": "bayer")"},
            {"bayer_bggr_noisy",
             "Wood",
             [](const std::string &dir, const std::string &photo) {
                 // The noise goes on the R, G and B values before the mosaic takes its samples, so
                 // neighbouring samples differ by noise as well as by colour. The order of the
                 // colours differs from the case above, and the answer must be the same.
                 return as_bayer(photograph_as(dir, photo, "1920x1620", "rgb24", rgb_noise),
                                 "BGGR");
             },
             {"not-nv12"},
             "not-nv12: the bytes look like raw sensor data (a Bayer mosaic",
             R"("looks_like": "bayer")"},
            {"bayer_grbg",
             "Storm",
             [](const std::string &dir, const std::string &photo) {
                 // A third order of the mosaic, with the two greens on the other diagonal from
                 // RGGB and BGGR. The report names no order, only bayer.
                 return as_bayer(photograph_as(dir, photo, "1920x1620", "rgb24", ""), "GRBG");
             },
             {"not-nv12"},
             "the camera's image processor was bypassed",
             R"("looks_like": "bayer")"},
            {"raw12",
             "LadyBird",
             [](const std::string &dir, const std::string &photo) {
                 // Two pixels in three bytes make 1920 * 1080 * 3 / 2 = 3,110,400 bytes, so raw
                 // 12-bit data of the frame's own dimensions has the length of NV12 without any
                 // cutting. The source has 16 bits a colour, since 8 would leave nothing real to
                 // put in the low bits of a 12-bit sample.
                 return as_raw12(photograph_as(dir, photo, "1920x1080", "rgb48le", ""));
             },
             {"not-nv12"},
             "packed 12-bit raw sensor data (2 pixels in 3 bytes)",
             R"("looks_like": "raw12")"},
            {"raw12_noisy",
             "Dune",
             [](const std::string &dir, const std::string &photo) {
                 // The noise is added to the pixels and the packing done afterwards, so the
                 // arrangement of the bytes stays exact however noisy the samples are.
                 return as_raw12(photograph_as(dir, photo, "1920x1080", "rgb48le", rgb_noise));
             },
             {"not-nv12"},
             "packed 12-bit raw",
             R"("looks_like": "raw12")"},
            {"raw10",
             "LadyBird",
             [](const std::string &dir, const std::string &photo) {
                 // Four pixels in five bytes: 1920 * 1296 is 2,488,320 pixels, and 5/4 of that is
                 // 3,110,400 bytes. Another number of rows would miss the length and turn this
                 // into a case of wrong-size.
                 return as_raw10(photograph_as(dir, photo, "1920x1296", "rgb48le", ""));
             },
             {"not-nv12"},
             "packed 10-bit raw sensor data (4 pixels in 5 bytes, MIPI RAW10)",
             R"("looks_like": "raw10")"},
            {"raw10_noisy",
             "Wood",
             [](const std::string &dir, const std::string &photo) {
                 // The same 1,296 rows as the clean case, for the same length. The noise reaches
                 // the low bits of the samples too, which the packing gathers in every fifth byte.
                 return as_raw10(photograph_as(dir, photo, "1920x1296", "rgb48le", rgb_noise));
             },
             {"not-nv12"},
             "packed 10-bit raw",
             R"("looks_like": "raw10")"},
            {"yuyv",
             "TwoWings",
             [](const std::string &dir, const std::string &photo) {
                 // Two bytes a pixel: 1440 * 1080 * 2 is 3,110,400. The width is reduced because a
                 // 1920x1080 picture in this format has 4,147,200 bytes, the size the yuyv_sized
                 // case expects as wrong-size.
                 return photograph_as(dir, photo, "1440x1080", "yuyv422", "");
             },
             {"not-nv12"},
             "packed 4:2:2 (YUYV or UYVY",
             R"("looks_like": "packed-422")"},
            {"uyvy_noisy",
             "Storm",
             [](const std::string &dir, const std::string &photo) {
                 // In UYVY the chroma byte comes before the luma byte, the reverse of YUYV. Both
                 // orders share one answer, packed-422, so this row also holds the checker to
                 // finding the pattern from either side.
                 return photograph_as(dir, photo, "1440x1080", "uyvy422", sensor_noise);
             },
             {"not-nv12"},
             "packed 4:2:2",
             R"("looks_like": "packed-422")"},
            {"rgb24",
             "FreshFlower",
             [](const std::string &dir, const std::string &photo) {
                 // Three bytes a pixel: 1440 * 720 * 3 is 3,110,400.
                 return photograph_as(dir, photo, "1440x720", "rgb24", "");
             },
             {"not-nv12"},
             "RGB or BGR, 3 bytes a pixel",
             R"("looks_like": "rgb24")"},
            {"bgr24_noisy",
             "Aqua",
             [](const std::string &dir, const std::string &photo) {
                 // With R and B exchanged the bytes still repeat every three, and the report does
                 // not tell the two orders apart: the expected JSON says rgb24 for BGR as well.
                 return photograph_as(dir, photo, "1440x720", "bgr24", rgb_noise);
             },
             {"not-nv12"},
             "RGB or BGR",
             R"("looks_like": "rgb24")"},
            {"greyscale_1920x1620",
             "GreenMeadow",
             [](const std::string &dir, const std::string &photo) {
                 // One byte a pixel and 1,620 rows: the first 1,080 rows fall where NV12 has its
                 // luma, and the last 540 where it has its chroma. The bottom third of the picture
                 // is thus read as Cb and Cr.
                 return photograph_as(dir, photo, "1920x1620", "gray", "");
             },
             {"not-nv12"},
             "the chroma plane holds a picture (greyscale data, or a copy of the luma)",
             R"("looks_like": "luma-as-chroma")"},
            // A smooth sky through a grey sensor's noise: the bytes' lags alike, the
            // chroma plane going on from the luma's last rows.
            {"greyscale_1920x1620_noisy",
             "Storm",
             [](const std::string &dir, const std::string &photo) {
                 // The filter begins with a comma, ffmpeg's separator, to follow on from the
                 // filters before it. The fixed seed gives the same noise on every run, which a
                 // case this close to the edge needs to be repeatable.
                 return photograph_as(dir, photo, "1920x1620", "gray",
                                      ",noise=alls=16:allf=t:all_seed=7");
             },
             {"not-nv12"},
             "the chroma plane holds a picture (greyscale data, or a copy of the luma)",
             R"("looks_like": "luma-as-chroma")"},
            {"luma_copied_to_chroma",
             "RainDrops",
             [](const std::string &dir, const std::string &photo) {
                 // The noise is in the luma before it is copied, so the copy carries the same
                 // noise as its source. The frame is true NV12 in its size and its luma; only the
                 // chroma plane is wrong.
                 return with_luma_as_chroma(
                     photograph_as(dir, photo, "1920x1080", "nv12", sensor_noise));
             },
             {"not-nv12"},
             "not-nv12: the bytes look like the chroma plane holds a picture",
             R"("looks_like": "luma-as-chroma")"},
            {"half_size_luma_as_chroma",
             "Garden",
             [](const std::string &dir, const std::string &photo) {
                 // As above, but the chroma plane gets the picture at half size, so its rows do
                 // not simply repeat the luma's bytes. Both forms must end in the same answer,
                 // luma-as-chroma.
                 return with_half_luma_as_chroma(
                     photograph_as(dir, photo, "1920x1080", "nv12", sensor_noise));
             },
             {"not-nv12"},
             "not-nv12: the bytes look like the chroma plane holds a picture",
             R"("looks_like": "luma-as-chroma")"},
            {"nv16",
             "TwoWings",
             [](const std::string &dir, const std::string &photo) {
                 // A whole NV16 frame of 1920x1080 has 4,147,200 bytes, as much chroma as luma,
                 // and its size would give it away. Cut to 3,110,400 it keeps all 1,080 rows of
                 // luma but only 540 of the 1,080 rows of chroma, those of the picture's upper
                 // half. NV12 would have the whole picture's colour in these 540 rows.
                 return as_nv16_cut(photograph_as(dir, photo, "1920x1080", "yuv422p", ""));
             },
             {"not-nv12"},
             "not-nv12: the bytes look like NV16 (4:2:2, a chroma row for every luma row)",
             R"("looks_like": "nv16")"},
            {"nv16_noisy",
             "Garden",
             [](const std::string &dir, const std::string &photo) {
                 // Noise in luma and chroma alike blurs the match between a chroma row and its
                 // luma row, on which the expected wording rests.
                 return as_nv16_cut(
                     photograph_as(dir, photo, "1920x1080", "yuv422p", sensor_noise));
             },
             {"not-nv12"},
             "the chroma rows follow the luma rows one to one",
             R"("looks_like": "nv16")"},
            {"p010",
             "Storm",
             [](const std::string &dir, const std::string &photo) {
                 // P010 takes two bytes a sample, 6,220,800 for the whole frame, so the first half
                 // is kept. At 3,840 bytes a row that is the first 810 of the 1,080 luma rows and
                 // no chroma at all: the answer has to come from the form of the 16-bit samples,
                 // whose low six bits are zero.
                 return photograph_as(dir, photo, "1920x1080", "p010le", "").substr(0, frame_bytes);
             },
             {"not-nv12"},
             "not-nv12: the bytes look like P010 (16-bit samples",
             R"("looks_like": "p010")"},
            {"p010_noisy",
             "Wood",
             [](const std::string &dir, const std::string &photo) {
                 // The noise is added in the filter chain and the samples are written as P010
                 // afterwards, so the low six bits stay zero. A change that put noise on the
                 // finished bytes would destroy that mark.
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
                 // The frame is cut first, so the strays are spread over the bytes that are
                 // judged. These hold 1,555,200 samples: one stray in 1,050 makes about 1,481,
                 // just under the 1,555 that 1 in 1,000 allows.
                 return with_p010_strays(
                     photograph_as(dir, photo, "1920x1080", "p010le", sensor_noise)
                         .substr(0, frame_bytes),
                     1050);
             },
             {"not-nv12"},
             "10-bit YUV",
             R"("looks_like": "p010")"},
            {"p010_with_strays_1_in_950",
             "Wood",
             [](const std::string &dir, const std::string &photo) {
                 // One in 950 makes about 1,637 strays among the same 1,555,200 samples, over the
                 // 1,555 allowed. The verdict is not-nv12 still; what changes is the reason, and
                 // so the JSON piece, not the short text, tells this case from the one before.
                 return with_p010_strays(
                     photograph_as(dir, photo, "1920x1080", "p010le", sensor_noise)
                         .substr(0, frame_bytes),
                     950);
             },
             {"not-nv12"},
             "not-nv12: the bytes look like",
             R"("looks_like": "bayer")"},
            {"small_1280x720_then_zero",
             "Garden",
             [](const std::string &dir, const std::string &photo) {
                 // The small frame takes 1,382,400 bytes, which is 720 of the buffer's rows of
                 // 1,920, so every byte of the large frame's chroma plane lies past its end. Read
                 // at 1,920, each two rows hold three of the small frame's rows of 1,280, and the
                 // expected text therefore names that distance as well as the size.
                 return at_buffer_start(photograph_as(dir, photo, "1280x720", "nv12", sensor_noise),
                                        "");
             },
             {"green", "unfilled", "small-frame"},
             "small-frame: the buffer holds a 1280x720 NV12 frame at its start, its rows 1280 "
             "bytes apart",
             R"("holds": [1280, 720])"},
            {"small_1280x720_then_stale",
             "YellowFlower",
             [](const std::string &dir, const std::string &photo) {
                 // The rest of the buffer holds a full-size frame of the same photograph, as if
                 // left from an earlier capture. With real luma and chroma after the small frame,
                 // neither green nor unfilled is expected, and the semicolon right after
                 // small-frame in the text shows that no other verdict may follow it.
                 return at_buffer_start(photograph_as(dir, photo, "1280x720", "nv12", ""),
                                        photograph_as(dir, photo, "1920x1080", "nv12", ""));
             },
             {"small-frame"},
             "FAIL: small-frame; ",
             R"("holds": [1280, 720])"},
            {"small_640x480_then_zero",
             "LadyBird",
             [](const std::string &dir, const std::string &photo) {
                 // 460,800 bytes, or 240 rows of 1,920: less than a sixth of the buffer is
                 // picture, and the small frame still has to be found by its own size.
                 return at_buffer_start(photograph_as(dir, photo, "640x480", "nv12", sensor_noise),
                                        "");
             },
             {"green", "unfilled", "small-frame"},
             "a 640x480 NV12 frame",
             R"("holds": [640, 480])"},
            {"small_800x600_then_stale",
             "Dune",
             [](const std::string &dir, const std::string &photo) {
                 // 720,000 bytes, which fill 375 rows of 1,920. Both the small frame and the one
                 // it lies over carry noise, so a change from clean to noisy cannot mark where the
                 // small one ends.
                 return at_buffer_start(
                     photograph_as(dir, photo, "800x600", "nv12", sensor_noise),
                     photograph_as(dir, photo, "1920x1080", "nv12", sensor_noise));
             },
             {"small-frame"},
             "a 800x600 NV12 frame",
             R"("holds": [800, 600])"},
            {"small_1280x960_then_stale",
             "Blinds",
             [](const std::string &dir, const std::string &photo) {
                 // A 4:3 frame of 1,843,200 bytes, or 960 rows of 1,920. The last 120 rows of luma
                 // and the whole chroma plane are those of the full-size frame.
                 return at_buffer_start(photograph_as(dir, photo, "1280x960", "nv12", ""),
                                        photograph_as(dir, photo, "1920x1080", "nv12", ""));
             },
             {"small-frame"},
             "a 1280x960 NV12 frame",
             R"("holds": [1280, 960])"},
            {"small_1600x900_then_zero",
             "TwoWings",
             [](const std::string &dir, const std::string &photo) {
                 // 2,160,000 bytes make 1,125 rows of 1,920, so the small frame runs 45 rows into
                 // the 540 of the chroma plane. Unlike the smaller frames followed by zeros, this
                 // one is not expected to be green, only unfilled and small-frame.
                 return at_buffer_start(photograph_as(dir, photo, "1600x900", "nv12", full_range),
                                        "");
             },
             {"unfilled", "small-frame"},
             "a 1600x900 NV12 frame",
             R"("holds": [1600, 900])"},
            {"small_1600x1200_then_stale",
             "Aqua",
             [](const std::string &dir, const std::string &photo) {
                 // Small in width only: it has 1,200 rows against the 1,080 of the full frame. Its
                 // 2,880,000 bytes still fit, filling 1,500 of the buffer's 1,620 rows and leaving
                 // just 230,400 bytes of the other frame at the end. A search limited to frames of
                 // fewer rows would miss it.
                 return at_buffer_start(
                     photograph_as(dir, photo, "1600x1200", "nv12", sensor_noise),
                     photograph_as(dir, photo, "1920x1080", "nv12", sensor_noise));
             },
             {"small-frame"},
             "a 1600x1200 NV12 frame",
             R"("holds": [1600, 1200])"},
        }),
        layout_photo_cases({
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
            {"monochrome_noisy", "Garden",
             ",format=gray,format=nv12,noise=c0s=10:allf=t:all_seed=7"},
            {"monochrome", "Storm", ",format=gray,format=nv12"},
            // A camera tilting while it exposes: a box blur down 25 and 41 rows of
            // R, G and B, smooth down the frame; its chroma's row pairs line up
            // with the luma's wherever they lie, NV12's two block rows as well.
            {"storm_vertical_blur_25", "Storm", ",format=gbrp," + column_box_blur(25)},
            {"storm_vertical_blur_41", "Storm", ",format=gbrp," + column_box_blur(41)},
        }),
        layout_edge_cases({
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
            // A screen of 1- and 2-pixel grey stripes over the middle quarter,
            // turned: their period holds there alone, not across the frame.
            {"screen_of_1_pixel_stripes_turned_1_degree",
             "nature/Aqua",
             [](const std::string &frame) { return with_screen_of_stripes(frame, 1, 1); },
             2,
             1,
             {},
             ""},
            {"screen_of_2_pixel_stripes_turned_half_a_degree",
             "nature/Wood",
             [](const std::string &frame) { return with_screen_of_stripes(frame, 2, 0.5); },
             2,
             1,
             {},
             ""},
            {"half_size_luma_as_chroma_noise_1",
             "nature/Dune",
             [](const std::string &frame) { return with_half_luma_as_chroma(frame); },
             1,
             1,
             {"not-nv12"},
             R"("looks_like": "luma-as-chroma")"},
        }),
        set_fault_cases({
            {"wood_at_stride_2048",
             "Wood_full_n2.yuv",
             [](const std::string &photograph) { return with_stride(photograph, 2048); },
             {"sheared"},
             "sheared: the rows line up at stride 2048",
             R"("stride": 2048)",
             true},
        }),
    });
}
