/*
 * Puts the verdicts on a frame into words: a sentence for the reader, members for a JSON object,
 * and a short detail that follows a verdict's name. The figures come finished in checked_frame and
 * its inspection, so a writer measures nothing and takes it that its verdict was found. The
 * writers keep no state between calls, and the text comes out in the order they are called. The
 * JSON ones open with a comma, so they must follow a member already written. The lookups at the
 * end walk verdict_table to find a verdict's row, or whether one verdict makes another pointless.
 */
#include "verdict_table.h"

#include <cstdio>
#include <cstring>

#include "../formatted_output.h"
#include "frame_report.h"

namespace {

// Plain fputs, so a percent sign in the text is printed as it stands. The result is dropped on
// purpose: a write that fails leaves the stream's error flag set, which ferror can read later.
void print_text(std::FILE *out, const char *text)
{
    static_cast<void>(std::fputs(text, out));
}

// The separator comes before the key, so the caller decides whether a comma is due: ", " after
// another member, "" at the start of an object. Both ends of the band belong to it, and a band of
// 4 to 9 gives [4, 9]. The key is not escaped.
void print_json_band(std::FILE *out, const char *key, row_band band, const char *separator)
{
    print_to(out, "%s\"%s\": [%ld, %ld]", separator, key, band.first, band.last);
}

// "A", "A or B", "A, B or C".
void print_choices(std::FILE *out, const char *const *words)
{
    // The list has no count: a null pointer ends it.
    for (const char *const *word = words; *word != nullptr; ++word) {
        if (word != words) {
            // Looks one word ahead to see whether this is the last. For A, B, C the word after B
            // is C, so B gets ", ", and the one after C is the null, so C gets " or ". word[1] can
            // be read because *word is not null, which leaves at least the ending null behind it.
            print_text(out, word[1] == nullptr ? " or " : ", ");
        }
        print_text(out, *word);
    }
}

void print_wrong_size(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    print_to(out, "%zu bytes, not the %zu of a %ldx%ld NV12 frame", frame.bytes,
             nv12_size(geometry), geometry.width, geometry.height);
    // The first clause printed takes ": it fits" and a second takes " and", as in ": it fits rows
    // written with stride 2048 and 1088 rows, the height padded". A stride or row count that
    // equals the frame's own explains nothing and is left out.
    const char *joint = ": it fits";
    if (frame.found_layout && frame.layout.stride != geometry.width) {
        print_to(out, "%s rows written with stride %ld", joint, frame.layout.stride);
        joint = " and";
    }
    if (frame.found_layout && frame.layout.rows != geometry.height) {
        print_to(out, "%s %ld rows, the height padded", joint, frame.layout.rows);
    }
    // The bytes may suit several explanations at once, so this adds to the layout and does not
    // replace it. Null means that no other format has this size.
    if (frame.formats != nullptr) {
        print_to(out, "%s the size of a %ldx%ld ", frame.found_layout ? ", or is" : ": it is",
                 geometry.width, geometry.height);
        print_choices(out, frame.formats);
        print_text(out, " frame");
    }
    if (frame.nv12_size != nullptr) {
        // The lead depends on what is already on the line: after formats the words "the size" are
        // there and "of" is enough, after a layout alone they have to be said, and with neither
        // this clause opens the explanation with a colon.
        const char *lead = frame.formats != nullptr ? ", or of"
                           : frame.found_layout     ? ", or is the size of"
                                                    : ": it is the size of";
        print_to(out, "%s a %s NV12 frame", lead, frame.nv12_size);
    }
}

// A band whose first row is negative stands for no band. Luma and chroma are told one after the
// other, and either may be missing.
void print_unfilled(std::FILE *out, const frame_inspection &inspection, frame_geometry geometry)
{
    const row_band luma = inspection.unfilled_luma;
    const row_band chroma = inspection.unfilled_chroma;
    // Rows count from 0, so a frame of 1080 rows ends at 1079. The chroma band is held against the
    // same number, which means that it too is given in luma rows, not in chroma rows.
    const long last_row = geometry.height - 1;
    if (luma.first >= 0) {
        print_to(out, "rows %ld-%ld never written: ", luma.first, luma.last);
        // The whole plane has to be tested first: such a band also ends at the last row and starts
        // at row 0, so either of the next two tests would take it for a buffer filled only in
        // part.
        if (luma.first == 0 && luma.last == last_row) {
            print_text(out, "the library wrote the chroma plane alone");
        } else if (luma.last == last_row) {
            print_text(out, "the library stopped filling the buffer there");
        } else if (luma.first == 0) {
            print_text(out, "the library began filling the buffer late");
        } else {
            print_text(out, "the library left a band of the buffer unfilled");
        }
    }
    if (chroma.first >= 0) {
        print_text(out, luma.first >= 0 ? ", and " : "");
        if (chroma.last == last_row) {
            print_to(out, "no chroma from row %ld on: the chroma plane was written only part way",
                     chroma.first);
        } else {
            print_to(out, "no chroma in rows %ld-%ld: a band of the chroma plane was never written",
                     chroma.first, chroma.last);
        }
    }
}

// "A, B, C": the first count of places, as many as it holds.
void print_place_list(std::FILE *out, const std::array<long, dead_places_kept> &places,
                      std::size_t count)
{
    std::size_t index = 0;
    for (const long place : places) {
        // Tested before the print, so a count of 0 leaves the list empty. The count may be larger
        // than the array, which keeps only dead_places_kept places; the loop then ends with the
        // array.
        if (index == count) {
            break;
        }
        print_to(out, "%s%ld", index == 0 ? "" : ", ", place);
        ++index;
    }
}

// joint belongs to the caller and is shared by a run of these calls. It is changed only when
// something was printed, so an empty kind leaves no stray "; " behind.
void print_places(std::FILE *out, const char *one, const char *many,
                  const std::array<long, dead_places_kept> &places, std::size_t count,
                  const char **joint)
{
    if (count == 0) {
        return;
    }
    print_to(out, "%s%s ", *joint, count == 1 ? one : many);
    print_place_list(out, places, count);
    // count is how many were found, not how many were kept, so a count above the array's size
    // means that the list was cut.
    print_text(out, count > places.size() ? " and more" : "");
    *joint = "; ";
}

// Writes the key even when there are no places, as "columns": []. A list that was cut gets no mark
// here, unlike in print_places. It writes no comma before the key, so the caller must.
void print_json_places(std::FILE *out, const char *key,
                       const std::array<long, dead_places_kept> &places, std::size_t count)
{
    print_to(out, "\"%s\": [", key);
    print_place_list(out, places, count);
    print_text(out, "]");
}

} // namespace

// Each verdict's writers, in the table's order.

void wrong_size_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    print_wrong_size(out, frame, geometry);
}

// Each member is written only when its explanation was found, so a reader must expect any of them
// to be absent. The format names and the size go between quotes unescaped and must hold no quote
// or backslash.
void wrong_size_json(std::FILE *out, const checked_frame &frame)
{
    if (frame.found_layout) {
        print_to(out, ", \"padded\": {\"stride\": %ld, \"rows\": %ld}", frame.layout.stride,
                 frame.layout.rows);
    }
    if (frame.formats != nullptr) {
        print_text(out, ", \"formats\": [");
        for (const char *const *format = frame.formats; *format != nullptr; ++format) {
            print_to(out, "%s\"%s\"", format == frame.formats ? "" : ", ", *format);
        }
        print_text(out, "]");
    }
    if (frame.nv12_size != nullptr) {
        // Written as an array although the frame holds one size at most.
        print_to(out, ", \"nv12_sizes\": [\"%s\"]", frame.nv12_size);
    }
}

// Like the other detail writers it returns what snprintf does: the length the whole text needs,
// without its ending null, even where size cut it short. A result of size or more therefore means
// a cut text. The leading space lets it be set straight after the verdict's name.
int wrong_size_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    if (frame.nv12_size != nullptr) {
        return std::snprintf(detail, size, " (%zu bytes, a %s NV12 frame's)", frame.bytes,
                             frame.nv12_size);
    }
    return std::snprintf(detail, size, " (%zu bytes)", frame.bytes);
}

void zero_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    // The meaning writers share one signature, so that they can be called alike; the cast keeps
    // the compiler quiet about a parameter this one has no use for.
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    // The verdict allows a few stray bytes, so "every byte 0" alone is said only when there are
    // none.
    if (inspection.stray_bytes == 0) {
        print_text(out, "every byte 0");
    } else {
        print_to(out, "every byte 0 but %zu", inspection.stray_bytes);
    }
    print_text(out, ": the library never filled the buffer");
}

void constant_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    print_text(out, "one colour throughout");
    if (inspection.stray_bytes != 0) {
        print_to(out, " but %zu bytes", inspection.stray_bytes);
    }
    print_text(out, ": the sensor or ISP is stuck in a solid pattern");
}

void green_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_text(out, "chroma all 0: the library wrote the luma plane alone");
}

// The frame's width is the stride it should have had, an NV12 row being one byte a pixel. Rows
// 2048 bytes apart in a 1920-pixel frame read "2048 bytes apart, not 1920".
void sheared_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const frame_inspection &inspection = frame.inspection;
    print_to(out, "the rows line up at stride %ld: the library wrote them %ld bytes apart, not %ld",
             inspection.stride, inspection.stride, geometry.width);
}

void sheared_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"stride\": %ld", frame.inspection.stride);
}

int sheared_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    return std::snprintf(detail, size, " (stride %ld)", frame.inspection.stride);
}

void identical_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    print_text(out, "the same bytes as ");
    print_name(out, frame.identical_to);
    print_text(out, ": both cameras may be one sensor, or the library handed one buffer to both");
}

void identical_json(std::FILE *out, const checked_frame &frame)
{
    // No quotes stand around the value here, because print_json_string writes them itself. The
    // camera names go through it, unlike the fixed words that other writers put between quotes
    // directly.
    print_text(out, ", \"identical_to\": ");
    print_json_string(out, frame.identical_to);
}

void dark_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    // The 24 is part of the words and follows no constant, so the sentence has to be changed by
    // hand if the limit behind the verdict moves. The 224 of bright_meaning is the same.
    print_text(out, "luma mean below 24: a covered lens or too little light");
}

void grey_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_text(out, "chroma all 128: a monochrome sensor, or a grey fill");
}

void unfilled_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    print_unfilled(out, frame.inspection, geometry);
}

void unfilled_json(std::FILE *out, const checked_frame &frame)
{
    print_text(out, ", \"unfilled\": {");
    // Empty at first because the members open an object of their own. It becomes ", " only once
    // luma is written, so chroma alone gets no comma before it.
    const char *separator = "";
    if (frame.inspection.unfilled_luma.first >= 0) {
        print_json_band(out, "luma", frame.inspection.unfilled_luma, separator);
        separator = ", ";
    }
    if (frame.inspection.unfilled_chroma.first >= 0) {
        print_json_band(out, "chroma", frame.inspection.unfilled_chroma, separator);
    }
    print_text(out, "}");
}

int unfilled_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    const frame_inspection &inspection = frame.inspection;
    // There is room for one band, and luma goes first when both are unfilled. The chroma band is
    // then printed without a test, which relies on the verdict having at least one of the two.
    if (inspection.unfilled_luma.first >= 0) {
        return std::snprintf(detail, size, " (rows %ld-%ld)", inspection.unfilled_luma.first,
                             inspection.unfilled_luma.last);
    }
    return std::snprintf(detail, size, " (chroma rows %ld-%ld)", inspection.unfilled_chroma.first,
                         inspection.unfilled_chroma.last);
}

void chroma_offset_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const frame_inspection &inspection = frame.inspection;
    // The offset is in luma rows, and a chroma row serves two of them. Padding the luma plane by 8
    // rows pushes the chroma down 8 rows of the buffer, which is 16 rows of the picture: an offset
    // of 16 in a 1080-row frame gives 1080 + 16 / 2 = 1088.
    if (inspection.chroma_offset > 0) {
        print_to(
            out,
            "the chroma lines up %ld rows lower: the library padded the luma plane to %ld rows",
            inspection.chroma_offset, geometry.height + inspection.chroma_offset / 2);
    } else {
        // Nothing is halved here: the luma itself is displaced, one picture row for each row put
        // before it, while the chroma stays in place. An offset of -8 means 8 rows ahead of the
        // luma. The minus makes the number positive for the text.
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
    // The sign becomes a word: -8 gives "8 rows high" and 8 gives "8 rows low". The JSON keeps the
    // sign.
    return offset < 0 ? std::snprintf(detail, size, " (%ld rows high)", -offset)
                      : std::snprintf(detail, size, " (%ld rows low)", offset);
}

void near_identical_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    // Two figures are given because flat areas can look alike in unrelated pictures: psnr comes
    // first, and detail_psnr covers only the places where there is detail to tell them apart.
    print_to(out, "PSNR %.2f dB against ", frame.psnr);
    print_name(out, frame.near_identical_to);
    print_to(out, ": both handles may read one sensor (%.2f dB where the pictures have detail)",
             frame.detail_psnr);
}

void near_identical_json(std::FILE *out, const checked_frame &frame)
{
    print_text(out, ", \"near_identical_to\": ");
    print_json_string(out, frame.near_identical_to);
    print_to(out, ", \"psnr\": %.2f, \"detail_psnr\": %.2f", frame.psnr, frame.detail_psnr);
}

void planar_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    // NV12 alternates U and V bytes, whereas planar chroma has all of one and then all of the
    // other. Read as pairs, both bytes of a pair come from the same plane, so the U and V figures
    // are each a mixture of the two.
    print_text(out, "the chroma holds two planes one after the other, as I420 or YV12 lay "
                    "them out, not NV12's pairs: the U and V figures are not what they seem");
}

void bright_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_text(out,
               "luma mean above 224: the exposure is far too long, or the sensor is saturated");
}

void torn_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    print_to(out,
             "from row %ld on another picture, or the scene moved: the buffer was read while "
             "the camera was still writing it",
             inspection.torn_row);
}

void torn_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"torn\": %ld", frame.inspection.torn_row);
}

int torn_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    return std::snprintf(detail, size, " at row %ld", frame.inspection.torn_row);
}

void garbage_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    print_to(out,
             "rows %ld-%ld hold bytes no camera writes (random, or a piece of the buffer "
             "repeated): the library handed over memory it never filled with a frame",
             inspection.garbage.first, inspection.garbage.last);
}

void garbage_json(std::FILE *out, const checked_frame &frame)
{
    // The separator is ", " because this band follows members of the frame's own object, where
    // unfilled_json opens a new one.
    print_json_band(out, "garbage", frame.inspection.garbage, ", ");
}

void doubled_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    print_to(out,
             "rows %ld-%ld each written twice, the second the first byte for byte: the camera "
             "gave half the rows",
             inspection.doubled.first, inspection.doubled.last);
}

void doubled_json(std::FILE *out, const checked_frame &frame)
{
    print_json_band(out, "doubled", frame.inspection.doubled, ", ");
}

void chroma_sheared_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const frame_inspection &inspection = frame.inspection;
    // The chroma stride is held against the luma width because an NV12 chroma row has as many
    // bytes as a luma row: half as many pairs, two bytes each.
    print_to(out,
             "the chroma rows line up at stride %ld: the library wrote the chroma plane with "
             "rows %ld bytes apart, not %ld, though the luma rows are right",
             inspection.chroma_stride, inspection.chroma_stride, geometry.width);
}

void chroma_sheared_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"chroma_stride\": %ld", frame.inspection.chroma_stride);
}

void not_nv12_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const frame_inspection &inspection = frame.inspection;
    // looks_like is followed without a test, so it must point to an entry whenever this verdict is
    // set.
    print_to(out, "the bytes look like %s", inspection.looks_like->meaning);
}

void not_nv12_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"looks_like\": \"%s\"", frame.inspection.looks_like->word);
}

void copied_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    print_to(out, "rows %ld-%ld the same bytes as rows of ", frame.copied_rows.first,
             frame.copied_rows.last);
    print_name(out, frame.copied_from);
    print_text(out, ": the library wrote part of the other frame into this buffer, or both "
                    "buffers share memory");
}

void copied_json(std::FILE *out, const checked_frame &frame)
{
    print_text(out, ", \"copied_from\": ");
    print_json_string(out, frame.copied_from);
    print_json_band(out, "copied_rows", frame.copied_rows, ", ");
}

// The other frame's name is of any length, so this detail is the likeliest to be cut; the returned
// length shows it.
int copied_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    return std::snprintf(detail, size, " (rows %ld-%ld of %s)", frame.copied_rows.first,
                         frame.copied_rows.last, frame.copied_from);
}

void small_frame_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const frame_inspection &inspection = frame.inspection;
    // held.width serves twice, as the width and as the distance between rows, because the smaller
    // frame lies packed, with no padding between its rows.
    print_to(out,
             "the buffer holds a %ldx%ld NV12 frame at its start, its rows %ld bytes apart: "
             "the camera delivered a smaller frame than the %ldx%ld asked for",
             inspection.held.width, inspection.held.height, inspection.held.width, geometry.width,
             geometry.height);
}

void small_frame_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"holds\": [%ld, %ld]", frame.inspection.held.width,
             frame.inspection.held.height);
}

void interlaced_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_text(out, "the rows are two fields, one after the other");
}

void unlike_exposure_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    // The text gives size and direction apart, so -1.2 reads "1.2 stops darker"; the JSON keeps
    // the sign instead. Exactly 0 would read as brighter.
    print_to(out, "%.1f stops %s than ", frame.stops < 0 ? -frame.stops : frame.stops,
             frame.stops < 0 ? "darker" : "brighter");
    print_name(out, frame.scene_of);
    print_text(out, ", of the same scene: look at the two sensors' exposure and gain settings "
                    "(auto exposure on one camera alone, or a gain register left unset)");
}

void unlike_exposure_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"stops\": %.1f", frame.stops);
}

void unlike_colour_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    // A swap is told alone, and the return below keeps the cast out: with U and V exchanged their
    // levels differ from the other camera's anyway, and a cast would send the reader to the white
    // balance instead of the chroma order.
    if (frame.swapped) {
        print_text(out, "U and V the other way round from ");
        print_name(out, frame.scene_of);
        print_text(out, ", of the same scene: this camera's chroma order (NV21 given for NV12) in "
                        "the library's or the ISP's output format");
        return;
    }
    // The plus flag prints the sign of positive values too, since the direction of each shift is
    // what tells one cast from another.
    print_to(out, "a %s cast (Cb %+.1f, Cr %+.1f levels) against ", frame.cast, frame.cast_cb,
             frame.cast_cr);
    print_name(out, frame.scene_of);
    print_text(out, ", of the same scene: look at this camera's white balance (its ISP's "
                    "colour gains, or a tuning file for another sensor)");
}

void unlike_colour_json(std::FILE *out, const checked_frame &frame)
{
    if (frame.swapped) {
        print_text(out, ", \"swapped\": true");
        return;
    }
    print_to(out, ", \"cast\": \"%s\", \"cast_cb\": %.1f, \"cast_cr\": %.1f", frame.cast,
             frame.cast_cb, frame.cast_cr);
}

void flipped_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const char *flipped = frame.flipped;
    // Only "both" and "vertical" are looked for, and any other word reads as mirrored, so a new
    // orientation needs its own case here. flipped must not be null, as strcmp reads it at once.
    print_text(out, std::strcmp(flipped, "both") == 0
                        ? "turned half round (upside down and mirrored) against "
                    : std::strcmp(flipped, "vertical") == 0 ? "upside down against "
                                                            : "mirrored against ");
    print_name(out, frame.scene_of);
    print_text(out, ", of the same scene: look at the camera's mounting, or the sensor's "
                    "flip and mirror register");
}

void flipped_json(std::FILE *out, const checked_frame &frame)
{
    print_to(out, ", \"flipped\": \"%s\"", frame.flipped);
}

void test_pattern_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    static_cast<void>(frame);
    print_text(out, "a drawn picture, no light through a lens: the sensor's test pattern, or a "
                    "picture the library drew");
}

void dead_pixels_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    static_cast<void>(geometry);
    const dead_pixel_places &dead = frame.inspection.dead;
    // One joint runs through all four kinds, so "; " stands only between those present: column 12
    // and row 7 alone give "column 12; row 7" before the common ending.
    const char *joint = "";
    print_places(out, "column", "columns", dead.columns, dead.column_count, &joint);
    print_places(out, "row", "rows", dead.rows, dead.row_count, &joint);
    std::size_t index = 0;
    for (const dead_block &block : dead.blocks) {
        // Before the increment, index is the number of blocks already printed, so the loop stops
        // at block_count or at the end of the array, whichever comes first. Entries past
        // block_count hold no block.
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

// All four members are written even when empty or 0, so a reader can count on finding them.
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
        // The order is x, y, width, height. The value the block is stuck at appears only in the
        // sentence for the reader.
        print_to(out, "%s[%ld, %ld, %ld, %ld]", index == 0 ? "" : ", ", block.x, block.y,
                 block.width, block.height);
        ++index;
    }
    print_to(out, "], \"specks\": %ld}", dead.specks);
}

const char *verdict_word(unsigned verdict)
{
    // Takes one verdict, not a set: a value that matches no row, 0 among them if the table has no
    // such row, gives "unknown" and never a null pointer.
    const verdict_row *row = verdict_of(verdict);
    return row != nullptr ? row->word : "unknown";
}

// The pointer leads into verdict_table itself, so the caller must not free it, and has to test it
// for null before use.
const verdict_row *verdict_of(unsigned verdict)
{
    for (const verdict_row &row : verdict_table) {
        if (row.bit == verdict) {
            return &row;
        }
    }
    return nullptr;
}

// found is a set of verdict bits and verdict the one in question. Say found is 5 and the row of
// bit 4 has rules_out 2: asked about 2 the answer is false, asked about 1 it is true unless
// another found row rules it out. With nothing found, everything is open.
bool left_open(unsigned found, unsigned verdict)
{
    for (const verdict_row &row : verdict_table) {
        // Both halves are needed: a row counts only if its own verdict was found, and then one
        // that rules the verdict out is enough, whatever the rest say.
        if ((found & row.bit) != 0 && (row.rules_out & verdict) != 0) {
            return false;
        }
    }
    return true;
}
