#include "frame_report.h"

#include "../formatted_output.h"

namespace {

void print_text(std::FILE *out, const char *text)
{
    static_cast<void>(std::fputs(text, out));
}

// A file name for a terminal: control characters as \xNN, so that each
// frame keeps to its one line.
void print_name(std::FILE *out, const char *name)
{
    for (const char *at = name; *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x20 || byte == 0x7f) {
            print_to(out, "\\x%02x", byte);
        } else {
            static_cast<void>(std::putc(byte, out));
        }
    }
}

// "A", "A or B", "A, B or C".
void print_choices(std::FILE *out, const char *const *words)
{
    for (const char *const *word = words; *word != nullptr; ++word) {
        if (word != words) {
            print_text(out, word[1] == nullptr ? " or " : ", ");
        }
        print_text(out, *word);
    }
}

void print_wrong_size(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    print_to(out, "%zu bytes, not the %zu of a %ldx%ld NV12 frame", frame.bytes,
             nv12_size(geometry), geometry.width, geometry.height);
    const char *joint = ": it fits";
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
        const char *lead = frame.formats != nullptr ? ", or of"
                           : frame.found_layout     ? ", or is the size of"
                                                    : ": it is the size of";
        print_to(out, "%s a %s NV12 frame", lead, frame.nv12_size);
    }
}

void print_unfilled(std::FILE *out, const frame_inspection &inspection, frame_geometry geometry)
{
    const row_band luma = inspection.unfilled_luma;
    const row_band chroma = inspection.unfilled_chroma;
    const long last_row = geometry.height - 1;
    if (luma.first >= 0) {
        print_to(out, "rows %ld-%ld never written: ", luma.first, luma.last);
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

// What the verdict likely means, in a few words.
void print_meaning(std::FILE *out, unsigned verdict, const checked_frame &frame,
                   frame_geometry geometry)
{
    const frame_inspection &inspection = frame.inspection;
    switch (verdict) {
    case verdict_wrong_size:
        print_wrong_size(out, frame, geometry);
        break;
    case verdict_zero:
        if (inspection.stray_bytes == 0) {
            print_text(out, "every byte 0");
        } else {
            print_to(out, "every byte 0 but %zu", inspection.stray_bytes);
        }
        print_text(out, ": the library never filled the buffer");
        break;
    case verdict_constant:
        print_text(out, "one colour throughout");
        if (inspection.stray_bytes != 0) {
            print_to(out, " but %zu bytes", inspection.stray_bytes);
        }
        print_text(out, ": the sensor or ISP is stuck in a solid pattern");
        break;
    case verdict_green:
        print_text(out, "chroma all 0: the library wrote the luma plane alone");
        break;
    case verdict_sheared:
        print_to(out,
                 "the rows line up at stride %ld: the library wrote them %ld bytes apart, not %ld",
                 inspection.stride, inspection.stride, geometry.width);
        break;
    case verdict_identical:
        print_text(out, "the same bytes as ");
        print_name(out, frame.identical_to);
        print_text(out,
                   ": both cameras may be one sensor, or the library handed one buffer to both");
        break;
    case verdict_dark:
        print_text(out, "luma mean below 24: a covered lens or too little light");
        break;
    case verdict_grey:
        print_text(out, "chroma all 128: a monochrome sensor, or a grey fill");
        break;
    case verdict_unfilled:
        print_unfilled(out, inspection, geometry);
        break;
    case verdict_chroma_offset:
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
        break;
    case verdict_near_identical:
        print_to(out, "PSNR %.2f dB against ", frame.psnr);
        print_name(out, frame.near_identical_to);
        print_to(out, ": both handles may read one sensor (%.2f dB where the pictures have detail)",
                 frame.detail_psnr);
        break;
    case verdict_planar:
        print_text(out, "the chroma holds two planes one after the other, as I420 or YV12 lay "
                        "them out, not NV12's pairs: the U and V figures are not what they seem");
        break;
    case verdict_bright:
        print_text(out,
                   "luma mean above 224: the exposure is far too long, or the sensor is saturated");
        break;
    case verdict_torn:
        print_to(out,
                 "from row %ld on another picture, or the scene moved: the buffer was read while "
                 "the camera was still writing it",
                 inspection.torn_row);
        break;
    case verdict_garbage:
        print_to(out,
                 "rows %ld-%ld hold bytes no camera writes (random, or a piece of the buffer "
                 "repeated): the library handed over memory it never filled with a frame",
                 inspection.garbage.first, inspection.garbage.last);
        break;
    case verdict_doubled:
        print_to(out,
                 "rows %ld-%ld each written twice, the second the first byte for byte: the camera "
                 "gave half the rows",
                 inspection.doubled.first, inspection.doubled.last);
        break;
    case verdict_copied:
        print_to(out, "rows %ld-%ld the same bytes as rows of ", frame.copied_rows.first,
                 frame.copied_rows.last);
        print_name(out, frame.copied_from);
        print_text(out, ": the library wrote part of the other frame into this buffer, or both "
                        "buffers share memory");
        break;
    case verdict_chroma_sheared:
        print_to(out,
                 "the chroma rows line up at stride %ld: the library wrote the chroma plane with "
                 "rows %ld bytes apart, not %ld, though the luma rows are right",
                 inspection.chroma_stride, inspection.chroma_stride, geometry.width);
        break;
    case verdict_not_nv12:
        print_to(out, "the bytes look like %s", inspection.looks_like->meaning);
        break;
    case verdict_small_frame:
        print_to(out,
                 "the buffer holds a %ldx%ld NV12 frame at its start, its rows %ld bytes apart: "
                 "the camera delivered a smaller frame than the %ldx%ld asked for",
                 inspection.held.width, inspection.held.height, inspection.held.width,
                 geometry.width, geometry.height);
        break;
    default:
        break;
    }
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
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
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

// A JSON string for any file name: quotes, backslashes and control
// characters escaped, well-formed UTF-8 kept, and each byte that is not
// part of it given as U+FFFD, the replacement character.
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
            ++at;
        }
    }
    static_cast<void>(std::putc('"', out));
}

void print_json_band(std::FILE *out, const char *key, row_band band, const char *separator)
{
    print_to(out, "%s\"%s\": [%ld, %ld]", separator, key, band.first, band.last);
}

} // namespace

bool frame_passes(const checked_frame &frame)
{
    return (frame.inspection.verdicts & failing_verdicts) == 0;
}

void print_text_frame(std::FILE *out, const checked_frame &frame, frame_geometry geometry)
{
    const unsigned verdicts = frame.inspection.verdicts;
    print_name(out, frame.name);
    // "FAIL: sheared, warning: dark", "pass, warning: grey", "pass".
    print_text(out, frame_passes(frame) ? ": pass" : ": FAIL");
    const char *separator = ": ";
    for (unsigned verdict = 1; verdict != 0 && verdict <= all_verdicts; verdict <<= 1U) {
        if ((verdicts & verdict & failing_verdicts) != 0) {
            print_to(out, "%s%s", separator, verdict_word(verdict));
            separator = " ";
        }
    }
    separator = ", warning: ";
    for (unsigned verdict = 1; verdict != 0 && verdict <= all_verdicts; verdict <<= 1U) {
        if ((verdicts & verdict & ~failing_verdicts) != 0) {
            print_to(out, "%s%s", separator, verdict_word(verdict));
            separator = " ";
        }
    }
    print_to(out, "; %zu bytes", frame.bytes);
    if (frame.has_figures) {
        const frame_figures &figures = frame.inspection.figures;
        print_to(out, "; Y min %d max %d mean %.3f; U mean %.3f; V mean %.3f", figures.y_min,
                 figures.y_max, figures.y_mean, figures.u_mean, figures.v_mean);
    }
    for (unsigned verdict = 1; verdict != 0 && verdict <= all_verdicts; verdict <<= 1U) {
        if ((verdicts & verdict) != 0) {
            print_to(out, "; %s: ", verdict_word(verdict));
            print_meaning(out, verdict, frame, geometry);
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
    print_text(out, index == 0 ? "\n  {\"file\": " : ",\n  {\"file\": ");
    print_json_string(out, frame.name);
    print_to(out, ", \"bytes\": %zu", frame.bytes);
    if (frame.has_figures) {
        const frame_figures &figures = frame.inspection.figures;
        print_to(out,
                 ", \"y\": {\"min\": %d, \"max\": %d, \"mean\": %.3f}, "
                 "\"u\": {\"mean\": %.3f}, \"v\": {\"mean\": %.3f}",
                 figures.y_min, figures.y_max, figures.y_mean, figures.u_mean, figures.v_mean);
    }
    print_text(out, ", \"verdicts\": [");
    const char *separator = "";
    for (unsigned verdict = 1; verdict != 0 && verdict <= all_verdicts; verdict <<= 1U) {
        if ((verdicts & verdict) != 0) {
            print_to(out, "%s\"%s\"", separator, verdict_word(verdict));
            separator = ", ";
        }
    }
    print_text(out, "]");
    if ((verdicts & verdict_sheared) != 0) {
        print_to(out, ", \"stride\": %ld", frame.inspection.stride);
    }
    if ((verdicts & verdict_wrong_size) != 0 && frame.found_layout) {
        print_to(out, ", \"padded\": {\"stride\": %ld, \"rows\": %ld}", frame.layout.stride,
                 frame.layout.rows);
    }
    if ((verdicts & verdict_wrong_size) != 0 && frame.formats != nullptr) {
        print_text(out, ", \"formats\": [");
        for (const char *const *format = frame.formats; *format != nullptr; ++format) {
            print_to(out, "%s\"%s\"", format == frame.formats ? "" : ", ", *format);
        }
        print_text(out, "]");
    }
    if ((verdicts & verdict_wrong_size) != 0 && frame.nv12_size != nullptr) {
        print_to(out, ", \"nv12_sizes\": [\"%s\"]", frame.nv12_size);
    }
    if ((verdicts & verdict_identical) != 0) {
        print_text(out, ", \"identical_to\": ");
        print_json_string(out, frame.identical_to);
    }
    if ((verdicts & verdict_unfilled) != 0) {
        print_text(out, ", \"unfilled\": {");
        separator = "";
        if (frame.inspection.unfilled_luma.first >= 0) {
            print_json_band(out, "luma", frame.inspection.unfilled_luma, separator);
            separator = ", ";
        }
        if (frame.inspection.unfilled_chroma.first >= 0) {
            print_json_band(out, "chroma", frame.inspection.unfilled_chroma, separator);
        }
        print_text(out, "}");
    }
    if ((verdicts & verdict_chroma_offset) != 0) {
        print_to(out, ", \"chroma_offset\": %ld", frame.inspection.chroma_offset);
    }
    if ((verdicts & verdict_near_identical) != 0) {
        print_text(out, ", \"near_identical_to\": ");
        print_json_string(out, frame.near_identical_to);
        print_to(out, ", \"psnr\": %.2f, \"detail_psnr\": %.2f", frame.psnr, frame.detail_psnr);
    }
    if ((verdicts & verdict_torn) != 0) {
        print_to(out, ", \"torn\": %ld", frame.inspection.torn_row);
    }
    if ((verdicts & verdict_garbage) != 0) {
        print_json_band(out, "garbage", frame.inspection.garbage, ", ");
    }
    if ((verdicts & verdict_doubled) != 0) {
        print_json_band(out, "doubled", frame.inspection.doubled, ", ");
    }
    if ((verdicts & verdict_chroma_sheared) != 0) {
        print_to(out, ", \"chroma_stride\": %ld", frame.inspection.chroma_stride);
    }
    if ((verdicts & verdict_not_nv12) != 0) {
        print_to(out, ", \"looks_like\": \"%s\"", frame.inspection.looks_like->word);
    }
    if ((verdicts & verdict_copied) != 0) {
        print_text(out, ", \"copied_from\": ");
        print_json_string(out, frame.copied_from);
        print_json_band(out, "copied_rows", frame.copied_rows, ", ");
    }
    if ((verdicts & verdict_small_frame) != 0) {
        print_to(out, ", \"holds\": [%ld, %ld]", frame.inspection.held.width,
                 frame.inspection.held.height);
    }
    if (frame.png_name != nullptr) {
        print_text(out, ", \"png\": ");
        print_json_string(out, frame.png_name);
    }
    print_text(out, "}");
}

void print_json_end(std::FILE *out, bool pass)
{
    print_to(out, "\n], \"pass\": %s}\n", pass ? "true" : "false");
}
