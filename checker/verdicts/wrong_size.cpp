// wrong-size: a file of another size than the frame's, and what its size fits.
#include <cstdio>

#include "../../formatted_output.h"
#include "../facts/layouts.h"
#include "../frame/finding_text.h"
#include "verdict_behaviour.h"

namespace {

// "A", "A or B", "A, B or C".
void print_choices(std::FILE *out, const char *const *words)
{
    // The list ends with a null, so looking one entry ahead is within bounds and shows whether
    // this word is the last. For A, B, C: before B the next entry is C, which gives a comma;
    // before C it is null, which gives " or ".
    for (const char *const *word = words; *word != nullptr; ++word) {
        if (word != words) {
            print_text(out, word[1] == nullptr ? " or " : ", ");
        }
        print_text(out, *word);
    }
}

// Builds one sentence from up to three guesses at what the size fits: a padded layout, other
// formats at this geometry, and NV12 at another size. Each part picks its opening words by what
// has been written before it, so the order of the parts matters.
void print_wrong_size(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    print_to(out, "%zu bytes, not the %zu of a %ldx%ld NV12 frame", frame.bytes,
             nv12_size(geometry), geometry.width, geometry.height);
    const char *joint = ": it fits";
    // Only what differs from the frame is named. For a 1920x1080 frame, a layout of stride 2048
    // and 1088 rows reads ": it fits rows written with stride 2048 and 1088 rows, the height
    // padded"; with the stride unchanged, joint is still ": it fits" when the rows are reached.
    if (frame.found_layout && frame.layout.stride != geometry.width) {
        print_to(out, "%s rows written with stride %ld", joint, frame.layout.stride);
        joint = " and";
    }
    if (frame.found_layout && frame.layout.rows != geometry.height) {
        print_to(out, "%s %ld rows, the height padded", joint, frame.layout.rows);
    }
    if (frame.formats != nullptr) {
        print_to(out, "%s the size of a %ldx%ld ", frame.found_layout ? ", or is" : ": it is",
                 geometry.width, geometry.height);
        print_choices(out, frame.formats);
        print_text(out, " frame");
    }
    if (frame.nv12_size != nullptr) {
        // Follows on from the formats if there were some, else from the layout, else opens the
        // explanation itself.
        const char *lead = frame.formats != nullptr ? ", or of"
                           : frame.found_layout     ? ", or is the size of"
                                                    : ": it is the size of";
        print_to(out, "%s a %s NV12 frame", lead, frame.nv12_size);
    }
}

bool find_wrong_size(frame_facts *facts, checked_frame *frame)
{
    // A frame that has its figures is not looked at for its size, and its layout, formats and
    // nv12_size are left untouched here.
    if (frame->has_figures) {
        return false;
    }
    // The three lookups don't depend on one another, and the verdict stands even if none finds a
    // fit; the line then gives just the two sizes.
    frame->found_layout = find_padded_layout(frame->bytes, facts->geometry, &frame->layout);
    frame->formats = formats_of_size(frame->bytes, facts->geometry);
    frame->nv12_size = nv12_size_of(frame->bytes);
    return true;
}

void wrong_size_meaning(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    print_wrong_size(out, frame, geometry);
}

void wrong_size_json(std::FILE *out, const checked_frame &frame)
{
    // Both numbers are written, even one that equals the frame's own, which the text leaves out.
    if (frame.found_layout) {
        print_to(out, ", \"padded\": {\"stride\": %ld, \"rows\": %ld}", frame.layout.stride,
                 frame.layout.rows);
    }
    if (frame.formats != nullptr) {
        print_text(out, ", \"formats\": [");
        // Stops at the closing null and puts a comma before each format but the first.
        for (const char *const *format = frame.formats; *format != nullptr; ++format) {
            print_to(out, "%s\"%s\"", format == frame.formats ? "" : ", ", *format);
        }
        print_text(out, "]");
    }
    if (frame.nv12_size != nullptr) {
        // An array that holds a single string, the whole of nv12_size.
        print_to(out, ", \"nv12_sizes\": [\"%s\"]", frame.nv12_size);
    }
}

int wrong_size_detail(char *detail, std::size_t size, const checked_frame &frame)
{
    // Names the other NV12 size when there is one; layouts and formats stay out of the detail.
    if (frame.nv12_size != nullptr) {
        return std::snprintf(detail, size, " (%zu bytes, a %s NV12 frame's)", frame.bytes,
                             frame.nv12_size);
    }
    return std::snprintf(detail, size, " (%zu bytes)", frame.bytes);
}

} // namespace

extern const verdict_behaviour wrong_size_verdict = {
    find_wrong_size, nullptr, nullptr, wrong_size_meaning, wrong_size_json, wrong_size_detail};
