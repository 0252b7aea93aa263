// test-pattern: a drawn picture, no light through a lens.
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/drawn.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Leaves the whole decision to looks_drawn, which works from the bytes and the row figures. Only
// the yes or no is used, so the meaning can't say which of its two causes applies, and the table
// carries a memory function but no JSON or detail.
bool find_test_pattern(frame_facts *facts, checked_frame *frame)
{
    static_cast<void>(frame);
    return looks_drawn(facts->frame, facts->geometry, *facts->rows);
}

void test_pattern_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_text(out, "a drawn picture, no light through a lens: the sensor's test pattern, or a "
                    "picture the library drew");
}

} // namespace

extern const verdict_behaviour test_pattern_verdict = {
    find_test_pattern, drawn_steps_memory, nullptr, test_pattern_meaning, nullptr, nullptr};
