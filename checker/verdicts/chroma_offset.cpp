// chroma-offset: chroma that lines up with the luma some rows away.
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/chroma.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

bool find_chroma_offset(frame_facts *facts, checked_frame *frame)
{
    // Chroma rows whose halves are two rows of one plane (I420 read as
    // NV12) line up with no luma row.
    if (chroma_rows_are_planar_rows(facts->frame, facts->geometry)) {
        return false;
    }
    long offset = chroma_offset(facts->geometry, *facts->rows);
    // A chroma a few rows higher is also a camera's own; only the rows that
    // a luma plane moved down leaves above its picture tell the fault.
    if (offset < 0 && -offset <= most_rows_higher_by_the_camera &&
        !rows_before_luma_seen(facts->frame, facts->geometry, -offset)) {
        offset = 0;
    }
    frame->inspection.chroma_offset = offset;
    return offset != 0;
}

void chroma_offset_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const frame_inspection &inspection = frame.inspection;
    if (inspection.chroma_offset > 0) {
        print_to(
            out,
            "the chroma lines up %ld rows lower: the library padded the luma plane to %ld rows",
            inspection.chroma_offset, geometry.height + inspection.chroma_offset / 2);
    } else {
        print_to(out,
                 "the chroma lines up %ld rows higher: the luma plane starts %ld rows into the "
                 "buffer, after rows of something else (a sensor's embedded data, a header), "
                 "while the chroma lies where NV12 puts it",
                 -inspection.chroma_offset, -inspection.chroma_offset);
    }
}

void chroma_offset_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"chroma_offset\": %ld", frame.inspection.chroma_offset);
}

int chroma_offset_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    const long offset = frame.inspection.chroma_offset;
    return offset < 0 ? std::snprintf(detail, size, " (%ld rows high)", -offset)
                      : std::snprintf(detail, size, " (%ld rows low)", offset);
}

} // namespace

extern const verdict_behaviour chroma_offset_verdict = {
    find_chroma_offset,    chroma_steps_memory, nullptr,
    chroma_offset_meaning, chroma_offset_json,  chroma_offset_detail};
