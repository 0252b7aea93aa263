// The one judge of a frame: what it shows by itself, then what it shows
// beside the frames checked before it. The checker and the soak both ask
// it, so that the same frame gets the same words from both; which verdict
// leaves no room for which is decided here alone.
#ifndef CHECKER_FRAME_JUDGE_H
#define CHECKER_FRAME_JUDGE_H

#include <cstddef>
#include <cstdint>

#include "frame_check.h"
#include "frame_report.h"
#include "frame_scene.h"
#include "work_memory.h"

// The frames judged so far, by digest, for the identical verdict: each
// under the name the reports give it and the path it is read again from.
struct seen_digest {
    std::uint64_t digest;
    const char *name;
    const char *path;
};

struct digest_list {
    seen_digest *entries; // allocated
    std::size_t count;
    std::size_t capacity;
};

// Rows of the frames judged so far, by digest, for the copied verdict: of
// each frame every copy_sample_rows-th luma row that carries noise, so that
// any band of at least that many is found, and the table stays small.
// Bands of fewer rows are not reported.
constexpr long copy_sample_rows = 8;

struct seen_row {
    std::uint64_t digest; // 0 for an empty slot
    const char *name;
    const char *path;
    long row;
};

struct row_table {
    seen_row *slots; // allocated
    std::size_t capacity;
    std::size_t count;
};

// What the judge keeps of the earlier frames, and its room for the rows of
// the frame being judged. Only digests and rows: no earlier frame is held.
struct judge_history {
    frame_geometry geometry;
    digest_list digests;
    row_table rows;
    std::uint64_t *row_digests; // one a luma row
    work_memory work;           // the verdicts' working memory
    // Verdicts no longer judged for want of memory: a frame whose digest
    // (identical) or rows (copied) could not be kept; as it stood before
    // the frame being judged.
    unsigned lost;
    unsigned lost_before;
    // The small pictures of the frame judged last and of the one being
    // judged, for the verdicts of a pair, and the verdicts of the last.
    small_picture first_picture;
    small_picture second_picture;
    bool second_is_earlier;
    unsigned earlier_verdicts;
};

// The working memory that judging a frame of this size takes, at most.
std::size_t work_memory_size(frame_geometry geometry);

// False when there is no memory for it.
bool start_history(judge_history *history, frame_geometry geometry);
void end_history(judge_history *history);

// The frame a frame is paired with, for near-identical and the verdicts of
// one scene: the other camera's of the same capture (or, of other files,
// the one checked before it).
struct frame_pair {
    const unsigned char *frame; // null for none
    const char *name;
};

// Whether the frame named name is paired with the one named earlier,
// checked just before it: cam1's frame with cam0's of the same capture; a
// cam0 frame begins a capture and is paired with none; frames of other
// names each with the one before it.
bool pairs_with(const char *earlier, const char *name);

// Judges a frame read from path (frame->bytes and has_figures already set;
// content holds it when has_figures): its figures, its verdicts, and the
// earlier frames it matches, then keeps its digests for the frames after
// it, under frame->name and path (both must outlive the history). False
// when there was not the memory to judge it, now or when an earlier frame
// was kept: then the verdicts it could not look for are in
// frame->inspection.not_judged.
bool judge_frame(const unsigned char *content, const char *path, frame_pair pair,
                 judge_history *history, checked_frame *frame);

// Keeps a frame judged elsewhere (a soak's previous run) for identical and
// copied alone, and only when it carries noise: a drawn picture is the same
// every run. name and path must outlive the history. False when there was
// not the memory to measure or keep it.
bool remember_frame(const unsigned char *content, const char *name, const char *path,
                    judge_history *history);

// Fills count bytes from the descriptor; false at an error or an early
// end, with the reason.
bool read_fully(int descriptor, unsigned char *buffer, std::size_t count, const char **reason);

#endif
