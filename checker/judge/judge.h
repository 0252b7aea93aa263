// The one judge of a frame: the verdict table's steps, run in order, each
// verdict looked for while those found leave it open; what the frame shows
// by itself, then beside the frames checked before it. The checker and the
// soak both ask it, so that the same frame gets the same words from both.
#ifndef CHECKER_JUDGE_JUDGE_H
#define CHECKER_JUDGE_JUDGE_H

#include <cstddef>
#include <cstdint>

#include "../facts/history.h"
#include "../facts/scene.h"
#include "../frame/findings.h"
#include "../frame/work_memory.h"
#include "verdict_table.h"

// The working memory that judging a frame of this size takes, at most.
std::size_t work_memory_size(frame_geometry geometry);

// False when there is no memory for it.
bool start_history(judge_history *history, frame_geometry geometry);
void end_history(judge_history *history);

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

// Looks at one whole frame of nv12_size(geometry) bytes. False when it has
// not the memory to judge every verdict (those are in not_judged).
bool inspect_frame(const unsigned char *frame, frame_geometry geometry,
                   frame_inspection *inspection);

struct work_memory;

struct small_picture;

// The same, in working memory of work_memory_size, giving
// also a digest of each luma row that carries noise in row_digests (one a
// row), 0 for the rows that do not: rows to look for in other frames; and,
// where picture is not null, the frame's small picture (facts/scene.h).
bool inspect_frame_rows(const unsigned char *frame, frame_geometry geometry,
                        frame_inspection *inspection, std::uint64_t *row_digests,
                        small_picture *picture, work_memory *work);

#endif
