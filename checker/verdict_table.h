// Every verdict in one table: its word, whether it fails a frame or warns,
// its step in the order the verdicts are looked for, and the verdicts it
// leaves no room for. The reports list verdicts in the table's order, and
// the manual page's table is held to this one by a test.
#ifndef CHECKER_VERDICT_TABLE_H
#define CHECKER_VERDICT_TABLE_H

#include <array>
#include <cstddef>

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
};

struct verdict_row {
    unsigned bit;
    const char *word;
    bool failing;       // else it warns: a camera may have taken the frame, oddly
    int step;           // verdicts of one step are looked for together
    unsigned rules_out; // not looked for once this one is found
    // Looked for in part only: unfilled's luma rows alone, a tear away
    // from a copy's edges.
    unsigned rules_out_in_part;
};

constexpr std::size_t verdict_count = 20;

// Of the frame alone: what a frame with no picture in it leaves no room for.
constexpr unsigned picture_verdicts =
    verdict_green | verdict_sheared | verdict_dark | verdict_grey | verdict_unfilled |
    verdict_chroma_offset | verdict_planar | verdict_bright | verdict_torn | verdict_garbage |
    verdict_doubled | verdict_chroma_sheared | verdict_not_nv12 | verdict_small_frame;
constexpr unsigned chroma_layout_verdicts =
    verdict_chroma_sheared | verdict_chroma_offset | verdict_planar;
constexpr unsigned row_verdicts = verdict_torn | verdict_garbage | verdict_doubled;

// In the reports' order, which is the bits' order.
constexpr std::array<verdict_row, verdict_count> verdict_table = {{
    {verdict_wrong_size, "wrong-size", true, 1, ((1U << verdict_count) - 1) & ~verdict_wrong_size,
     0},
    {verdict_zero, "zero", true, 2, picture_verdicts, 0},
    {verdict_constant, "constant", true, 3, picture_verdicts & ~verdict_green, 0},
    {verdict_green, "green", true, 4, chroma_layout_verdicts, verdict_unfilled},
    {verdict_sheared, "sheared", true, 7, chroma_layout_verdicts | row_verdicts, verdict_unfilled},
    {verdict_identical, "identical", true, 15, verdict_copied | verdict_near_identical, 0},
    {verdict_dark, "dark", false, 14, 0, 0},
    {verdict_grey, "grey", false, 14, 0, 0},
    {verdict_unfilled, "unfilled", true, 8, 0, 0},
    {verdict_chroma_offset, "chroma-offset", true, 13, 0, 0},
    {verdict_near_identical, "near-identical", false, 17, 0, 0},
    {verdict_planar, "planar", false, 12, verdict_chroma_offset, 0},
    {verdict_bright, "bright", false, 14, 0, 0},
    {verdict_torn, "torn", true, 10, 0, 0},
    {verdict_garbage, "garbage", true, 9, verdict_torn, 0},
    {verdict_doubled, "doubled", true, 9, verdict_torn, 0},
    {verdict_chroma_sheared, "chroma-sheared", true, 11, verdict_chroma_offset | verdict_planar, 0},
    {verdict_not_nv12, "not-nv12", true, 6,
     (picture_verdicts & ~verdict_not_nv12 & ~verdict_green & ~verdict_small_frame) |
         verdict_copied | verdict_near_identical,
     0},
    {verdict_copied, "copied", true, 16, 0, verdict_torn},
    {verdict_small_frame, "small-frame", true, 5,
     verdict_not_nv12 | verdict_sheared | chroma_layout_verdicts | row_verdicts, 0},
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

// Whether a verdict is still to be looked for beside those found.
bool left_open(unsigned found, unsigned verdict);

#endif
