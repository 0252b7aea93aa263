// interlaced: rows written as two fields, one after the other.
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Passes on the answer of rows_are_fields_of, which not-nv12 also asks before it calls a frame
// nv16. No finding is stored, so the meaning is fixed text and the table has no JSON or detail.
bool find_interlaced(frame_facts *facts, checked_frame *frame)
{
    static_cast<void>(frame);
    return rows_are_fields_of(facts);
}

void interlaced_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_text(out, "the rows are two fields, one after the other");
}

} // namespace

extern const verdict_behaviour interlaced_verdict = {find_interlaced,    nullptr, nullptr,
                                                     interlaced_meaning, nullptr, nullptr};
