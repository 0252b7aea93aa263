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
    // Stops at count or at the end of the array, whichever comes first, so a count larger than the
    // array is harmless here.
    std::size_t index = 0;
    for (const long place : places) {
        if (index == count) {
            break;
        }
        print_to(out, "%s%ld", index == 0 ? "" : ", ", place);
        ++index;
    }
}

// joint carries the separator from group to group: it is empty until something has been printed,
// then "; ". An empty group returns early and leaves it as it was, so the next group does not
// start with a stray separator. A count above the array's size ends in " and more".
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

// Writes no comma before the key, so the caller separates the fields. Places beyond those kept are
// dropped without a sign, unlike in the text.
void print_json_places(std::FILE *out, const char *key,
                       const std::array<long, dead_places_kept> &places, std::size_t count)
{
    print_to(out, "\"%s\": [", key);
    print_place_list(out, places, count);
    print_text(out, "]");
}

// Each band becomes a [first, last] pair, both rows included.
void print_json_bands(std::FILE *out, const char *key,
                      const std::array<row_band, dead_places_kept> &bands, std::size_t count)
{
    print_to(out, "\"%s\": [", key);
    std::size_t index = 0;
    for (const row_band &band : bands) {
        if (index == count) {
            break;
        }
        print_to(out, "%s[%ld, %ld]", index == 0 ? "" : ", ", band.first, band.last);
        ++index;
    }
    print_text(out, "]");
}

// "column 700 rows 540-1079" where a column is stuck in part of the frame
// alone.
void print_columns(std::FILE *out, const dead_pixel_places &dead, long height, const char **joint)
{
    if (dead.column_count == 0) {
        return;
    }
    print_to(out, "%s%s ", *joint, dead.column_count == 1 ? "column" : "columns");
    // columns and column_rows run in parallel, one index for both; the second bound keeps the
    // index inside the arrays when more columns were counted than kept.
    for (std::size_t index = 0; index < dead.column_count && index < dead.columns.size(); ++index) {
        const row_band rows = dead.column_rows[index]; // NOLINT(*-constant-array-index)
        const long column = dead.columns[index];       // NOLINT(*-constant-array-index)
        print_to(out, "%s%ld", index == 0 ? "" : ", ", column);
        // A band over the full height goes unsaid: at height 1080, rows 0-1079 print the column's
        // number alone.
        if (rows.first != 0 || rows.last != height - 1) {
            print_to(out, " rows %ld-%ld", rows.first, rows.last);
        }
    }
    print_text(out, dead.column_count > dead.columns.size() ? " and more" : "");
    *joint = "; ";
}

// Fills inspection.dead, which both writers below read.
bool find_dead_pixels_verdict(frame_facts *facts, checked_frame *frame)
{
    return find_dead_pixels(facts->frame, facts->geometry, *facts->rows, &frame->inspection.dead);
}

// Stuck places come first and share one explanation; hot columns follow, each with its own,
// because they keep their noise and are offset, not stuck.
void dead_pixels_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const dead_pixel_places &dead = frame.inspection.dead;
    const char *joint = "";
    print_columns(out, dead, geometry.height, &joint);
    print_places(out, "row", "rows", dead.rows, dead.row_count, &joint);
    std::size_t index = 0;
    for (const dead_block &block : dead.blocks) {
        // The comparison uses the index before it is raised, so exactly block_count blocks are
        // printed, or the whole array if that is shorter.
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
    // joint serves as a flag here: it is non-empty only if a column, row, block or speck was
    // printed. A frame with hot columns alone skips this explanation, and its first hot column
    // starts without a separator.
    if (*joint != '\0') {
        print_text(out,
                   " at one value while the picture around carries noise: dead or stuck sensor "
                   "pixels (a whole column or row is its readout line), or the image processor's "
                   "defect pixel correction is off");
    }
    for (std::size_t hot = 0; hot < dead.hot_column_count && hot < dead.hot_columns.size(); ++hot) {
        const row_band rows = dead.hot_column_rows[hot]; // NOLINT(*-constant-array-index)
        const long column = dead.hot_columns[hot];       // NOLINT(*-constant-array-index)
        const long levels = dead.hot_column_levels[hot]; // NOLINT(*-constant-array-index)
        print_to(out,
                 "%shot column %ld rows %ld-%ld, %ld levels above the columns beside it with "
                 "its noise kept: a sensor column's readout offset",
                 joint, column, rows.first, rows.last, levels);
        joint = "; ";
    }
    print_text(out, dead.hot_column_count > dead.hot_columns.size() ? " and more" : "");
}

// The nth entry of column_rows belongs to the nth of columns, and hot_column_rows pairs with
// hot_columns in the same way, so each pair must be written with the same count. Full-height bands
// are written too, unlike in the text.
void dead_pixels_json(std::FILE *out, const checked_frame &frame)
{
    const dead_pixel_places &dead = frame.inspection.dead;
    print_text(out, ", \"dead_pixels\": {");
    print_json_places(out, "columns", dead.columns, dead.column_count);
    print_text(out, ", ");
    print_json_bands(out, "column_rows", dead.column_rows, dead.column_count);
    print_text(out, ", ");
    print_json_places(out, "hot_columns", dead.hot_columns, dead.hot_column_count);
    print_text(out, ", ");
    print_json_bands(out, "hot_column_rows", dead.hot_column_rows, dead.hot_column_count);
    print_text(out, ", ");
    print_json_places(out, "rows", dead.rows, dead.row_count);
    print_text(out, ", \"blocks\": [");
    std::size_t index = 0;
    // A block is [x, y, width, height]; its stuck value appears only in the text.
    for (const dead_block &block : dead.blocks) {
        if (index == dead.block_count) {
            break;
        }
        print_to(out, "%s[%ld, %ld, %ld, %ld]", index == 0 ? "" : ", ", block.x, block.y,
                 block.width, block.height);
        ++index;
    }
    // Specks are written even when 0, and empty lists as [], so the object has the same keys for
    // any frame with this verdict.
    print_to(out, "], \"specks\": %ld}", dead.specks);
}

} // namespace

extern const verdict_behaviour dead_pixels_verdict = {
    find_dead_pixels_verdict, nullptr, nullptr, dead_pixels_meaning, dead_pixels_json, nullptr};
