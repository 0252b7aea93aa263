// How alike two frames are: ffmpeg's PSNR over all their bytes.
#ifndef CHECKER_FRAME_COMPARE_H
#define CHECKER_FRAME_COMPARE_H

#include <cstddef>

// PSNR at or above which two frames of different bytes look like one
// sensor read twice; stereo pairs are far below it.
constexpr double near_identical_psnr = 28.0;

// The PSNR of two frames of count bytes in dB, as ffmpeg's psnr filter gives
// its "average": of the mean squared difference over every byte. A very
// large figure for equal frames.
double frames_psnr(const unsigned char *a, const unsigned char *b, std::size_t count);

#endif
