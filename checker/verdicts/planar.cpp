// planar: chroma of two planes one after the other, as I420 or YV12 lay them out.
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/chroma.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

bool find_planar(frame_facts *facts, checked_frame *frame)
{
    static_cast<void>(frame);
    return planar_chroma(facts->geometry, *facts->rows);
}

void planar_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_text(out, "the chroma holds two planes one after the other, as I420 or YV12 lay "
                    "them out, not NV12's pairs: the U and V figures are not what they seem");
}

} // namespace

extern const verdict_behaviour planar_verdict = {find_planar,    nullptr, nullptr,
                                                 planar_meaning, nullptr, nullptr};
