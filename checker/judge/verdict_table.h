// Every verdict in one table: its word, whether it fails a frame or warns,
// its step in the order the judge looks for the verdicts, the verdicts it
// leaves no room for, and its behaviour: its detector and its writers, in
// its own file under verdicts/. The judge runs the table step by step; the
// reports list verdicts in the table's order; the manual page's table is
// held to this one by a test.
#ifndef CHECKER_JUDGE_VERDICT_TABLE_H
#define CHECKER_JUDGE_VERDICT_TABLE_H

#include <array>
#include <cstddef>
#include <cstdio>

#include "../verdicts/verdict_behaviour.h"

// One bit each, in the table's order (which the table checks).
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

// Each verdict's detector and writers, in its own file under verdicts/.
extern const verdict_behaviour wrong_size_verdict;
extern const verdict_behaviour zero_verdict;
extern const verdict_behaviour constant_verdict;
extern const verdict_behaviour green_verdict;
extern const verdict_behaviour sheared_verdict;
extern const verdict_behaviour identical_verdict;
extern const verdict_behaviour dark_verdict;
extern const verdict_behaviour grey_verdict;
extern const verdict_behaviour unfilled_verdict;
extern const verdict_behaviour chroma_offset_verdict;
extern const verdict_behaviour near_identical_verdict;
extern const verdict_behaviour planar_verdict;
extern const verdict_behaviour bright_verdict;
extern const verdict_behaviour torn_verdict;
extern const verdict_behaviour garbage_verdict;
extern const verdict_behaviour doubled_verdict;
extern const verdict_behaviour chroma_sheared_verdict;
extern const verdict_behaviour not_nv12_verdict;
extern const verdict_behaviour copied_verdict;
extern const verdict_behaviour small_frame_verdict;
extern const verdict_behaviour test_pattern_verdict;
extern const verdict_behaviour dead_pixels_verdict;
extern const verdict_behaviour interlaced_verdict;
extern const verdict_behaviour unlike_exposure_verdict;
extern const verdict_behaviour unlike_colour_verdict;
extern const verdict_behaviour flipped_verdict;

struct verdict_row {
    unsigned bit;
    const char *word;
    bool failing;       // else it warns: a camera may have taken the frame, oddly
    int step;           // verdicts of one step are looked for together
    unsigned rules_out; // not looked for once this one is found
    // Looked for in part only: unfilled's luma rows alone, a tear away
    // from a copy's edges.
    unsigned rules_out_in_part;
    const verdict_behaviour *behaviour;
};

// Of the later frame of a pair that shows the earlier's scene.
constexpr unsigned scene_verdicts =
    verdict_unlike_exposure | verdict_unlike_colour | verdict_flipped;
// Of a frame against its pair's picture: what a frame that fails for what
// it shows, or whose pair does, leaves no room for.
constexpr unsigned compared_verdicts = verdict_near_identical | scene_verdicts;
// Of the frame alone, and beside its pair's scene: what a frame with no
// picture in it leaves no room for.
constexpr unsigned picture_verdicts =
    verdict_green | verdict_sheared | verdict_dark | verdict_grey | verdict_unfilled |
    verdict_chroma_offset | verdict_planar | verdict_bright | verdict_torn | verdict_garbage |
    verdict_doubled | verdict_chroma_sheared | verdict_not_nv12 | verdict_small_frame |
    verdict_test_pattern | verdict_dead_pixels | verdict_interlaced | compared_verdicts;
constexpr unsigned chroma_layout_verdicts =
    verdict_chroma_sheared | verdict_chroma_offset | verdict_planar;
constexpr unsigned row_verdicts =
    verdict_torn | verdict_garbage | verdict_doubled | verdict_interlaced;

// The steps: the frame alone up to last_step_alone; then beside the frames
// before it; from first_pair_step, beside its pair's picture, and only
// while the pair's own verdicts leave each open too.
constexpr int last_step_alone = 16;
constexpr int first_pair_step = 19;
constexpr int last_step = 20;

// In the reports' order, which is the bits' order.
constexpr std::array verdict_table = {
    verdict_row{verdict_wrong_size, "wrong-size", true, 1, ~verdict_wrong_size, 0,
                &wrong_size_verdict},
    // A frame of one value is alike any other of it by its nature, not by
    // a shared buffer: no identical.
    verdict_row{verdict_zero, "zero", true, 2,
                picture_verdicts | verdict_constant | verdict_identical, 0, &zero_verdict},
    verdict_row{verdict_constant, "constant", true, 3,
                (picture_verdicts & ~verdict_green) | verdict_identical, 0, &constant_verdict},
    verdict_row{verdict_green, "green", true, 4, chroma_layout_verdicts | compared_verdicts,
                verdict_unfilled, &green_verdict},
    verdict_row{verdict_sheared, "sheared", true, 7,
                chroma_layout_verdicts | row_verdicts | compared_verdicts | verdict_dead_pixels,
                verdict_unfilled, &sheared_verdict},
    verdict_row{verdict_identical, "identical", true, 17, verdict_copied | verdict_near_identical,
                0, &identical_verdict},
    verdict_row{verdict_dark, "dark", false, 15, 0, 0, &dark_verdict},
    // No colour to compare.
    verdict_row{verdict_grey, "grey", false, 15, verdict_unlike_colour, 0, &grey_verdict},
    verdict_row{verdict_unfilled, "unfilled", true, 8, compared_verdicts, 0, &unfilled_verdict},
    verdict_row{verdict_chroma_offset, "chroma-offset", true, 14, compared_verdicts, 0,
                &chroma_offset_verdict},
    verdict_row{verdict_near_identical, "near-identical", false, 19, 0, 0, &near_identical_verdict},
    // Chroma of another layout: no colour to compare.
    verdict_row{verdict_planar, "planar", false, 13, verdict_chroma_offset | verdict_unlike_colour,
                0, &planar_verdict},
    verdict_row{verdict_bright, "bright", false, 15, 0, 0, &bright_verdict},
    verdict_row{verdict_torn, "torn", true, 11, compared_verdicts, 0, &torn_verdict},
    // Rows no camera wrote, or wrote twice: no tear, and halves alike
    // byte for byte are no fields.
    verdict_row{verdict_garbage, "garbage", true, 9,
                verdict_torn | verdict_interlaced | verdict_dead_pixels | compared_verdicts, 0,
                &garbage_verdict},
    verdict_row{verdict_doubled, "doubled", true, 9,
                verdict_torn | verdict_interlaced | verdict_dead_pixels | compared_verdicts, 0,
                &doubled_verdict},
    verdict_row{verdict_chroma_sheared, "chroma-sheared", true, 12,
                verdict_chroma_offset | verdict_planar | compared_verdicts, 0,
                &chroma_sheared_verdict},
    verdict_row{verdict_not_nv12, "not-nv12", true, 6,
                (picture_verdicts & ~verdict_not_nv12 & ~verdict_green & ~verdict_small_frame) |
                    verdict_copied,
                0, &not_nv12_verdict},
    verdict_row{verdict_copied, "copied", true, 18, 0, verdict_torn, &copied_verdict},
    verdict_row{verdict_small_frame, "small-frame", true, 5,
                verdict_not_nv12 | verdict_sheared | chroma_layout_verdicts | row_verdicts |
                    compared_verdicts,
                0, &small_frame_verdict},
    verdict_row{verdict_test_pattern, "test-pattern", false, 16, 0, 0, &test_pattern_verdict},
    verdict_row{verdict_dead_pixels, "dead-pixels", false, 16, 0, 0, &dead_pixels_verdict},
    // The halves of the frame are one picture: not a tear into another,
    // and the chroma lines up with neither field.
    verdict_row{verdict_interlaced, "interlaced", true, 10,
                verdict_torn | verdict_chroma_offset | compared_verdicts, 0, &interlaced_verdict},
    verdict_row{verdict_unlike_exposure, "unlike-exposure", false, 20, 0, 0,
                &unlike_exposure_verdict},
    verdict_row{verdict_unlike_colour, "unlike-colour", false, 20, 0, 0, &unlike_colour_verdict},
    verdict_row{verdict_flipped, "flipped", false, 20, 0, 0, &flipped_verdict},
};

constexpr std::size_t verdict_count = verdict_table.size();

// The bits name the rows: each is 1 << its row's place.
constexpr bool bits_in_table_order()
{
    unsigned bit = 1;
    for (const verdict_row &row : verdict_table) {
        if (row.bit != bit) {
            return false;
        }
        bit <<= 1U;
    }
    return true;
}
static_assert(bits_in_table_order(), "a verdict's bit is 1 << its place in the table");
static_assert(verdict_count <= 32, "a verdict a bit of an unsigned");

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
