/*
 * Writes text, row bands and file names to a stdio stream, escaped for a terminal or for JSON. The
 * JSON writer walks the bytes once and asks utf8_sequence_length how far to step at each byte from
 * 0x80 up. Results of fputs, putc and fwrite are discarded, so a failed write shows only in the
 * stream's error state.
 */
#include "finding_text.h"

#include "../../formatted_output.h"

namespace {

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
        // After 0xe0 a second byte below 0xa0 would be overlong; after 0xed one above 0x9f would
        // be a surrogate.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The terminating NUL fails this check and the loop's, so a sequence cut short returns before
    // anything past the string is read.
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

void print_text(std::FILE *out, const char *text)
{
    static_cast<void>(std::fputs(text, out));
}

void print_json_band(std::FILE *out, const char *key, row_band band, const char *separator)
{
    print_to(out, "%s\"%s\": [%ld, %ld]", separator, key, band.first, band.last);
}

void print_name(std::FILE *out, const char *name)
{
    for (const char *at = name; *at != '\0'; ++at) {
        // Where plain char is signed, bytes from 0x80 up would be negative and pass for control
        // characters.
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
            // Only one byte is skipped, so e2 82 at the end gives two replacements.
            print_text(out, "\\ufffd");
            ++at;
        }
    }
    static_cast<void>(std::putc('"', out));
}
