// doubled: rows written twice, each pair alike byte for byte.
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/row_bands.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Keeps the band that doubled_rows draws from the frame's bytes and row figures in the inspection,
// and reports the verdict when its first row is 0 or more, a negative one standing for no band.
// The meaning and the JSON read that same band back, so they have row numbers to print only after
// find_doubled has returned true. The search takes working memory, sized by row_steps_memory.
bool find_doubled(frame_facts *facts, checked_frame *frame)
{
    frame->inspection.doubled = doubled_rows(facts->frame, facts->geometry, *facts->rows);
    return frame->inspection.doubled.first >= 0;
}

void doubled_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    print_to(out,
             "rows %ld-%ld each written twice, the second the first byte for byte: the camera "
             "gave half the rows",
             inspection.doubled.first, inspection.doubled.last);
}

void doubled_json(std::FILE *out, const checked_frame &frame)
{
    print_json_band(out, "doubled", frame.inspection.doubled, ", ");
}

} // namespace

extern const verdict_behaviour doubled_verdict = {find_doubled,    row_steps_memory, nullptr,
                                                  doubled_meaning, doubled_json,     nullptr};
