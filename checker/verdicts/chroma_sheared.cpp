// chroma-sheared: chroma rows written with a stride of their own.
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// A stride of 0 stands for no shear. The result is stored either way, and the writers below read
// it from the inspection.
bool find_chroma_sheared(frame_facts *facts, checked_frame *frame)
{
    frame->inspection.chroma_stride = chroma_shear_of(facts);
    return frame->inspection.chroma_stride != 0;
}

// NV12 chroma rows hold as many bytes as luma rows, so the width is the expected stride: a 1920
// wide frame with stride 2048 reads "2048 bytes apart, not 1920".
void chroma_sheared_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const frame_inspection &inspection = frame.inspection;
    print_to(out,
             "the chroma rows line up at stride %ld: the library wrote the chroma plane with "
             "rows %ld bytes apart, not %ld, though the luma rows are right",
             inspection.chroma_stride, inspection.chroma_stride, geometry.width);
}

void chroma_sheared_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"chroma_stride\": %ld", frame.inspection.chroma_stride);
}

} // namespace

extern const verdict_behaviour chroma_sheared_verdict = {
    find_chroma_sheared,    chroma_shear_memory, nullptr,
    chroma_sheared_meaning, chroma_sheared_json, nullptr};
