// Whether the chroma plane lies on its luma: at the rows, the stride and the
// layout that NV12 gives it.
#ifndef CHECKER_FACTS_CHROMA_H
#define CHECKER_FACTS_CHROMA_H

#include "../frame/findings.h"
#include "../frame/work_memory.h"
#include "row_figures.h"

// How many luma rows lower the chroma lies than the luma it belongs to; 0
// when it lines up as it stands, or the picture has too few edges to tell.
long chroma_offset(frame_geometry geometry, const row_figures &rows);

// A chroma this many luma rows higher than its luma, or fewer, is how some
// cameras' own pictures lie (their chroma 2 to 4 rows off all over the
// frame, and further in a frame scaled up from them), so it tells a luma
// plane that starts after rows of something else only where those rows
// are seen: rows_before_luma_seen.
constexpr long most_rows_higher_by_the_camera = 8;

// Whether the luma plane's picture starts 1 to rows + 2 rows into the
// buffer (the chroma found rows higher, give or take the camera's own
// siting), after rows of something else: the row above that first row a
// single value or unlike it (correlated with it less than
// luma_break_correlation), while it is like the row below it (at least
// luma_picture_correlation), as the rows of a picture are with each other.
constexpr double luma_break_correlation = 0.25;
constexpr double luma_picture_correlation = 0.5;
bool rows_before_luma_seen(const unsigned char *frame, frame_geometry geometry, long rows);

// Whether the chroma rows line up one to one with the luma rows, as those of
// a 4:2:2 frame's full-height chroma plane (NV16) cut to NV12's size do,
// rather than one to two as NV12's do. Judged over the frame's first half,
// which such a plane's rows cover.
bool chroma_full_height(frame_geometry geometry, const row_figures &rows);

// Whether the chroma plane holds a Cb plane and a Cr plane one after the
// other, as I420 and YV12 lay them out, instead of NV12's pairs.
bool planar_chroma(frame_geometry geometry, const row_figures &rows);

// Whether each chroma row's two halves are as alike as the row and the next:
// in I420 and YV12 read as NV12 they are two rows of one plane, in NV12 the
// left and right of the picture. Such chroma has no offset to look for.
bool chroma_rows_are_planar_rows(const unsigned char *frame, frame_geometry geometry);

// What the verdicts of the chroma take of the working memory, at most, one
// at a time.
std::size_t chroma_steps_memory(frame_geometry geometry);

#endif
