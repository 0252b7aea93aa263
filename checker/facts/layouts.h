// How a saved frame's bytes are laid out where they are not a packed NV12
// frame of the size asked for: data of another format at NV12's size, a
// smaller frame at the buffer's start, rows written at a padded stride, and
// the layouts, formats and frame sizes that a file of the wrong size fits.
#ifndef CHECKER_FACTS_LAYOUTS_H
#define CHECKER_FACTS_LAYOUTS_H

#include <cstddef>

#include "../frame/findings.h"
#include "../frame/work_memory.h"
#include "row_figures.h"

// A layout other than NV12's that a frame's bytes have.
struct other_layout {
    const char *word;    // as JSON gives it: bayer, raw12, raw10, packed-422, rgb24, p010,
                         // luma-as-chroma, nv16
    const char *meaning; // what it looks like and what it means, for a person
};

// Whether the bytes of a whole frame (nv12_size(geometry) of them) are of
// another layout: a period of 2 to 5 bytes along the rows that no picture
// has, across the frame, or a chroma plane that is a picture of its own.
// Sampled rows only.
// A smaller frame's bytes look so too; the judge tells them apart.
bool looks_like_other_layout(const unsigned char *frame, frame_geometry geometry,
                             const row_figures &rows, const other_layout **layout);

// Whether the buffer holds a smaller NV12 frame of a common size at its
// start, its rows closer together than the width; that size in held.
bool holds_smaller_frame(const unsigned char *frame, frame_geometry geometry, frame_geometry *held);

// What the verdicts of the layout take of the working memory, at most, one
// at a time.
std::size_t layout_steps_memory(frame_geometry geometry);

// Whether bytes fits the frame with its rows padded (a stride rounded up to a
// multiple of 16 or 32, or any multiple of 64) or its height rounded up to a
// multiple of 16 or 32; the smallest such layout is given.
bool find_padded_layout(std::size_t bytes, frame_geometry geometry, padded_layout *layout);

// The other common formats whose frame of this size has this many bytes, as
// a list that ends in a null, or null for none.
const char *const *formats_of_size(std::size_t bytes, frame_geometry geometry);

// The common frame size ("1280x720") whose NV12 frame has this many bytes,
// or null for none.
const char *nv12_size_of(std::size_t bytes);

#endif
