// flipped: the pair's scene upside down, mirrored or both.
#include <cstdio>
#include <cstring>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Judges a frame against the other of its pair: the verdict stands when both show one scene and
// the match's orientation is not upright. The finding is two pointers, the pair's name in scene_of
// and a fixed word in flipped, and the meaning and JSON work from these without looking at the
// match again.
bool find_flipped(frame_facts *facts, checked_frame *frame)
{
    if (!facts->pictures_compared) {
        return false;
    }
    const scene_match &match = scene_of(facts);
    if (!match.one_scene || match.orientation == orientation_upright) {
        return false;
    }
    frame->scene_of = facts->pair_name;
    // Upright has already returned above, so what is neither vertical nor horizontal here is
    // turned both ways. The words are string literals and outlive the frame.
    frame->flipped = match.orientation == orientation_vertical     ? "vertical"
                     : match.orientation == orientation_horizontal ? "horizontal"
                                                                   : "both";
    return true;
}

void flipped_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const char *flipped = frame.flipped;
    // Compared by text, since flipped is a plain string; what is neither "both" nor "vertical"
    // reads as mirrored.
    print_text(out, std::strcmp(flipped, "both") == 0
                        ? "turned half round (upside down and mirrored) against "
                    : std::strcmp(flipped, "vertical") == 0 ? "upside down against "
                                                            : "mirrored against ");
    print_name(out, frame.scene_of);
    print_text(out, ", of the same scene: look at the camera's mounting, or the sensor's "
                    "flip and mirror register");
}

void flipped_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"flipped\": \"%s\"", frame.flipped);
}

} // namespace

extern const verdict_behaviour flipped_verdict = {find_flipped,    nullptr,      nullptr,
                                                  flipped_meaning, flipped_json, nullptr};
