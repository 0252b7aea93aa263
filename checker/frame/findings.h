// What is found of a saved NV12 frame: the figures of its planes, and each
// verdict's findings. No verdict is decided here.
#ifndef CHECKER_FRAME_FINDINGS_H
#define CHECKER_FRAME_FINDINGS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "geometry.h"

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
    std::array<row_band, dead_places_kept> column_rows; // the rows each column is stuck in
    std::size_t column_count;
    // Columns that keep their noise a steady step brighter than the columns
    // beside them, over the rows given, by so many levels.
    std::array<long, dead_places_kept> hot_columns;
    std::array<row_band, dead_places_kept> hot_column_rows;
    std::array<long, dead_places_kept> hot_column_levels;
    std::size_t hot_column_count;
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
    int unfilled_luma_fill; // with unfilled_luma: the byte its rows hold
    long chroma_offset;     // with chroma-offset: how many luma rows lower the chroma lies
    long chroma_stride;     // with chroma-sheared: the stride the chroma rows were written with
    const other_layout *looks_like; // with not-nv12: the layout the bytes have
    frame_geometry held;            // with small-frame: the frame at the buffer's start
    long torn_row;                  // with torn: the first row of the other picture
    row_band garbage;               // with garbage: the longest band of it
    row_band doubled;       // with doubled: the longest band, from the first row of its first pair
    unsigned not_judged;    // verdicts that could not be looked for: not enough memory
    dead_pixel_places dead; // with dead-pixels
};

// Neutral chroma: no colour.
constexpr unsigned char neutral_chroma = 128;

// Luma means below and above which a frame is dark or bright.
constexpr double dark_luma_mean = 24.0;
constexpr double bright_luma_mean = 224.0;

// A padded layout that a file of this many bytes fits instead of the packed
// one: the rows' stride and their number in each plane's full-height terms.
struct padded_layout {
    long stride;
    long rows;
};

// All that is known of one file once it is checked.
struct checked_frame {
    const char *name;
    std::size_t bytes;
    bool has_figures; // it had the frame's size
    frame_inspection inspection;
    padded_layout layout; // with wrong-size, when found_layout
    bool found_layout;
    const char *const *formats;    // with wrong-size: other formats of its size, or null
    const char *identical_to;      // with identical
    const char *near_identical_to; // with near-identical
    double psnr;                   // with near-identical
    const char *png_name;          // the picture written of it, if one was
    double detail_psnr;            // with near-identical: where the pictures have detail
    const char *nv12_size;         // with wrong-size: a common size whose NV12 frame it is
    const char *copied_from;       // with copied
    row_band copied_rows;          // with copied: the longest band of rows found in copied_from
    // With unlike-exposure, unlike-colour or flipped: the frame of the pair,
    // which shows the same scene, and how this one differs from it.
    const char *scene_of;
    double stops;     // with unlike-exposure
    const char *cast; // with unlike-colour, but where swapped
    double cast_cb;   // levels
    double cast_cr;
    bool swapped;        // with unlike-colour: U and V the other way round
    const char *flipped; // with flipped: vertical, horizontal or both
};

#endif
