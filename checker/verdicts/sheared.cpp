// sheared: luma rows that line up at another stride than the frame's width.
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Takes the stride from luma_shear_of and keeps it in the inspection, where 0 means that no other
// stride was found. The three writers print that stride, the meaning beside the frame's own width,
// and are of use only after a nonzero one.
bool find_sheared(frame_facts *facts, checked_frame *frame)
{
    frame->inspection.stride = luma_shear_of(facts);
    return frame->inspection.stride != 0;
}

void sheared_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const frame_inspection &inspection = frame.inspection;
    print_to(out, "the rows line up at stride %ld: the library wrote them %ld bytes apart, not %ld",
             inspection.stride, inspection.stride, geometry.width);
}

void sheared_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"stride\": %ld", frame.inspection.stride);
}

int sheared_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    // The result is the full length, cut short or not: " (stride 2048)" gives 14 even when size is
    // 10 and only 9 characters fit.
    return std::snprintf(detail, size, " (stride %ld)", frame.inspection.stride);
}

} // namespace

extern const verdict_behaviour sheared_verdict = {
    find_sheared, luma_shear_memory, nullptr, sheared_meaning, sheared_json, sheared_detail};
