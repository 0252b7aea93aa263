// not-nv12: bytes of another layout than NV12's.
#include <cstdio>
#include <cstring>

#include "../../formatted_output.h"
#include "../facts/layouts.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

bool find_not_nv12(frame_facts *facts, checked_frame *frame)
{
    const other_layout **looks_like = &frame->inspection.looks_like;
    if (!looks_like_other_layout(facts->frame, facts->geometry, *facts->rows, looks_like)) {
        return false;
    }
    // Rows of NV12 written at a padded stride of twice the width line up
    // one to one as NV16's do, and so does luma written as two fields,
    // which gives each chroma row a luma row of its own: those are NV12.
    const char *word = (*looks_like)->word;
    if (std::strcmp(word, "nv16") == 0) {
        return luma_shear_of(facts) == 0 && chroma_shear_of(facts) == 0 &&
               !rows_are_fields_of(facts);
    }
    // Luma written at a padded stride runs on into the chroma plane, as a
    // greyscale picture filling the buffer does: that is sheared's.
    return std::strcmp(word, "luma-as-chroma") != 0 || luma_shear_of(facts) == 0;
}

void not_nv12_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    print_to(out, "the bytes look like %s", inspection.looks_like->meaning);
}

void not_nv12_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"looks_like\": \"%s\"", frame.inspection.looks_like->word);
}

} // namespace

extern const verdict_behaviour not_nv12_verdict = {find_not_nv12,    layout_steps_memory, nullptr,
                                                   not_nv12_meaning, not_nv12_json,       nullptr};
