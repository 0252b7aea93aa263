// identical: the same bytes as a frame checked before it, confirmed from its file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/byte_sums.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// Looks the frame's digest up among those of the frames judged before it, then adds its own to the
// shared history. The lookup is given the bytes as well as the digest, and a hit leaves the
// earlier frame's name in identical_to for the meaning and JSON.
bool find_identical(frame_facts *facts, checked_frame *frame)
{
    judge_history *history = facts->history;
    const std::size_t frame_size = nv12_size(facts->geometry);
    const std::uint64_t digest = digest_bytes(facts->frame, frame_size);
    // The lookup has to come before remember_digest, or the frame could be found as a copy of
    // itself.
    const seen_digest *copy = earlier_copy(history->digests, digest, facts->frame, frame_size);
    frame->identical_to = copy != nullptr ? copy->name : nullptr;
    // Done for copies too. A digest that can't be kept sets a bit in lost.
    if (!remember_digest(&history->digests, {digest, frame->name, facts->path})) {
        history->lost |= frame_history_digest;
    }
    // A frame whose digest was lost may have these bytes all the same.
    if (copy == nullptr && (history->lost_before & frame_history_digest) != 0) {
        // Tests lost_before, not the lost bit set just above: failing to store this frame's own
        // digest doesn't put its own verdict in doubt.
        frame->inspection.not_judged |= facts->verdict;
    }
    return copy != nullptr;
}

void identical_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    print_text(out, "the same bytes as ");
    print_name(out, frame.identical_to);
    print_text(out, ": both cameras may be one sensor, or the library handed one buffer to both");
}

void identical_json(std::FILE *out, const checked_frame &frame)
{
    print_text(out, ", \"identical_to\": ");
    print_json_string(out, frame.identical_to);
}

} // namespace

extern const verdict_behaviour identical_verdict = {find_identical,    nullptr,        nullptr,
                                                    identical_meaning, identical_json, nullptr};
