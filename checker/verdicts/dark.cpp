// dark: a luma mean below dark_luma_mean: a covered lens or too little light.
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

bool find_dark(frame_facts *facts, checked_frame *frame)
{
    static_cast<void>(facts);
    return frame->inspection.figures.y_mean < dark_luma_mean;
}

void dark_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_to(out, "luma mean below %.0f: a covered lens or too little light", dark_luma_mean);
}

} // namespace

extern const verdict_behaviour dark_verdict = {find_dark,    nullptr, nullptr,
                                               dark_meaning, nullptr, nullptr};
