// small-frame: a smaller NV12 frame at the buffer's start.
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/layouts.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Hands holds_smaller_frame the place in the inspection where the size it finds is to go, and
// returns its answer unchanged. The meaning sets that size beside the one asked for, while the
// JSON gives the held size alone.
bool find_small_frame(frame_facts *facts, checked_frame *frame)
{
    return holds_smaller_frame(facts->frame, facts->geometry, &frame->inspection.held);
}

void small_frame_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const frame_inspection &inspection = frame.inspection;
    // The held width is printed twice, as the picture's width and as the distance between rows,
    // because the smaller frame's rows are packed at its own width.
    print_to(out,
             "the buffer holds a %ldx%ld NV12 frame at its start, its rows %ld bytes apart: "
             "the camera delivered a smaller frame than the %ldx%ld asked for",
             inspection.held.width, inspection.held.height, inspection.held.width, geometry.width,
             geometry.height);
}

void small_frame_json(std::FILE *out, const checked_frame &frame)
{
    // Width comes first: a held 1280x720 frame gives [1280, 720].
    print_to(out, ", \"holds\": [%ld, %ld]", frame.inspection.held.width,
             frame.inspection.held.height);
}

} // namespace

extern const verdict_behaviour small_frame_verdict = {
    find_small_frame, nullptr, nullptr, small_frame_meaning, small_frame_json, nullptr};
