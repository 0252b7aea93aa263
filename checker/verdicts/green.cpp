// green: chroma 0 throughout: the luma plane written alone.
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Takes its answer from the chroma_zero figure of planes_of and keeps nothing in the frame, so the
// meaning is one fixed sentence and the table entry has no JSON, detail or memory function.
bool find_green(frame_facts *facts, checked_frame *frame)
{
    static_cast<void>(frame);
    return planes_of(facts).chroma_zero;
}

void green_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_text(out, "chroma all 0: the library wrote the luma plane alone");
}

} // namespace

extern const verdict_behaviour green_verdict = {find_green,    nullptr, nullptr,
                                                green_meaning, nullptr, nullptr};
