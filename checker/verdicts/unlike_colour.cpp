// unlike-colour: the pair's scene, of another colour or with U and V swapped.
#include <cmath>
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Compares the pair's colour where both show one scene with enough of it lit, and tells two cases
// apart: U and V swapped, or a cast. The swapped flag it stores steers both the meaning and the
// JSON, which print either the swap or the cast, never both.
bool find_unlike_colour(frame_facts *facts, checked_frame *frame)
{
    if (!facts->pictures_compared) {
        return false;
    }
    const scene_match &match = scene_of(facts);
    if (!match.one_scene || !match.lit) {
        return false;
    }
    // Swapping must at least halve the error, and the error must be large to begin with: against a
    // colour_error of 12 a swapped_error of 6 will do, 7 won't.
    frame->swapped =
        match.colour_error >= swapped_levels && match.swapped_error * 2 <= match.colour_error;
    // The cast is measured as a distance over both axes, so 3 in U and -4 in V count as 5. A swap
    // skips this limit.
    if (!frame->swapped && std::hypot(match.cast_u, match.cast_v) < cast_levels) {
        return false;
    }
    frame->scene_of = facts->pair_name;
    // Filled in for a swap too, though the writers return before they use it.
    frame->cast = cast_name(match.cast_u, match.cast_v);
    frame->cast_cb = match.cast_u;
    frame->cast_cr = match.cast_v;
    return true;
}

void unlike_colour_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    if (frame.swapped) {
        print_text(out, "U and V the other way round from ");
        print_name(out, frame.scene_of);
        print_text(out, ", of the same scene: this camera's chroma order (NV21 given for NV12) in "
                        "the library's or the ISP's output format");
        return;
    }
    // The plus flag keeps the direction visible: 3 prints as +3.0.
    print_to(out, "a %s cast (Cb %+.1f, Cr %+.1f levels) against ", frame.cast, frame.cast_cb,
             frame.cast_cr);
    print_name(out, frame.scene_of);
    print_text(out, ", of the same scene: look at this camera's white balance (its ISP's "
                    "colour gains, or a tuning file for another sensor)");
}

void unlike_colour_json(std::FILE *out, const checked_frame &frame)
{
    if (frame.swapped) {
        print_text(out, ", \"swapped\": true");
        return;
    }
    print_to(out, ", \"cast\": \"%s\", \"cast_cb\": %.1f, \"cast_cr\": %.1f", frame.cast,
             frame.cast_cb, frame.cast_cr);
}

} // namespace

extern const verdict_behaviour unlike_colour_verdict = {
    find_unlike_colour, nullptr, nullptr, unlike_colour_meaning, unlike_colour_json, nullptr};
