// unfilled: bands of either plane never written: the buffer filled late, or
// only part way, the byte it was cleared to left in the luma rows.
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/row_bands.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Tells of the two bands that find_unfilled leaves in the inspection, one of luma rows and one of
// chroma rows, either of which may be missing with a first row below 0. The text, the JSON and the
// detail each test the bands again and leave out a missing one. Where a band touches the top or
// the bottom of the frame decides which cause the text gives.
void print_unfilled(std::FILE *out, const frame_inspection &inspection, frame_geometry geometry)
{
    const row_band luma = inspection.unfilled_luma;
    const row_band chroma = inspection.unfilled_chroma;
    const long last_row = geometry.height - 1;
    if (luma.first >= 0) {
        print_to(out, "rows %ld-%ld never written: ", luma.first, luma.last);
        // The whole plane has to be tested first, as it would also pass the two tests after it.
        // With 1080 rows, 0-1079 is the chroma alone, 600-1079 a filling that stopped, 0-99 one
        // that began late, and 300-399 a band left out.
        if (luma.first == 0 && luma.last == last_row) {
            print_text(out, "the library wrote the chroma plane alone");
        } else if (luma.last == last_row) {
            print_text(out, "the library stopped filling the buffer there");
        } else if (luma.first == 0) {
            print_text(out, "the library began filling the buffer late");
        } else {
            print_text(out, "the library left a band of the buffer unfilled");
        }
        print_to(out, ", its luma left at 0x%02X", inspection.unfilled_luma_fill);
    }
    if (chroma.first >= 0) {
        // Joins the two parts only when luma has written one.
        print_text(out, luma.first >= 0 ? ", and " : "");
        // Measured against the frame's last row, not the chroma plane's: for a height of 1080 a
        // band that runs to the end has a last row of 1079, not 539.
        if (chroma.last == last_row) {
            print_to(out, "no chroma from row %ld on: the chroma plane was written only part way",
                     chroma.first);
        } else {
            print_to(out, "no chroma in rows %ld-%ld: a band of the chroma plane was never written",
                     chroma.first, chroma.last);
        }
    }
}

bool find_unfilled_verdict(frame_facts *facts, checked_frame *frame)
{
    // Ruled out in part, by chroma that is not where the file says or is
    // 0 throughout, only its luma rows are looked at.
    return find_unfilled(facts->frame, facts->geometry, *facts->rows, !facts->ruled_out_in_part,
                         &frame->inspection);
}

void unfilled_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    print_unfilled(out, frame.inspection, geometry);
}

void unfilled_json(std::FILE *out, const checked_frame &frame)
{
    print_text(out, ", \"unfilled\": {");
    // Stays empty until luma has been written, so that a chroma band on its own doesn't open the
    // object with a comma.
    const char *separator = "";
    if (frame.inspection.unfilled_luma.first >= 0) {
        print_json_band(out, "luma", frame.inspection.unfilled_luma, separator);
        // Decimal here, where the text has hexadecimal: a fill of 16 is 16 in the JSON and 0x10 on
        // the line.
        print_to(out, ", \"luma_fill\": %d", frame.inspection.unfilled_luma_fill);
        separator = ", ";
    }
    if (frame.inspection.unfilled_chroma.first >= 0) {
        print_json_band(out, "chroma", frame.inspection.unfilled_chroma, separator);
    }
    print_text(out, "}");
}

int unfilled_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    const frame_inspection &inspection = frame.inspection;
    // Luma goes first when both bands are there, and the chroma band is then not mentioned. The
    // last return takes a chroma band for granted, which holds only for a frame with the verdict.
    if (inspection.unfilled_luma.first >= 0) {
        return std::snprintf(detail, size, " (rows %ld-%ld)", inspection.unfilled_luma.first,
                             inspection.unfilled_luma.last);
    }
    return std::snprintf(detail, size, " (chroma rows %ld-%ld)", inspection.unfilled_chroma.first,
                         inspection.unfilled_chroma.last);
}

} // namespace

extern const verdict_behaviour unfilled_verdict = {
    find_unfilled_verdict, row_steps_memory, nullptr,
    unfilled_meaning,      unfilled_json,    unfilled_detail};
