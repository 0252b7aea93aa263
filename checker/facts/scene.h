// Whether two frames show one scene, whatever their exposure, colour or
// orientation, and how the later one differs from the earlier: judged on a
// small picture of each, the means of blocks that the one row pass sums.
#ifndef CHECKER_FACTS_SCENE_H
#define CHECKER_FACTS_SCENE_H

#include <cstddef>

#include "../frame/findings.h"
#include "row_figures.h"

// A cell of the small picture is a block of the row pass (64 pixels across
// a 1920-pixel frame) by this many luma rows. A guard.
constexpr long scene_cell_rows = 16;

struct small_picture {
    long columns;
    long rows;
    float *luma; // columns * rows means, row by row
    float *u;
    float *v;
    float *scratch; // three times columns * rows, and detail_blocks a cell row
    // The variance of one luma sample's noise, as the frame's own rows
    // show it where they are plainest.
    double noise;
    // The luma samples a cell covers, but at the right edge, and its width.
    double cell_samples;
    long cell_width;
    bool holds_picture;
};

// Room for a frame's small picture; false when there is no memory for it.
bool allocate_small_picture(frame_geometry geometry, small_picture *picture);
void free_small_picture(small_picture *picture);

// The small picture of the frame whose rows the row pass just measured.
void make_small_picture(frame_geometry geometry, const row_figures &rows, small_picture *picture);

enum scene_orientation : int {
    orientation_upright = 0,
    orientation_horizontal = 1, // mirrored, its columns the other way
    orientation_vertical = 2,   // upside down, its rows the other way
    orientation_both = 3,       // turned half round
};

// How the later frame stands beside the earlier one.
struct scene_match {
    bool one_scene;
    scene_orientation orientation; // of the later frame, where one_scene
    double upright_likeness;       // of the gradients, at the best shift
    double turned_likeness;        // at the best of the other ways and its best shift
    double shift;                  // in pixels along the rows, at the orientation
    bool lit;                      // enough of both lit to compare their light
    double stops;                  // the later's exposure against the earlier's
    double cast_u;                 // the later's colour less the earlier's, in levels
    double cast_v;
    bool swapped; // the later's U and V are the earlier's V and U
    double colour_error;
    double swapped_error;
};

// A match of gradients at or above this is one scene. Measured on the
// mate-backgrounds photographs with noise of sigma 3 (docs/testing.md):
// pairs of different scenes reach 0.21 at most; two views of one scene
// (10 to 60 pixels apart, darker, of another colour, turned) 0.62 at
// least.
constexpr double one_scene_likeness = 0.4;
// The later frame is turned where another orientation matches by this
// much more than upright: the photographs turned match by 0.22 or more,
// upright pairs turned by 0.2 or more less.
constexpr double flipped_margin = 0.1;
// Two views are matched over the columns they share, at every shift along
// the rows that leaves them at least this share of their columns.
constexpr double least_shared_share = 0.4;
// Exposures this many stops or more apart are unlike: two views of one
// scene with one exposure are 0.01 stops apart.
constexpr double unlike_stops = 0.5;
// A cast of this many levels of Cb and Cr together, or U and V swapped:
// their error against the earlier frame's at least this many levels and
// at most half of it swapped back. Two views with one white balance
// differ by 0.4 levels of cast; their error is up to 6 levels but never
// halves swapped.
constexpr double cast_levels = 6.0;
constexpr double swapped_levels = 4.0;

// The name of a cast of Cb, Cr: red, yellow, green, cyan, blue or magenta.
const char *cast_name(double cast_u, double cast_v);

void match_scene(const small_picture &earlier, const small_picture &later, scene_match *match);

// One sensor read twice: the small pictures, which average the noise away,
// differ where they have detail by no more than the noise left in their
// means (at most this many times it, in luma and in chroma), and no
// shift along the rows matches better. The photographs read twice differ by 1.2 times it at
// most, two views of them 10 pixels apart by 33 times it at least.
constexpr double near_identical_noise = 5.0;
struct noise_comparison {
    bool has_detail;
    double difference;        // mean square over the cells of detail
    double colour_difference; // of Cb and Cr there, as of luma's samples
    double noise;             // what the frames' noise leaves there
    double shifted;           // the least mean square shifted along the rows
    double shift;             // by so many pixels
};

void compare_by_noise(const small_picture &earlier, const small_picture &later,
                      noise_comparison *comparison);

#endif
