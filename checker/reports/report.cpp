/*
 * Writes what the checker found as text or as JSON. Both forms walk verdict_table and test each
 * row's bit against the frame's verdicts and not_judged masks, so words come out in table order,
 * and the row's behaviour adds what is particular to its verdict. Text takes one call a frame;
 * JSON needs print_json_start, then print_json_frame for each frame, then print_json_end. No state
 * is kept between calls, so the caller supplies the frame's index and the overall result.
 */
#include "report.h"

#include "../../formatted_output.h"
#include "../frame/finding_text.h"

// Warnings alone leave a frame passing, but a verdict that could not be judged does not: with no
// failing bit and torn in not_judged, the result is false.
bool frame_passes(const checked_frame &frame)
{
    return (frame.inspection.verdicts & failing_verdicts) == 0 && frame.inspection.not_judged == 0;
}

void print_text_frame(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const unsigned verdicts = frame.inspection.verdicts;
    print_name(out, frame.name);
    // "FAIL: sheared, warning: dark", "pass, warning: grey", "pass", "not
    // judged: torn (not enough memory)".
    const bool fails = (verdicts & failing_verdicts) != 0;
    // The empty string is for a frame with no failing verdict but some not judged: it is called
    // neither pass nor FAIL.
    print_text(out, frame_passes(frame) ? ": pass" : fails ? ": FAIL" : "");
    // Only the first word gets the colon, so sheared and torn together give ": FAIL: sheared
    // torn".
    const char *separator = ": ";
    for (const verdict_row &row : verdict_table) {
        if ((verdicts & row.bit) != 0 && row.failing) {
            print_to(out, "%s%s", separator, row.word);
            separator = " ";
        }
    }
    // Without a FAIL list before it, this part follows the bare name and so needs a colon instead
    // of a comma.
    separator = fails ? ", not judged: " : ": not judged: ";
    for (const verdict_row &row : verdict_table) {
        if ((frame.inspection.not_judged & row.bit) != 0) {
            print_to(out, "%s%s", separator, row.word);
            separator = " ";
        }
    }
    if (frame.inspection.not_judged != 0) {
        print_text(out, " (not enough memory)");
    }
    separator = ", warning: ";
    for (const verdict_row &row : verdict_table) {
        if ((verdicts & row.bit) != 0 && !row.failing) {
            print_to(out, "%s%s", separator, row.word);
            separator = " ";
        }
    }
    print_to(out, "; %zu bytes", frame.bytes);
    if (frame.has_figures && frame.inspection.measured) {
        const frame_figures &figures = frame.inspection.figures;
        print_to(out, "; Y min %d max %d mean %.3f; U mean %.3f; V mean %.3f", figures.y_min,
                 figures.y_max, figures.y_mean, figures.u_mean, figures.v_mean);
    }
    // Failing verdicts and warnings alike are explained here. The meaning pointer is called
    // without a null check, unlike json below, so a verdict in the table must have one.
    for (const verdict_row &row : verdict_table) {
        if ((verdicts & row.bit) != 0) {
            print_to(out, "; %s: ", row.word);
            row.behaviour->meaning(out, frame, geometry);
        }
    }
    static_cast<void>(std::putc('\n', out));
}

void print_json_start(std::FILE *out)
{
    print_text(out, "{\"frames\": [");
}

void print_json_frame(std::FILE *out, const checked_frame &frame, std::size_t index)
{
    const unsigned verdicts = frame.inspection.verdicts;
    // The comma goes before a frame, not after it, as JSON allows no trailing comma; index must
    // therefore be 0 for the first frame only.
    print_text(out, index == 0 ? "\n  {\"file\": " : ",\n  {\"file\": ");
    print_json_string(out, frame.name);
    print_to(out, ", \"bytes\": %zu", frame.bytes);
    if (frame.has_figures && frame.inspection.measured) {
        const frame_figures &figures = frame.inspection.figures;
        print_to(out,
                 ", \"y\": {\"min\": %d, \"max\": %d, \"mean\": %.3f}, "
                 "\"u\": {\"mean\": %.3f}, \"v\": {\"mean\": %.3f}",
                 figures.y_min, figures.y_max, figures.y_mean, figures.u_mean, figures.v_mean);
    }
    print_text(out, ", \"verdicts\": [");
    const char *separator = "";
    for (const verdict_row &row : verdict_table) {
        if ((verdicts & row.bit) != 0) {
            print_to(out, "%s\"%s\"", separator, row.word);
            separator = ", ";
        }
    }
    print_text(out, "]");
    // These writers begin with their own ", " and key, so they fit in anywhere after the first
    // field.
    for (const verdict_row &row : verdict_table) {
        if ((verdicts & row.bit) != 0 && row.behaviour->json != nullptr) {
            row.behaviour->json(out, frame);
        }
    }
    if (frame.inspection.not_judged != 0) {
        print_text(out, ", \"not_judged\": {");
        separator = "";
        for (const verdict_row &row : verdict_table) {
            if ((frame.inspection.not_judged & row.bit) != 0) {
                print_to(out, "%s\"%s\": \"not enough memory\"", separator, row.word);
                separator = ", ";
            }
        }
        print_text(out, "}");
    }
    if (frame.png_name != nullptr) {
        print_text(out, ", \"png\": ");
        print_json_string(out, frame.png_name);
    }
    print_text(out, "}");
}

// Closes the array and object that print_json_start opened; with no frames between them the array
// is empty and the document still valid.
void print_json_end(std::FILE *out, bool pass)
{
    print_to(out, "\n], \"pass\": %s}\n", pass ? "true" : "false");
}
