// A frame's size, and where its planes lie.
#ifndef CHECKER_FRAME_GEOMETRY_H
#define CHECKER_FRAME_GEOMETRY_H

#include <cstddef>

// Both even and positive.
struct frame_geometry {
    long width;
    long height;
};

// Packed NV12: a full-size luma plane, then a half-height plane of Cb/Cr pairs.
std::size_t nv12_size(frame_geometry geometry);

// The smallest whole number of multiples at or above value, both positive.
long round_up(long value, long multiple);

#endif
