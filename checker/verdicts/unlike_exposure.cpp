// unlike-exposure: the pair's scene, darker or brighter by unlike_stops or more.
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Takes the difference in stops from the scene match and keeps it with its sign, below 0 when this
// frame is the darker of the pair. The text turns the sign into a word, while the JSON leaves it
// on the number.
bool find_unlike_exposure(frame_facts *facts, checked_frame *frame)
{
    if (!facts->pictures_compared) {
        return false;
    }
    const scene_match &match = scene_of(facts);
    // Where too little of either is lit, dark or bright says so.
    if (!match.one_scene || !match.lit ||
        (match.stops < unlike_stops && match.stops > -unlike_stops)) {
        // The limits themselves are not dropped: a difference of exactly unlike_stops, either way,
        // is still reported.
        return false;
    }
    frame->scene_of = facts->pair_name;
    frame->stops = match.stops;
    return true;
}

void unlike_exposure_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    // The sign is taken off because the word carries it: -1.5 reads "1.5 stops darker than", and
    // 1.5 "1.5 stops brighter than".
    print_to(out, "%.1f stops %s than ", frame.stops < 0 ? -frame.stops : frame.stops,
             frame.stops < 0 ? "darker" : "brighter");
    print_name(out, frame.scene_of);
    print_text(out, ", of the same scene: look at the two sensors' exposure and gain settings "
                    "(auto exposure on one camera alone, or a gain register left unset)");
}

void unlike_exposure_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"stops\": %.1f", frame.stops);
}

} // namespace

extern const verdict_behaviour unlike_exposure_verdict = {
    find_unlike_exposure, nullptr, nullptr, unlike_exposure_meaning, unlike_exposure_json, nullptr};
