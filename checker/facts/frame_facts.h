// What the verdicts' detectors read of a frame: its bytes, the figures of
// the one pass over its rows, the facts that several verdicts read (each
// measured once, when first asked for), and what the judge keeps of the
// frames before it. A detector reads facts, never another verdict.
#ifndef CHECKER_FACTS_FRAME_FACTS_H
#define CHECKER_FACTS_FRAME_FACTS_H

#include <cstddef>

#include "../frame/findings.h"
#include "../frame/work_memory.h"
#include "fields.h"
#include "history.h"
#include "row_figures.h"
#include "scene.h"
#include "shear.h"

// Whether both planes are 0, or one colour, but for a few stray bytes, and
// whether the chroma is 0 throughout.
struct uniform_planes {
    bool zero;
    bool constant;
    bool chroma_zero;
    std::size_t stray_bytes; // with zero or constant: the bytes that are not
};

struct frame_facts {
    const unsigned char *frame;
    frame_geometry geometry;
    const row_figures *rows; // null where the frame was not measured
    work_memory *work;
    // The verdict being looked for, of the table's bits.
    unsigned verdict;
    // A verdict found before rules this one out in part (its table row says
    // which part its detector leaves out).
    bool ruled_out_in_part;
    // Measured when first asked for.
    bool planes_measured;
    uniform_planes planes;
    bool scene_matched;
    scene_match scene;
    bool luma_shear_searched;
    long luma_shear;
    bool chroma_shear_searched;
    long chroma_shear;
    bool fields_measured;
    bool fields;
    // Beside the frames before it: the file it was read from, its pair and
    // both small pictures (compared only where both hold one), and the
    // judge's history.
    const char *path;
    const unsigned char *pair_frame; // null for none
    const char *pair_name;
    const small_picture *earlier_picture;
    const small_picture *later_picture;
    bool pictures_compared;
    judge_history *history;
};

const uniform_planes &planes_of(frame_facts *facts);

// The padded stride each plane's rows line up at, or 0 (shear.h). Not kept
// where the search found too little working memory.
long luma_shear_of(frame_facts *facts);
long chroma_shear_of(frame_facts *facts);

// Whether the rows are two fields, one after the other (fields.h).
bool rows_are_fields_of(frame_facts *facts);

// The pair's scene against this frame's, where pictures_compared.
const scene_match &scene_of(frame_facts *facts);

#endif
