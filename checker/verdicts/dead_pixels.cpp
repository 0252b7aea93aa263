// dead-pixels: columns, rows, blocks or specks stuck at one value amid a picture.
#include <array>
#include <cstddef>
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/stuck_pixels.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// "A, B, C": the first count of places, as many as it holds.
void print_place_list(std::FILE *out, const std::array<long, dead_places_kept> &places,
                      std::size_t count)
{
    std::size_t index = 0;
    for (const long place : places) {
        if (index == count) {
            break;
        }
        print_to(out, "%s%ld", index == 0 ? "" : ", ", place);
        ++index;
    }
}

void print_places(std::FILE *out, const char *one, const char *many,
                  const std::array<long, dead_places_kept> &places, std::size_t count,
                  const char **joint)
{
    if (count == 0) {
        return;
    }
    print_to(out, "%s%s ", *joint, count == 1 ? one : many);
    print_place_list(out, places, count);
    print_text(out, count > places.size() ? " and more" : "");
    *joint = "; ";
}

void print_json_places(std::FILE *out, const char *key,
                       const std::array<long, dead_places_kept> &places, std::size_t count)
{
    print_to(out, "\"%s\": [", key);
    print_place_list(out, places, count);
    print_text(out, "]");
}

bool find_dead_pixels_verdict(frame_facts *facts, checked_frame *frame)
{
    return find_dead_pixels(facts->frame, facts->geometry, *facts->rows, &frame->inspection.dead);
}

void dead_pixels_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const dead_pixel_places &dead = frame.inspection.dead;
    const char *joint = "";
    print_places(out, "column", "columns", dead.columns, dead.column_count, &joint);
    print_places(out, "row", "rows", dead.rows, dead.row_count, &joint);
    std::size_t index = 0;
    for (const dead_block &block : dead.blocks) {
        if (index++ == dead.block_count) {
            break;
        }
        print_to(out, "%sa %ldx%ld block of %d at %ld,%ld", joint, block.width, block.height,
                 block.value, block.x, block.y);
        joint = "; ";
    }
    if (dead.specks > 0) {
        print_to(out, "%s%ld specks of 0 or 255", joint, dead.specks);
    }
    print_text(out, " at one value while the picture around carries noise: dead or stuck sensor "
                    "pixels (a whole column or row is its readout line), or the image processor's "
                    "defect pixel correction is off");
}

void dead_pixels_json(std::FILE *out, const checked_frame &frame)
{
    const dead_pixel_places &dead = frame.inspection.dead;
    print_text(out, ", \"dead_pixels\": {");
    print_json_places(out, "columns", dead.columns, dead.column_count);
    print_text(out, ", ");
    print_json_places(out, "rows", dead.rows, dead.row_count);
    print_text(out, ", \"blocks\": [");
    std::size_t index = 0;
    for (const dead_block &block : dead.blocks) {
        if (index == dead.block_count) {
            break;
        }
        print_to(out, "%s[%ld, %ld, %ld, %ld]", index == 0 ? "" : ", ", block.x, block.y,
                 block.width, block.height);
        ++index;
    }
    print_to(out, "], \"specks\": %ld}", dead.specks);
}

} // namespace

extern const verdict_behaviour dead_pixels_verdict = {
    find_dead_pixels_verdict, nullptr, nullptr, dead_pixels_meaning, dead_pixels_json, nullptr};
