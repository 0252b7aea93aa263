// zero: both planes 0 but for a few stray bytes: a buffer never filled.
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

bool find_zero(frame_facts *facts, checked_frame *frame)
{
    const uniform_planes &planes = planes_of(facts);
    // The count is stored only on a match; otherwise the frame keeps the value it already had.
    frame->inspection.stray_bytes =
        planes.zero ? planes.stray_bytes : frame->inspection.stray_bytes;
    return planes.zero;
}

void zero_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    // With 3 stray bytes the line reads "every byte 0 but 3: the library never filled the buffer".
    if (inspection.stray_bytes == 0) {
        print_text(out, "every byte 0");
    } else {
        print_to(out, "every byte 0 but %zu", inspection.stray_bytes);
    }
    print_text(out, ": the library never filled the buffer");
}

} // namespace

// A const at namespace scope is internal by default, so extern is what lets other sources link to
// it.
extern const verdict_behaviour zero_verdict = {find_zero,    nullptr, nullptr,
                                               zero_meaning, nullptr, nullptr};
