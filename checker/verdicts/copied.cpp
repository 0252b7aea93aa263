// copied: rows of a frame checked before it, confirmed from its file.
#include <cstddef>
#include <cstdio>

#include "../../formatted_output.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

bool find_copied(frame_facts *facts, checked_frame *frame)
{
    judge_history *history = facts->history;
    frame->copied_from = earlier_rows(history->rows, history->row_digests, facts->frame,
                                      facts->geometry, &frame->copied_rows, facts->work);
    // Its own rows are kept for the frames after it.
    if (!remember_rows(&history->rows, history->row_digests, facts->geometry, frame->name,
                       facts->path)) {
        history->lost |= frame_history_rows;
    }
    // Rows of a frame whose rows were lost may be here all the same.
    if (frame->copied_from == nullptr && (history->lost_before & frame_history_rows) != 0) {
        frame->inspection.not_judged |= facts->verdict;
    }
    return frame->copied_from != nullptr;
}

// The memory the search takes: a row read back from the earlier file.
std::size_t copy_search_memory(frame_geometry geometry)
{
    return memory_for(static_cast<std::size_t>(geometry.width));
}

// A tear this close to where copied rows begin or end is the copy's edge,
// which copied says. A guard: rows next to a copy may be the other
// picture without being its bytes.
constexpr long copy_edge_rows = 2;

bool tear_at_copy_edge(const checked_frame &frame, unsigned found_verdict)
{
    static_cast<void>(found_verdict);
    const long tear = frame.inspection.torn_row;
    const row_band copied = frame.copied_rows;
    return (tear >= copied.first - copy_edge_rows && tear <= copied.first + copy_edge_rows) ||
           (tear >= copied.last + 1 - copy_edge_rows && tear <= copied.last + 1 + copy_edge_rows);
}

void copied_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    print_to(out, "rows %ld-%ld the same bytes as rows of ", frame.copied_rows.first,
             frame.copied_rows.last);
    print_name(out, frame.copied_from);
    print_text(out, ": the library wrote part of the other frame into this buffer, or both "
                    "buffers share memory");
}

void copied_json(std::FILE *out, const checked_frame &frame)
{
    print_text(out, ", \"copied_from\": ");
    print_json_string(out, frame.copied_from);
    print_json_band(out, "copied_rows", frame.copied_rows, ", ");
}

int copied_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    return std::snprintf(detail, size, " (rows %ld-%ld of %s)", frame.copied_rows.first,
                         frame.copied_rows.last, frame.copied_from);
}

} // namespace

extern const verdict_behaviour copied_verdict = {
    find_copied, copy_search_memory, tear_at_copy_edge, copied_meaning, copied_json, copied_detail};
