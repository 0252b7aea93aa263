// What a verdict's own file gives the verdict table: how the verdict is
// looked for and how the reports write it.
#ifndef CHECKER_VERDICTS_VERDICT_BEHAVIOUR_H
#define CHECKER_VERDICTS_VERDICT_BEHAVIOUR_H

#include <cstddef>
#include <cstdio>

#include "../facts/frame_facts.h"
#include "../frame/findings.h"

struct verdict_behaviour {
    // Whether the frame shows the verdict, its findings kept in frame. A
    // detector that takes working memory and finds too little left is not
    // judged, which the judge tells from facts->work.
    bool (*find)(frame_facts *facts, checked_frame *frame);
    // The working memory find takes (on top of the rows' figures for a
    // verdict of the frame alone), or null for none.
    std::size_t (*memory)(frame_geometry geometry);
    // Of a verdict that rules out others in part: whether one found before
    // it, of this bit, lies in that part and is taken back. Null for none.
    bool (*takes_back)(const checked_frame &frame, unsigned found_verdict);
    // Its meaning on a frame's line; its fields in the frame's JSON, after
    // the verdicts; and what a soak's failure of it adds to its kind ("
    // (stride 2048)"), as snprintf returns. Null for none.
    void (*meaning)(std::FILE *out, const checked_frame &frame, frame_geometry geometry);
    void (*json)(std::FILE *out, const checked_frame &frame);
    int (*detail)(char *detail, std::size_t size, const checked_frame &frame);
};

#endif
