// The chroma plane: green and grey frames, chroma laid at another offset
// or stride from its luma; real frames, compressed ones too, that get no
// verdict about their chroma.
#include <string>
#include <vector>

#include "row_forms.h"
#include "verdict_tables.h"

// Builds the table of frames whose chroma is wrong, misplaced or merely suspect, each with the
// verdicts and report text expected of the checker. A case carries a name and either a lambda that
// makes its frame from a good one, a photograph or a drawn scene, or the name of a frame file
// taken as it is. The lambdas do their work when a case is run, not when the table is built.
// Faulty frames stand beside frames that look much like them but must not get the same verdict, so
// a change to the offset search is held from both sides.
std::vector<verdict_case> chroma_cases()
{
    // Offsets count picture rows, and one chroma row covers two of them. Padding the luma to 1088
    // rows pushes the chroma 8 rows of 1920 bytes further on, so it lines up 16 rows lower; 1152
    // gives 72 rows and 144. With zeros as padding those 8 chroma rows also read as unfilled,
    // picture rows 0 to 15. Moving the luma down instead gives a negative offset of as many rows
    // as it moved. In the cases at the edge, the first list holds verdicts that must come and the
    // second those that must not.
    return joined({
        faulty_frame_cases({
            {"chroma_zeroed",
             [](const std::string &good) { return with_chroma(good, 0, 0); },
             {"green"},
             "",
             1,
             "FAIL: green; ",
             ""},
            {"chroma_grey",
             [](const std::string &good) {
                 // 128 is the neutral value of 8-bit chroma, so the picture loses its colour but
                 // keeps its luma, while 0 in both channels turns it green. The two differ in
                 // weight as well: grey is a warning with exit status 0, green a failure with
                 // status 1. The casts are there because 128 does not fit a signed char; the byte
                 // stored is 0x80 either way.
                 return with_chroma(good, static_cast<char>(128), static_cast<char>(128));
             },
             {"grey"},
             "",
             0,
             "pass, warning: grey; ",
             ""},
            {"chroma_after_luma_padded_to_1088_with_0",
             [](const std::string &good) { return with_luma_padded_to(good, 1088, 0, 12345); },
             {"unfilled", "chroma-offset"},
             "",
             1,
             "chroma-offset: the chroma lines up 16 rows lower: the library padded the luma plane "
             "to "
             "1088 rows",
             R"("unfilled": {"chroma": [0, 15]}, "chroma_offset": 16)"},
            {"chroma_after_luma_padded_to_1088_with_garbage",
             [](const std::string &good) { return with_luma_padded_to(good, 1088, -1, 12345); },
             {"chroma-offset"},
             "",
             1,
             "the chroma lines up 16 rows lower",
             R"("chroma_offset": 16)"},
            {"chroma_after_luma_padded_to_1152_with_garbage",
             [](const std::string &good) { return with_luma_padded_to(good, 1152, -1, 12345); },
             {"chroma-offset"},
             "",
             1,
             "the library padded the luma plane to 1152 rows",
             R"("chroma_offset": 144)"},
        }),
        frame_at_the_edge_cases({
            // The chroma after a luma plane padded to heights of 8 rows more each.
            {"luma_padded_to_1096",
             made_from::photographs,
             [](const std::string &dir) {
                 // The photograph is fetched inside the lambda, from the directory handed to it,
                 // so building the table touches no file. An empty string coming back means there
                 // is no frame to work on, and the next line has to look for that before it
                 // changes anything.
                 const std::string photo = photo_frame(dir, "Garden.jpg");
                 // An empty photograph is passed on as empty, since padding it would make up a
                 // buffer with no picture in it. Otherwise 1096 rows are 16 more than the
                 // picture's 1080: the chroma starts 16 chroma rows late, which is 32 picture
                 // rows, the offset expected below. Change the height and the expected offset
                 // together, as twice the height less 1080.
                 return photo.empty() ? "" : with_luma_padded_to(photo, 1096, -1, 12345);
             },
             {"chroma-offset"},
             {},
             R"("chroma_offset": 32)"},
            {"luma_padded_to_1112",
             made_from::photographs,
             [](const std::string &dir) {
                 const std::string photo = photo_frame(dir, "Garden.jpg");
                 // Here the padding is 1112 - 1080 = 32 rows, so the expected offset is 64. It is
                 // the same photograph as in the case before, so only the distance to be found
                 // differs between the two.
                 return photo.empty() ? "" : with_luma_padded_to(photo, 1112, -1, 12345);
             },
             {"chroma-offset"},
             {},
             R"("chroma_offset": 64)"},
            {"luma_padded_to_1128",
             made_from::photographs,
             [](const std::string &dir) {
                 const std::string photo = photo_frame(dir, "Garden.jpg");
                 // The furthest of the three: 1128 - 1080 = 48 rows of padding, an offset of 96.
                 // The empty check comes first here too.
                 return photo.empty() ? "" : with_luma_padded_to(photo, 1128, -1, 12345);
             },
             {"chroma-offset"},
             {},
             R"("chroma_offset": 96)"},
            // Signs whose chroma lies a chroma row higher than their luma all over
            // the frame, as the photographs of text of one camera have it, with its
            // darker edge rows: "2 rows higher" before, but no row above the luma is
            // anything but the picture.
            {"signs_whose_chroma_lies_a_row_high",
             made_from::test_program,
             [](const std::string &) { return signs(1); },
             {},
             {"chroma-offset"},
             ""},
            // And a frame scaled up from such a photograph, its chroma 6 rows high.
            {"signs_whose_chroma_lies_6_rows_high",
             made_from::test_program,
             [](const std::string &) { return signs(3); },
             {},
             {"chroma-offset"},
             ""},
            {"signs_luma_6_rows_down",
             made_from::test_program,
             [](const std::string &) { return with_luma_moved_down(signs(0), 6, 0x80); },
             {"chroma-offset"},
             {},
             R"("chroma_offset": -6)"},
            // The same signs with their chroma in place, the luma plane 2 rows into
            // the buffer after rows of 0x80 (a sensor's embedded data), and after
            // 4 rows of 0: the lines of lettering repeat, the offset still tells.
            {"signs_luma_2_rows_down",
             made_from::test_program,
             [](const std::string &) { return with_luma_moved_down(signs(0), 2, 0x80); },
             {"chroma-offset"},
             {},
             R"("chroma_offset": -2)"},
            {"signs_luma_4_rows_down",
             made_from::test_program,
             [](const std::string &) { return with_luma_moved_down(signs(0), 4, 0); },
             {"chroma-offset"},
             {},
             R"("chroma_offset": -4)"},
            // Signs whose own chroma lies a row high, the luma plane 2 rows into
            // the buffer: found 4 rows higher, the rows before the luma 2.
            {"signs_a_row_high_luma_2_rows_down",
             made_from::test_program,
             [](const std::string &) { return with_luma_moved_down(signs(1), 2, 0x80); },
             {"chroma-offset"},
             {},
             R"("chroma_offset": -4)"},
        }),
        made_photograph_fault_cases({
            {"chroma_stride_1936",
             "LadyBird_limited_n55.yuv",
             [](const std::string &photo) { return with_chroma_stride(photo, 1936); },
             {"chroma-sheared"},
             "chroma-sheared: the chroma rows line up at stride 1936: the library wrote the chroma "
             "plane "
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
             "chroma-offset: the chroma lines up 8 rows higher: the luma plane starts 8 rows into "
             "the "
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
             [](const std::string &photo) { return with_luma_padded_to(photo, 1088, 0x80, 11); },
             {"chroma-offset"},
             "the chroma lines up 16 rows lower: the library padded the luma plane to 1088 rows",
             R"("chroma_offset": 16)"},
            {"chroma_after_luma_padded_to_1088_with_0x80_noisy",
             "YellowFlower_limited_n55.yuv",
             [](const std::string &photo) { return with_luma_padded_to(photo, 1088, 0x80, 11); },
             {"chroma-offset"},
             "padded the luma plane to 1088 rows",
             R"("chroma_offset": 16)"},
            {"chroma_after_luma_padded_to_1152_with_garbage",
             "Blinds_limited_n2.yuv",
             [](const std::string &photo) { return with_luma_padded_to(photo, 1152, -1, 11); },
             {"chroma-offset"},
             "padded the luma plane to 1152 rows",
             R"("chroma_offset": 144)"},
        }),
        chroma_real_frame_cases({
            "Storm_limited_n55.yuv",
            "Storm_full_clean.yuv",
            "GreenMeadow_full_n55.yuv",
            "GreenMeadow_limited_n55.yuv",
            "LadyBird_full_n55.yuv",
            "Blinds_full_n55.yuv",
            "made/letterbox_meadow.yuv",
            "made/rotated_garden.yuv",
            "made/rotated_wood.yuv",
            "made/night_storm.yuv",
            "made/stereo_ladybird_left.yuv",
            "Wood_limited_clean.yuv",
        }),
        compressed_frame_cases({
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
             [](const std::string &compressed) {
                 // The lambda gets the frame after compression, so the rows of 0x80 put in here
                 // are exact and have no compression marks of their own. Only the picture on
                 // either side of them is degraded. The offset is still 2 * (1088 - 1080) = 16, as
                 // for an uncompressed frame. The cases above with nullptr in this place use the
                 // compressed frame unchanged and expect no verdict.
                 return with_luma_padded_to(compressed, 1088, 0x80, 11);
             },
             {"chroma-offset"},
             R"("chroma_offset": 16)"},
            {"garden_quality_10_luma_8_rows_down",
             "Garden_full_n55.yuv",
             10,
             [](const std::string &compressed) {
                 // The same count of rows as in the case above, 8, but an offset of -8 and not 16.
                 // There the chroma moved by 8 of its own rows, each worth two picture rows; here
                 // the luma moves by 8 picture rows and the chroma stays where it was, so it lines
                 // up higher and the sign turns.
                 return with_luma_moved_down(compressed, 8, 0x80);
             },
             {"chroma-offset"},
             R"("chroma_offset": -8)"},
        }),
        set_fault_cases({
            {"luma_alone",
             "Dune_limited_clean.yuv",
             [](const std::string &photograph) {
                 // The photograph comes in as a const reference, so the zeros go into a copy and
                 // the caller's frame stays as it was.
                 std::string frame = photograph;
                 // Everything from the end of the luma to the end of the frame is overwritten with
                 // as many zeros, so the length does not change: for 1920x1080 that is 540 rows of
                 // 1920 bytes, 1036800 in all. The photograph must be a whole frame. With fewer
                 // than luma_bytes bytes, replace throws std::out_of_range; cut off somewhere in
                 // the chroma, it would be filled up to full length and the shortage hidden.
                 frame.replace(luma_bytes, frame_bytes - luma_bytes, frame_bytes - luma_bytes,
                               '\0');
                 // The luma is still the photograph's, so the verdict has to come from the chroma
                 // alone. Both channels are 0 in every sample, which is why the means expected
                 // below are exactly 0.000.
                 return frame;
             },
             {"green"},
             "green: chroma all 0",
             R"("u": {"mean": 0.000}, "v": {"mean": 0.000})"},
        }),
    });
}
