// constant: both planes one colour but for a few stray bytes: a stuck sensor or ISP.
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

bool find_constant(frame_facts *facts, checked_frame *frame)
{
    const uniform_planes &planes = planes_of(facts);
    // The count is replaced only when the planes are constant; otherwise the value already in the
    // inspection stays, since this verdict has no claim on it.
    frame->inspection.stray_bytes =
        planes.constant ? planes.stray_bytes : frame->inspection.stray_bytes;
    return planes.constant;
}

void constant_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    print_text(out, "one colour throughout");
    // With 12 stray bytes the line reads "one colour throughout but 12 bytes: ..."; with none the
    // exception is left out.
    if (inspection.stray_bytes != 0) {
        print_to(out, " but %zu bytes", inspection.stray_bytes);
    }
    print_text(out, ": the sensor or ISP is stuck in a solid pattern");
}

} // namespace

extern const verdict_behaviour constant_verdict = {find_constant,    nullptr, nullptr,
                                                   constant_meaning, nullptr, nullptr};
