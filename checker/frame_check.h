// What a saved NV12 frame shows: the figures of its planes, and the verdicts
// that tell a frame a camera took from one that no camera took.
#ifndef CHECKER_FRAME_CHECK_H
#define CHECKER_FRAME_CHECK_H

#include <cstddef>
#include <cstdint>

// Both even and positive.
struct frame_geometry {
    long width;
    long height;
};

// Packed NV12: a full-size luma plane, then a half-height plane of Cb/Cr pairs.
std::size_t nv12_size(frame_geometry geometry);

// The verdicts, one bit each, in the order the reports give them. The
// failing ones say that no camera took the frame as it stands; the warnings
// say that one may have, oddly.
enum verdict : unsigned {
    verdict_wrong_size = 1U << 0,
    verdict_zero = 1U << 1,
    verdict_constant = 1U << 2,
    verdict_green = 1U << 3,
    verdict_sheared = 1U << 4,
    verdict_identical = 1U << 5,
    verdict_dark = 1U << 6,
    verdict_grey = 1U << 7,
    verdict_unfilled = 1U << 8,
    verdict_chroma_offset = 1U << 9,
    verdict_near_identical = 1U << 10,
    verdict_planar = 1U << 11,
    verdict_bright = 1U << 12,
    verdict_torn = 1U << 13,
    verdict_garbage = 1U << 14,
    verdict_doubled = 1U << 15,
    verdict_chroma_sheared = 1U << 16,
    verdict_not_nv12 = 1U << 17,
    verdict_copied = 1U << 18,
    verdict_small_frame = 1U << 19,
};
constexpr unsigned failing_verdicts = verdict_wrong_size | verdict_zero | verdict_constant |
                                      verdict_green | verdict_sheared | verdict_identical |
                                      verdict_unfilled | verdict_chroma_offset | verdict_torn |
                                      verdict_garbage | verdict_doubled | verdict_chroma_sheared |
                                      verdict_not_nv12 | verdict_copied | verdict_small_frame;
constexpr unsigned all_verdicts = failing_verdicts | verdict_dark | verdict_grey |
                                  verdict_near_identical | verdict_planar | verdict_bright;
// The word for a single verdict bit, as the reports print it.
const char *verdict_word(unsigned verdict);

// ffmpeg's signalstats figures for one frame: YMIN, YMAX, YAVG, UAVG, VAVG.
struct frame_figures {
    int y_min;
    int y_max;
    double y_mean;
    double u_mean;
    double v_mean;
};

// Luma rows first to last; first is -1 where there is none.
struct row_band {
    long first;
    long last;
};

struct other_layout;

struct frame_inspection {
    frame_figures figures;
    unsigned verdicts;       // of those a frame shows by itself: no wrong-size, no identical
    std::size_t stray_bytes; // with zero or constant: the bytes that are not
    long stride;             // with sheared: the stride the rows were written with
    row_band unfilled_luma;  // with unfilled: the longest band of each plane never written
    row_band unfilled_chroma;
    long chroma_offset; // with chroma-offset: how many luma rows lower the chroma lies
    long chroma_stride; // with chroma-sheared: the stride the chroma rows were written with
    const other_layout *looks_like; // with not-nv12: the layout the bytes have
    frame_geometry held;            // with small-frame: the frame at the buffer's start
    long torn_row;                  // with torn: the first row of the other picture
    row_band garbage;               // with garbage: the longest band of it
    row_band doubled; // with doubled: the longest band, from the first row of its first pair
};

// Luma means below and above which a frame is dark or bright.
constexpr double dark_luma_mean = 24.0;
constexpr double bright_luma_mean = 224.0;

// Looks at one whole frame of nv12_size(geometry) bytes. False when it has
// not the memory to.
bool inspect_frame(const unsigned char *frame, frame_geometry geometry,
                   frame_inspection *inspection);

// The same, giving also a digest of each luma row that carries noise in
// row_digests (one a row), 0 for the rows that do not: rows to look for
// in other frames.
bool inspect_frame_rows(const unsigned char *frame, frame_geometry geometry,
                        frame_inspection *inspection, std::uint64_t *row_digests);

#endif
