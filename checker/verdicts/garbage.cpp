// garbage: rows of random bytes that no camera wrote.
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/row_bands.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Asks garbage_rows for a band of rows and leaves the answer in the inspection, found or not. A
// first row of 0 is a hit, as the band may begin at the top of the picture; only a negative one
// means none. The writers print the band without testing it, so they rely on find_garbage having
// returned true for this frame.
bool find_garbage(frame_facts *facts, checked_frame *frame)
{
    frame->inspection.garbage = garbage_rows(facts->frame, facts->geometry, *facts->rows);
    return frame->inspection.garbage.first >= 0;
}

void garbage_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    print_to(out,
             "rows %ld-%ld hold bytes no camera writes (random, or a piece of the buffer "
             "repeated): the library handed over memory it never filled with a frame",
             inspection.garbage.first, inspection.garbage.last);
}

void garbage_json(std::FILE *out, const checked_frame &frame)
{
    print_json_band(out, "garbage", frame.inspection.garbage, ", ");
}

} // namespace

extern const verdict_behaviour garbage_verdict = {find_garbage,    row_steps_memory, nullptr,
                                                  garbage_meaning, garbage_json,     nullptr};
