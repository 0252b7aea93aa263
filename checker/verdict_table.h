// Every verdict in one table: its word, whether it fails a frame or warns,
// its step in the order the verdicts are looked for, the verdicts it leaves
// no room for, and how the reports write it (verdict_table.cpp). The
// reports list verdicts in the table's order, and the manual page's table
// is held to this one by a test.
#ifndef CHECKER_VERDICT_TABLE_H
#define CHECKER_VERDICT_TABLE_H

#include <array>
#include <cstddef>
#include <cstdio>

// One bit each, in the table's order.
enum verdict : unsigned {
    verdict_wrong_size = 1U << 0,
    verdict_zero = 1U << 1,
    verdict_constant = 1U << 2,
    verdict_green = 1U << 3,
    verdict_sheared = 1U << 4,
    verdict_identical = 1U << 5,
    verdict_dark = 1U << 6,
    verdict_grey = 1U << 7,
    verdict_unfilled = 1U << 8,
    verdict_chroma_offset = 1U << 9,
    verdict_near_identical = 1U << 10,
    verdict_planar = 1U << 11,
    verdict_bright = 1U << 12,
    verdict_torn = 1U << 13,
    verdict_garbage = 1U << 14,
    verdict_doubled = 1U << 15,
    verdict_chroma_sheared = 1U << 16,
    verdict_not_nv12 = 1U << 17,
    verdict_copied = 1U << 18,
    verdict_small_frame = 1U << 19,
    verdict_test_pattern = 1U << 20,
    verdict_dead_pixels = 1U << 21,
    verdict_interlaced = 1U << 22,
    verdict_unlike_exposure = 1U << 23,
    verdict_unlike_colour = 1U << 24,
    verdict_flipped = 1U << 25,
};

struct checked_frame;
struct frame_geometry;

// How a verdict is written: its meaning on a frame's line; its fields in
// the frame's JSON, after the verdicts; and what a soak's failure of it
// adds to its kind (" (stride 2048)"), as snprintf returns. Null for none.
using meaning_writer = void (*)(std::FILE *out, const checked_frame &frame,
                                frame_geometry geometry);
using json_writer = void (*)(std::FILE *out, const checked_frame &frame);
using detail_writer = int (*)(char *detail, std::size_t size, const checked_frame &frame);

void wrong_size_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void wrong_size_json(std::FILE *out, const checked_frame &frame);
int wrong_size_detail(char *detail, std::size_t size, const checked_frame &frame);
void zero_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void constant_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void green_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void sheared_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void sheared_json(std::FILE *out, const checked_frame &frame);
int sheared_detail(char *detail, std::size_t size, const checked_frame &frame);
void identical_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void identical_json(std::FILE *out, const checked_frame &frame);
void dark_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void grey_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void unfilled_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void unfilled_json(std::FILE *out, const checked_frame &frame);
int unfilled_detail(char *detail, std::size_t size, const checked_frame &frame);
void chroma_offset_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void chroma_offset_json(std::FILE *out, const checked_frame &frame);
int chroma_offset_detail(char *detail, std::size_t size, const checked_frame &frame);
void near_identical_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void near_identical_json(std::FILE *out, const checked_frame &frame);
void planar_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void bright_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void torn_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void torn_json(std::FILE *out, const checked_frame &frame);
int torn_detail(char *detail, std::size_t size, const checked_frame &frame);
void garbage_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void garbage_json(std::FILE *out, const checked_frame &frame);
void doubled_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void doubled_json(std::FILE *out, const checked_frame &frame);
void chroma_sheared_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void chroma_sheared_json(std::FILE *out, const checked_frame &frame);
void not_nv12_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void not_nv12_json(std::FILE *out, const checked_frame &frame);
void copied_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void copied_json(std::FILE *out, const checked_frame &frame);
int copied_detail(char *detail, std::size_t size, const checked_frame &frame);
void small_frame_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void small_frame_json(std::FILE *out, const checked_frame &frame);
void test_pattern_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void dead_pixels_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void dead_pixels_json(std::FILE *out, const checked_frame &frame);
void interlaced_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void unlike_exposure_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void unlike_exposure_json(std::FILE *out, const checked_frame &frame);
void unlike_colour_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void unlike_colour_json(std::FILE *out, const checked_frame &frame);
void flipped_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
void flipped_json(std::FILE *out, const checked_frame &frame);

struct verdict_row {
    unsigned bit;
    const char *word;
    bool failing;       // else it warns: a camera may have taken the frame, oddly
    int step;           // verdicts of one step are looked for together
    unsigned rules_out; // not looked for once this one is found
    // Looked for in part only: unfilled's luma rows alone, a tear away
    // from a copy's edges.
    unsigned rules_out_in_part;
    meaning_writer meaning;
    json_writer json;
    detail_writer detail;
};

constexpr std::size_t verdict_count = 26;

// Of the later frame of a pair that shows the earlier's scene.
constexpr unsigned scene_verdicts =
    verdict_unlike_exposure | verdict_unlike_colour | verdict_flipped;
// Of the frame alone, and beside its pair's scene: what a frame with no
// picture in it leaves no room for.
constexpr unsigned picture_verdicts =
    verdict_green | verdict_sheared | verdict_dark | verdict_grey | verdict_unfilled |
    verdict_chroma_offset | verdict_planar | verdict_bright | verdict_torn | verdict_garbage |
    verdict_doubled | verdict_chroma_sheared | verdict_not_nv12 | verdict_small_frame |
    verdict_test_pattern | verdict_dead_pixels | verdict_interlaced | scene_verdicts;
constexpr unsigned chroma_layout_verdicts =
    verdict_chroma_sheared | verdict_chroma_offset | verdict_planar;
constexpr unsigned row_verdicts =
    verdict_torn | verdict_garbage | verdict_doubled | verdict_interlaced;

// In the reports' order, which is the bits' order.
constexpr std::array<verdict_row, verdict_count> verdict_table = {{
    {verdict_wrong_size, "wrong-size", true, 1, ~verdict_wrong_size, 0, wrong_size_meaning,
     wrong_size_json, wrong_size_detail},
    {verdict_zero, "zero", true, 2, picture_verdicts | verdict_constant, 0, zero_meaning, nullptr,
     nullptr},
    {verdict_constant, "constant", true, 3, picture_verdicts & ~verdict_green, 0, constant_meaning,
     nullptr, nullptr},
    {verdict_green, "green", true, 4, chroma_layout_verdicts, verdict_unfilled, green_meaning,
     nullptr, nullptr},
    {verdict_sheared, "sheared", true, 7,
     chroma_layout_verdicts | row_verdicts | scene_verdicts | verdict_dead_pixels, verdict_unfilled,
     sheared_meaning, sheared_json, sheared_detail},
    {verdict_identical, "identical", true, 17, verdict_copied | verdict_near_identical, 0,
     identical_meaning, identical_json, nullptr},
    {verdict_dark, "dark", false, 15, 0, 0, dark_meaning, nullptr, nullptr},
    {verdict_grey, "grey", false, 15, 0, 0, grey_meaning, nullptr, nullptr},
    {verdict_unfilled, "unfilled", true, 8, 0, 0, unfilled_meaning, unfilled_json, unfilled_detail},
    {verdict_chroma_offset, "chroma-offset", true, 14, 0, 0, chroma_offset_meaning,
     chroma_offset_json, chroma_offset_detail},
    {verdict_near_identical, "near-identical", false, 19, 0, 0, near_identical_meaning,
     near_identical_json, nullptr},
    {verdict_planar, "planar", false, 13, verdict_chroma_offset, 0, planar_meaning, nullptr,
     nullptr},
    {verdict_bright, "bright", false, 15, 0, 0, bright_meaning, nullptr, nullptr},
    {verdict_torn, "torn", true, 11, 0, 0, torn_meaning, torn_json, torn_detail},
    // Rows no camera wrote, or wrote twice: no tear, and halves alike
    // byte for byte are no fields.
    {verdict_garbage, "garbage", true, 9, verdict_torn | verdict_interlaced | verdict_dead_pixels,
     0, garbage_meaning, garbage_json, nullptr},
    {verdict_doubled, "doubled", true, 9, verdict_torn | verdict_interlaced | verdict_dead_pixels,
     0, doubled_meaning, doubled_json, nullptr},
    {verdict_chroma_sheared, "chroma-sheared", true, 12, verdict_chroma_offset | verdict_planar, 0,
     chroma_sheared_meaning, chroma_sheared_json, nullptr},
    {verdict_not_nv12, "not-nv12", true, 6,
     (picture_verdicts & ~verdict_not_nv12 & ~verdict_green & ~verdict_small_frame) |
         verdict_copied | verdict_near_identical,
     0, not_nv12_meaning, not_nv12_json, nullptr},
    {verdict_copied, "copied", true, 18, 0, verdict_torn, copied_meaning, copied_json,
     copied_detail},
    {verdict_small_frame, "small-frame", true, 5,
     verdict_not_nv12 | verdict_sheared | chroma_layout_verdicts | row_verdicts | scene_verdicts, 0,
     small_frame_meaning, small_frame_json, nullptr},
    {verdict_test_pattern, "test-pattern", false, 16, 0, 0, test_pattern_meaning, nullptr, nullptr},
    {verdict_dead_pixels, "dead-pixels", false, 16, 0, 0, dead_pixels_meaning, dead_pixels_json,
     nullptr},
    // The halves of the frame are one picture: not a tear into another,
    // and the chroma lines up with neither field.
    {verdict_interlaced, "interlaced", true, 10, verdict_torn | verdict_chroma_offset, 0,
     interlaced_meaning, nullptr, nullptr},
    {verdict_unlike_exposure, "unlike-exposure", false, 20, 0, 0, unlike_exposure_meaning,
     unlike_exposure_json, nullptr},
    {verdict_unlike_colour, "unlike-colour", false, 20, 0, 0, unlike_colour_meaning,
     unlike_colour_json, nullptr},
    {verdict_flipped, "flipped", false, 20, 0, 0, flipped_meaning, flipped_json, nullptr},
}};

constexpr unsigned verdicts_where(bool failing)
{
    unsigned verdicts = 0;
    for (const verdict_row &row : verdict_table) {
        verdicts |= row.failing == failing ? row.bit : 0U;
    }
    return verdicts;
}

// The failing ones say that no camera took the frame as it stands; the
// warnings say that one may have, oddly.
constexpr unsigned failing_verdicts = verdicts_where(true);
constexpr unsigned all_verdicts = failing_verdicts | verdicts_where(false);

// The word for a single verdict bit, as the reports print it.
const char *verdict_word(unsigned verdict);

// The table's row of a single verdict bit, or null.
const verdict_row *verdict_of(unsigned verdict);

// Whether a verdict is still to be looked for beside those found.
bool left_open(unsigned found, unsigned verdict);

#endif
