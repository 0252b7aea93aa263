// grey: every chroma pair 128, 128: a monochrome sensor or a grey fill.
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Walks the chroma rows and gives up at the first that is not neutral throughout; nothing is kept
// in the frame, as the meaning needs only the constant.
bool find_grey(frame_facts *facts, checked_frame *frame)
{
    static_cast<void>(frame);
    const frame_geometry geometry = facts->geometry;
    // Chroma follows the luma plane, at half its rows and the same bytes per row: for 1920x1080 it
    // starts at byte 2073600 and has 540 rows.
    const unsigned char *chroma = facts->frame + geometry.width * geometry.height;
    for (long row = 0; row < geometry.height / 2; ++row) {
        // The first pair can speak for its whole row only because chroma_uniform is tested with
        // it.
        if (facts->rows->chroma_uniform[row] == 0 ||
            chroma[row * geometry.width] != neutral_chroma ||
            chroma[row * geometry.width + 1] != neutral_chroma) {
            return false;
        }
    }
    return true;
}

void grey_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_to(out, "chroma all %d: a monochrome sensor, or a grey fill", neutral_chroma);
}

} // namespace

extern const verdict_behaviour grey_verdict = {find_grey,    nullptr, nullptr,
                                               grey_meaning, nullptr, nullptr};
