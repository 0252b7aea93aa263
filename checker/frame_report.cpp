/*
 * Writes what is known of each checked frame, either as one text line or as a piece of one JSON
 * document. Both forms walk verdict_table and test each row's bit in the frame's verdicts and
 * not_judged masks, so the table's order is the order of the words in the output. The text form is
 * complete in one call a frame. The JSON form is built up over calls: the start, then the frames
 * with index 0 first, then the end, with nothing else written to the stream between them.
 */
#include "frame_report.h"

#include "../formatted_output.h"

namespace {

// Goes through fputs and not a format, so a percent sign in text stays literal; no newline is
// added.
void print_text(std::FILE *out, const char *text)
{
    static_cast<void>(std::fputs(text, out));
}

// The length of the well-formed UTF-8 sequence at text, or 0 for a byte
// that begins none (a stray continuation, an overlong form, a surrogate, a
// code point beyond U+10FFFF, or a sequence cut short).
int utf8_sequence_length(const unsigned char *text)
{
    const unsigned char lead = text[0];
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    // 0xc0 and 0xc1 could only begin overlong forms, so two-byte leads start at 0xc2.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // Only the second byte's range depends on the lead: e0 9f bf would be U+07FF, which fits
        // two bytes, and ed a0 80 would be the surrogate U+D800.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // Below f0 90 the code point would fit three bytes; f4 90 80 80 would be U+110000, past
        // the last one.
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The string's final zero byte is outside the range too, so a sequence cut short stops here or
    // in the loop below, before anything past the end is read.
    if (text[1] < low || text[1] > high) {
        return 0;
    }
    for (int index = 2; index < length; ++index) {
        if (text[index] < 0x80 || text[index] > 0xbf) {
            return 0;
        }
    }
    return length;
}

} // namespace

void print_name(std::FILE *out, const char *name)
{
    for (const char *at = name; *at != '\0'; ++at) {
        // Unsigned, since a plain char may be negative for bytes from 0x80 up, which would then
        // count as control characters.
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x20 || byte == 0x7f) {
            print_to(out, "\\x%02x", byte);
        } else {
            static_cast<void>(std::putc(byte, out));
        }
    }
}

void print_json_string(std::FILE *out, const char *text)
{
    static_cast<void>(std::putc('"', out));
    const auto *at = reinterpret_cast<const unsigned char *>(text); // NOLINT(*-reinterpret-cast)
    while (*at != '\0') {
        const unsigned char byte = *at;
        if (byte == '"' || byte == '\\') {
            print_to(out, "\\%c", byte);
            ++at;
        } else if (byte < 0x20 || byte == 0x7f) {
            print_to(out, "\\u%04x", byte);
            ++at;
        } else if (byte < 0x80) {
            static_cast<void>(std::putc(byte, out));
            ++at;
        } else if (const int length = utf8_sequence_length(at); length > 0) {
            static_cast<void>(std::fwrite(at, 1, static_cast<std::size_t>(length), out));
            at += length;
        } else {
            print_text(out, "\\ufffd");
            // Steps over one byte only, so that the next is tried as a lead itself: e2 82 41 gives
            // two replacement characters and then A.
            ++at;
        }
    }
    static_cast<void>(std::putc('"', out));
}

// Warnings alone still pass, but a verdict that could not be judged keeps the frame from passing
// even when none failed.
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
    // Empty when nothing failed but something was not judged: the "not judged" part then follows
    // the name directly.
    print_text(out, frame_passes(frame) ? ": pass" : fails ? ": FAIL" : "");
    const char *separator = ": ";
    for (const verdict_row &row : verdict_table) {
        if ((verdicts & row.bit) != 0 && row.failing) {
            print_to(out, "%s%s", separator, row.word);
            separator = " ";
        }
    }
    // Gives "NAME: FAIL: sheared, not judged: torn" after a failure, and "NAME: not judged: torn"
    // without one.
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
    // Failing verdicts and warnings alike. Unlike json, meaning is called without a null test, so
    // a row whose bit can be set must have one.
    for (const verdict_row &row : verdict_table) {
        if ((verdicts & row.bit) != 0) {
            print_to(out, "; %s: ", row.word);
            row.meaning(out, frame, geometry);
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
    // The comma comes before each later frame, so none trails the last; this needs index 0 for the
    // first frame and no other.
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
            // The word goes out unescaped, so the table's words must hold no quotes, backslashes
            // or control characters.
            print_to(out, "%s\"%s\"", separator, row.word);
            separator = ", ";
        }
    }
    print_text(out, "]");
    for (const verdict_row &row : verdict_table) {
        if ((verdicts & row.bit) != 0 && row.json != nullptr) {
            // No comma is written here, so a row's json has to begin with its own.
            row.json(out, frame);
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

// pass is the caller's result, not worked out from the frames printed. With no frames the array is
// empty and the document still well formed.
void print_json_end(std::FILE *out, bool pass)
{
    print_to(out, "\n], \"pass\": %s}\n", pass ? "true" : "false");
}
