// What the judge keeps of the frames judged before the one it judges: their
// digests and sampled rows, confirmed from their files, never the frames.
#ifndef CHECKER_FACTS_HISTORY_H
#define CHECKER_FACTS_HISTORY_H

#include <cstddef>
#include <cstdint>

#include "../frame/findings.h"
#include "../frame/work_memory.h"
#include "scene.h"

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
// Bands of fewer rows are not reported. A guard.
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

// What may be lost of a frame for want of memory.
constexpr unsigned frame_history_digest = 1U;
constexpr unsigned frame_history_rows = 2U;

// What the judge keeps of the earlier frames, and its room for the rows of
// the frame being judged. Only digests and rows: no earlier frame is held.
struct judge_history {
    frame_geometry geometry;
    digest_list digests;
    row_table rows;
    std::uint64_t *row_digests; // one a luma row
    work_memory work;           // the verdicts' working memory
    // What could not be kept of a frame for want of memory, of
    // frame_history_digest and frame_history_rows: the frames after it are
    // then not judged against it; as it stood before the frame being judged.
    unsigned lost;
    unsigned lost_before;
    // The small pictures of the frame judged last and of the one being
    // judged, for the verdicts of a pair, and the verdicts of the last.
    small_picture first_picture;
    small_picture second_picture;
    bool second_is_earlier;
    unsigned earlier_verdicts;
};

// The frame a frame is paired with, for near-identical and the verdicts of
// one scene: the other camera's of the same capture (or, of other files,
// the one checked before it).
struct frame_pair {
    const unsigned char *frame; // null for none
    const char *name;
};

bool remember_digest(digest_list *list, seen_digest entry);

// The first earlier frame with the same bytes, confirmed byte for byte
// from its file, or null.
const seen_digest *earlier_copy(const digest_list &list, std::uint64_t digest,
                                const unsigned char *content, std::size_t size);

// Remembers the sampled rows among row_digests (one a luma row, 0 for a row
// without noise). False when there is no memory for them.
bool remember_rows(row_table *table, const std::uint64_t *row_digests, frame_geometry geometry,
                   const char *name, const char *path);

// The longest band of the frame's rows that an earlier frame holds byte for
// byte, read back from its file to confirm: its name, or null for none.
const char *earlier_rows(const row_table &table, const std::uint64_t *row_digests,
                         const unsigned char *frame, frame_geometry geometry, row_band *band,
                         work_memory *work);

// Fills count bytes from the descriptor; false at an error or an early
// end, with the reason.
bool read_fully(int descriptor, unsigned char *buffer, std::size_t count, const char **reason);

#endif
