// What a saved NV12 frame shows: the figures of its planes, and the verdicts
// that tell a frame a camera took from one that no camera took.
#ifndef CHECKER_FRAME_CHECK_H
#define CHECKER_FRAME_CHECK_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "verdict_table.h"

// Both even and positive.
struct frame_geometry {
    long width;
    long height;
};

// Packed NV12: a full-size luma plane, then a half-height plane of Cb/Cr pairs.
std::size_t nv12_size(frame_geometry geometry);

// The smallest whole number of multiples at or above value, both positive.
long round_up(long value, long multiple);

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

// With dead-pixels: where, at most so many of each.
constexpr std::size_t dead_places_kept = 8;

struct dead_block {
    long x;
    long y;
    long width;
    long height;
    int value;
};

struct dead_pixel_places {
    std::array<long, dead_places_kept> columns;
    std::size_t column_count;
    std::array<long, dead_places_kept> rows;
    std::size_t row_count;
    std::array<dead_block, dead_places_kept> blocks;
    std::size_t block_count;
    long specks; // single pixels or short runs of 0 or 255 amid noise
};

struct frame_inspection {
    bool measured; // figures holds the frame's figures
    frame_figures figures;
    unsigned verdicts;       // found, of the verdict table's bits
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
    row_band doubled;       // with doubled: the longest band, from the first row of its first pair
    unsigned not_judged;    // verdicts that could not be looked for: not enough memory
    dead_pixel_places dead; // with dead-pixels
};

// Luma means below and above which a frame is dark or bright.
constexpr double dark_luma_mean = 24.0;
constexpr double bright_luma_mean = 224.0;

// Looks at one whole frame of nv12_size(geometry) bytes. False when it has
// not the memory to judge every verdict (those are in not_judged).
bool inspect_frame(const unsigned char *frame, frame_geometry geometry,
                   frame_inspection *inspection);

struct work_memory;

struct small_picture;

// The same, in working memory of work_memory_size (frame_judge.h), giving
// also a digest of each luma row that carries noise in row_digests (one a
// row), 0 for the rows that do not: rows to look for in other frames; and,
// where picture is not null, the frame's small picture (frame_scene.h).
bool inspect_frame_rows(const unsigned char *frame, frame_geometry geometry,
                        frame_inspection *inspection, std::uint64_t *row_digests,
                        small_picture *picture, work_memory *work);

#endif
