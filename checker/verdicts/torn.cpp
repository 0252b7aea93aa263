// torn: another picture from a row on: a buffer read while the camera wrote it.
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/row_bands.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Finds the row where the picture changes from the row figures alone, without the frame's bytes,
// and keeps it in the inspection for the three writers.
bool find_torn(frame_facts *facts, checked_frame *frame)
{
    frame->inspection.torn_row = torn_row(facts->geometry, *facts->rows);
    // A negative row means no tear, so torn_row can't be read as a row number unless this returned
    // true.
    return frame->inspection.torn_row >= 0;
}

void torn_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    print_to(out,
             "from row %ld on another picture, or the scene moved: the buffer was read while "
             "the camera was still writing it",
             inspection.torn_row);
}

void torn_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"torn\": %ld", frame.inspection.torn_row);
}

int torn_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    // Follows the verdict's kind, hence the leading space. As with snprintf, the length returned
    // may exceed what fitted: " at row 540" is 11.
    return std::snprintf(detail, size, " at row %ld", frame.inspection.torn_row);
}

} // namespace

extern const verdict_behaviour torn_verdict = {find_torn,    row_steps_memory, nullptr,
                                               torn_meaning, torn_json,        torn_detail};
