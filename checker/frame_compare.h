// How alike two frames are: ffmpeg's PSNR over all their bytes, and the
// PSNR where the pictures have detail, which tells one sensor read twice
// from two views of a mostly plain scene.
#ifndef CHECKER_FRAME_COMPARE_H
#define CHECKER_FRAME_COMPARE_H

#include <cstddef>

#include "frame_check.h"
#include "work_memory.h"

// PSNR where the pictures have detail at or above which two frames of
// different bytes look like one sensor read twice; stereo pairs are far
// below it.
constexpr double near_identical_psnr = 28.0;
// The PSNR over all bytes below which two frames are not compared where they
// have detail: one sensor read twice is never that far apart.
constexpr double detail_compared_psnr = 20.0;

// The PSNR of two frames of count bytes in dB, as ffmpeg's psnr filter gives
// its "average": of the mean squared difference over every byte. A very
// large figure for equal frames.
double frames_psnr(const unsigned char *a, const unsigned char *b, std::size_t count);

// Two frames compared where either picture has detail: blocks of 64 pixels
// by 16 rows (and their chroma) whose luma mean differs from a neighbouring
// block's by detail_levels or more. A sensor's noise leaves such means
// alone, so that one sensor read twice differs there by its noise only,
// while two views of a scene differ there by their parallax.
struct detail_comparison {
    bool has_detail; // enough blocks of detail to tell by
    double psnr;     // over those blocks' bytes, with has_detail
};

// False when too little is left of work to compare.
bool compare_detail(const unsigned char *a, const unsigned char *b, frame_geometry geometry,
                    detail_comparison *comparison, work_memory *work);

// What compare_detail takes of the working memory.
std::size_t detail_comparison_memory(frame_geometry geometry);

#endif
