// How alike two frames are, as near-identical gives it: ffmpeg's PSNR over
// all their bytes, and the PSNR where the pictures have detail.
#ifndef CHECKER_FACTS_COMPARE_H
#define CHECKER_FACTS_COMPARE_H

#include <cstddef>

#include "../frame/findings.h"
#include "../frame/work_memory.h"

// The PSNR of two frames of count bytes in dB, as ffmpeg's psnr filter gives
// its "average": of the mean squared difference over every byte. A very
// large figure for equal frames.
double frames_psnr(const unsigned char *a, const unsigned char *b, std::size_t count);

// Two frames compared where either picture has detail: blocks of 64 pixels
// by 16 rows (and their chroma) whose luma mean differs from a neighbouring
// block's by detail_levels or more.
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
