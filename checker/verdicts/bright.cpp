// bright: a luma mean above bright_luma_mean: far too much light.
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Needs the luma mean already in the frame's figures, as it measures nothing itself. The
// comparison is strict: a mean equal to the limit is not bright.
bool find_bright(frame_facts *facts, checked_frame *frame)
{
    static_cast<void>(facts);
    return frame->inspection.figures.y_mean > bright_luma_mean;
}

void bright_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    // The limit is printed from the constant that the test uses, so the two cannot drift apart.
    print_to(out, "luma mean above %.0f: the exposure is far too long, or the sensor is saturated",
             bright_luma_mean);
}

} // namespace

extern const verdict_behaviour bright_verdict = {find_bright,    nullptr, nullptr,
                                                 bright_meaning, nullptr, nullptr};
