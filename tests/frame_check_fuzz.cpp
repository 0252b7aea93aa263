// libFuzzer target for the checker: frames of arbitrary small even sizes and
// contents through every verdict, file sizes through the layout and format
// search, and arbitrary file names through both reports. Every JSON frame
// it prints must be valid JSON, which a small validating parser checks; and
// every frame's figures, and the sums the checker vectorises over any
// stretch of its bytes at any alignment, must be those of plain loops over
// the bytes written here.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../checker/facts/compare.h"
#include "../checker/facts/layouts.h"
#include "../checker/facts/scene.h"
#include "../checker/frame/byte_sums.h"
#include "../checker/frame/findings.h"
#include "../checker/judge/judge.h"
#include "../checker/reports/report.h"

namespace {

// A validating JSON parser over text[at, end): true when one value stands
// there, with at moved past it and the white space after it.
struct json_text {
    // Both pointers borrow the caller's buffer. at only moves forward, and each read of it comes
    // after a comparison with end, so the text needs no terminator.
    const char *at;
    const char *end;
};

// Declared ahead because parse_list and parse_value call each other.
bool parse_value(json_text *text, int depth);

// JSON allows just these four characters between tokens; isspace would also let vertical tabs and
// form feeds through.
void skip_space(json_text *text)
{
    while (text->at < text->end &&
           (*text->at == ' ' || *text->at == '\n' || *text->at == '\t' || *text->at == '\r')) {
        ++text->at;
    }
}

// On a mismatch the white space is consumed but the character is not, so a caller can try another
// one: parse_list asks for a comma, then for the closing bracket at the same place.
bool take(json_text *text, char wanted)
{
    skip_space(text);
    if (text->at < text->end && *text->at == wanted) {
        ++text->at;
        return true;
    }
    return false;
}

// A string's bytes: escapes as JSON has them, no control character, and
// well-formed UTF-8 only.
bool parse_string(json_text *text)
{
    if (!take(text, '"')) {
        return false;
    }
    while (text->at < text->end) {
        // Unsigned, so that bytes from 0x80 up compare as 128 to 255 even where char is signed.
        const auto byte = static_cast<unsigned char>(*text->at++);
        if (byte == '"') {
            return true;
        }
        if (byte < 0x20) {
            return false;
        }
        if (byte == '\\') {
            if (text->at >= text->end) {
                return false;
            }
            const char escape = *text->at++;
            if (escape == 'u') {
                for (int digit = 0; digit < 4; ++digit) {
                    if (text->at >= text->end ||
                        std::strchr("0123456789abcdefABCDEF", *text->at) == nullptr) {
                        return false;
                    }
                    ++text->at;
                }
            } else if (std::strchr("\"\\/bfnrt", escape) == nullptr) {
                return false;
            }
            continue;
        }
        if (byte < 0x80) {
            continue;
        }
        // low and high bound the first continuation byte alone, since some lead bytes narrow its
        // range; the later ones may be anything from 0x80 to 0xbf.
        int length = 0;
        unsigned low = 0x80;
        unsigned high = 0xbf;
        // 0xc0 and 0xc1 could only begin overlong forms of ASCII, so they are refused in the last
        // branch, as are stray continuation bytes and leads above 0xf4.
        if (byte >= 0xc2 && byte <= 0xdf) {
            length = 2;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            length = 3;
            // After 0xe0, a second byte under 0xa0 would spell a character below U+0800 in more
            // bytes than it needs.
            low = byte == 0xe0 ? 0xa0 : 0x80;
            // After 0xed, a second byte above 0x9f would spell a surrogate, U+D800 to U+DFFF,
            // which UTF-8 excludes.
            high = byte == 0xed ? 0x9f : 0xbf;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            length = 4;
            // Under 0x90 the character would fit in three bytes; in the line below, above 0x8f it
            // would lie past U+10FFFF.
            low = byte == 0xf0 ? 0x90 : 0x80;
            high = byte == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        // For example, e2 82 ac passes, while e0 80 80 fails at index 1 because 0x80 is under the
        // 0xa0 that its lead byte demands.
        for (int index = 1; index < length; ++index, ++text->at) {
            if (text->at >= text->end) {
                return false;
            }
            const auto next = static_cast<unsigned char>(*text->at);
            if (next < (index == 1 ? low : 0x80) || next > (index == 1 ? high : 0xbf)) {
                return false;
            }
        }
    }
    // The text ran out before the closing quote.
    return false;
}

// Takes an optional minus, digits and an optional fraction. An exponent is not taken: 1e+09 stops
// at the e, and the caller then finds neither a comma nor a closing bracket. nan and inf fail for
// want of a digit.
bool parse_number(json_text *text)
{
    skip_space(text);
    const char *start = text->at;
    if (text->at < text->end && *text->at == '-') {
        ++text->at;
    }
    const char *digits = text->at;
    while (text->at < text->end && *text->at >= '0' && *text->at <= '9') {
        ++text->at;
    }
    // A lone minus has no digits, and 007 has a leading zero; 0, -0 and 0.5 get past this test.
    if (text->at == digits || (*digits == '0' && text->at - digits > 1)) {
        return false;
    }
    if (text->at < text->end && *text->at == '.') {
        // The increment steps over the point first, so fraction marks where the digits must begin
        // and "5." is refused.
        const char *fraction = ++text->at;
        while (text->at < text->end && *text->at >= '0' && *text->at <= '9') {
            ++text->at;
        }
        if (text->at == fraction) {
            return false;
        }
    }
    return text->at > start;
}

// Expects the opening bracket to be consumed already. With keyed set, each value must follow a
// string and a colon, which makes the list an object.
bool parse_list(json_text *text, char close, bool keyed, int depth)
{
    if (take(text, close)) {
        return true;
    }
    do {
        if (keyed && (!parse_string(text) || !take(text, ':'))) {
            return false;
        }
        // After a comma a value is required, so [1,] fails here: parse_value finds the bracket
        // where a number should start.
        if (!parse_value(text, depth + 1)) {
            return false;
        }
    } while (take(text, ','));
    return take(text, close);
}

bool parse_value(json_text *text, int depth)
{
    skip_space(text);
    // The depth limit bounds the recursion. The whole document is depth 0, so a value inside 16
    // lists is still read and one inside 17 is refused.
    if (depth > 16 || text->at >= text->end) {
        return false;
    }
    const char first = *text->at;
    if (first == '{') {
        ++text->at;
        return parse_list(text, '}', true, depth);
    }
    if (first == '[') {
        ++text->at;
        return parse_list(text, ']', false, depth);
    }
    if (first == '"') {
        return parse_string(text);
    }
    for (const char *word : {"true", "false", "null"}) {
        const std::size_t length = std::strlen(word);
        // The length is compared first so that memcmp stays within the text. Only the prefix is
        // matched: "trueish" leaves "ish" for the caller to reject.
        if (static_cast<std::size_t>(text->end - text->at) >= length &&
            std::memcmp(text->at, word, length) == 0) {
            text->at += length;
            return true;
        }
    }
    return parse_number(text);
}

// Both reports of the frame; the JSON document must parse whole.
void print_reports(const checked_frame &frame, frame_geometry geometry)
{
    // open_memstream allocates the buffer and sets both variables; they are dependable only once
    // the stream is flushed or closed, so each report is closed before its text is used or freed.
    char *text = nullptr;
    std::size_t length = 0;
    std::FILE *out = open_memstream(&text, &length);
    if (out == nullptr) {
        return;
    }
    print_text_frame(out, frame, geometry);
    static_cast<void>(std::fclose(out));
    std::free(text);

    out = open_memstream(&text, &length);
    if (out == nullptr) {
        return;
    }
    print_json_start(out);
    print_json_frame(out, frame, 0);
    // The same frame again under the next index, so that whatever separates two frames in the
    // document is parsed too.
    print_json_frame(out, frame, 1);
    print_json_end(out, frame_passes(frame));
    static_cast<void>(std::fclose(out));
    json_text document{text, text + length};
    bool valid = parse_value(&document, 0);
    skip_space(&document);
    // Anything but white space after the first value makes the document invalid.
    valid = valid && document.at == document.end;
    if (!valid) {
        static_cast<void>(
            std::fprintf(stderr, "invalid JSON:\n%.*s\n", static_cast<int>(length), text));
        // libFuzzer treats an abort as a crash and keeps the input that led to it.
        std::abort();
    }
    std::free(text);
}

[[noreturn]] void differs(const char *what, double checker, double reference)
{
    static_cast<void>(std::fprintf(stderr, "%s: the checker gives %.17g, byte loops %.17g\n", what,
                                   checker, reference));
    std::abort();
}

// Compares exactly, with no tolerance. The sums here are whole numbers far below 2^53, which a
// double holds exactly, and each mean is a single division of such numbers. A NaN from the checker
// also differs.
void expect_same(const char *what, double checker, double reference)
{
    if (checker != reference) {
        differs(what, checker, reference);
    }
}

// ffmpeg's signalstats figures, a byte at a time, of a frame of frame_size
// bytes: the luma plane two thirds of them, then the pairs.
void check_figures(const unsigned char *frame, std::size_t frame_size, const frame_figures &figures)
{
    // An even-sided NV12 frame is a multiple of 3 bytes, so dividing first loses nothing: 2x2
    // pixels take 6 bytes, 4 of luma and one chroma pair.
    const std::size_t luma_size = frame_size / 3 * 2;
    // Each extreme starts at the opposite end of the range, so the first byte replaces it or
    // equals it.
    int y_min = 255;
    int y_max = 0;
    std::uint64_t y_sum = 0;
    for (std::size_t index = 0; index < luma_size; ++index) {
        y_min = frame[index] < y_min ? frame[index] : y_min;
        y_max = frame[index] > y_max ? frame[index] : y_max;
        y_sum += frame[index];
    }
    std::uint64_t u_sum = 0;
    std::uint64_t v_sum = 0;
    for (std::size_t index = luma_size; index + 1 < frame_size; index += 2) {
        u_sum += frame[index];
        v_sum += frame[index + 1];
    }
    // One chroma pair serves a square of four luma pixels.
    const double pairs = static_cast<double>(luma_size) / 4;
    expect_same("Y min", figures.y_min, y_min);
    expect_same("Y max", figures.y_max, y_max);
    expect_same("Y mean", figures.y_mean,
                static_cast<double>(y_sum) / static_cast<double>(luma_size));
    expect_same("U mean", figures.u_mean, static_cast<double>(u_sum) / pairs);
    expect_same("V mean", figures.v_mean, static_cast<double>(v_sum) / pairs);
}

// Each sum over count bytes from a and from b, which may overlap and lie at
// any alignment.
void check_sums(const unsigned char *a, const unsigned char *b, std::size_t count)
{
    std::uint64_t absolute = 0;
    std::uint64_t squared = 0;
    std::uint64_t total = 0;
    std::uint64_t even = 0;
    std::uint64_t odd = 0;
    for (std::size_t index = 0; index < count; ++index) {
        // Bytes promote to int, so the difference runs from -255 to 255 instead of wrapping.
        const int difference = a[index] - b[index];
        absolute += static_cast<std::uint64_t>(difference < 0 ? -difference : difference);
        squared += static_cast<std::uint64_t>(difference * difference);
        total += a[index];
    }
    // An odd last byte has no partner and is left out: a count of 7 sums 6 bytes as pairs.
    const std::size_t pair_count = count / 2 * 2;
    for (std::size_t index = 0; index < pair_count; index += 2) {
        even += a[index];
        odd += a[index + 1];
    }
    expect_same("sum of absolute differences", static_cast<double>(sum_abs_difference(a, b, count)),
                static_cast<double>(absolute));
    expect_same("sum of squared differences",
                static_cast<double>(sum_squared_difference(a, b, count)),
                static_cast<double>(squared));
    expect_same("sum of bytes", static_cast<double>(sum_bytes(a, count)),
                static_cast<double>(total));
    std::uint64_t even_sum = 0;
    std::uint64_t odd_sum = 0;
    sum_byte_pairs(a, pair_count, &even_sum, &odd_sum);
    expect_same("sum of even bytes", static_cast<double>(even_sum), static_cast<double>(even));
    expect_same("sum of odd bytes", static_cast<double>(odd_sum), static_cast<double>(odd));

    // The PSNR as ffmpeg gives it, from the same squared differences.
    const double psnr = frames_psnr(a, b, count);
    // Equal or empty stretches would divide by zero, so they take the fixed 1e9. Otherwise, 100
    // bytes each one level apart give 10 * log10(65025), about 48.13 dB.
    const double reference = squared == 0 || count == 0
                                 ? 1e9
                                 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(count) /
                                                   static_cast<double>(squared));
    // Relative tolerance, because the checker may order its floating-point steps differently.
    if (std::fabs(psnr - reference) > 1e-9 * std::fabs(reference)) {
        differs("PSNR", psnr, reference);
    }
    // The same bytes at another alignment have the same digest.
    auto *moved = static_cast<unsigned char *>(std::malloc(count + 1));
    if (moved != nullptr) {
        std::memcpy(moved + 1, a, count);
        if (digest_bytes(moved + 1, count) != digest_bytes(a, count)) {
            // The zeros only fill the message; the label alone tells what went wrong.
            differs("digest at another alignment", 0, 0);
        }
        std::free(moved);
    }
}

// Reads up to 8 bytes, the first the most significant. Near the end of the input it uses what is
// left: 01 02 gives 258, and nothing left gives 0.
std::uint64_t read_number(const std::uint8_t *data, std::size_t size, std::size_t at)
{
    std::uint64_t number = 0;
    for (std::size_t index = at; index < at + 8 && index < size; ++index) {
        number = number << 8U | data[index];
    }
    return number;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first four bytes steer the run and are read without further checks: data[0] picks the
    // case, the others set sizes, offsets and fields.
    if (size < 4) {
        return 0;
    }
    // Even sizes from 2 to 64 a side.
    const frame_geometry geometry{2L * (1 + data[1] % 32), 2L * (1 + data[2] % 32)};
    // Bytes of 31 for both sides give 64x64, the largest frame, of 6144 bytes.
    const std::size_t frame_size = nv12_size(geometry);
    const std::uint8_t *rest = data + 4;
    const std::size_t rest_size = size - 4;

    checked_frame frame{};
    switch (data[0] % 3) {
    case 0: {
        // A frame of the input's bytes, repeated to fill it.
        auto *content = static_cast<unsigned char *>(std::malloc(frame_size));
        if (content == nullptr) {
            return 0;
        }
        for (std::size_t index = 0; index < frame_size; ++index) {
            // With only the four steering bytes there is nothing to repeat, and the modulo would
            // divide by zero.
            content[index] = rest_size == 0 ? 0 : rest[index % rest_size];
        }
        frame.name = "frame.yuv";
        frame.bytes = frame_size;
        frame.has_figures = true;
        if (!inspect_frame(content, geometry, &frame.inspection)) {
            std::free(content);
            return 0;
        }
        check_figures(content, frame_size, frame.inspection.figures);
        // Stretches that start and end anywhere, for the loops' ends.
        const std::size_t a_start = data[3] % 17U;
        const std::size_t b_start = data[1] % 13U;
        // Both starts come off the length, so either stretch ends inside the frame. Starts of 5
        // and 3 with 2 more trim 10: on a 96-byte frame 86 bytes remain, and the later stretch
        // ends at 91.
        const std::size_t trimmed = a_start + b_start + data[2] % 19U;
        // Up to 46 bytes can be trimmed while the smallest frame has 6, so without this test the
        // unsigned length would wrap.
        if (trimmed < frame_size) {
            check_sums(content + a_start, content + b_start, frame_size - trimmed);
        }
        // The frame against itself one byte on: the stretches overlap, and the length stops the
        // second at the last byte.
        check_sums(content, content + 1, frame_size - 1);
        frame.psnr = frames_psnr(content, content + 1, frame_size - 1);
        // Frames of any PSNR written as one sensor read twice.
        if ((data[2] & 1U) != 0) {
            frame.inspection.verdicts |= verdict_near_identical;
            frame.near_identical_to = "before.yuv";
        }
        std::free(content);
        break;
    }
    case 1:
        // A file of any size up to 2^40 bytes.
        frame.name = "sized.yuv";
        // The number starts at data[3], so a 4-byte input gives a size of 0 to 255 and longer
        // inputs reach the mask. No file of that size is made; only the count goes to the
        // searches.
        frame.bytes = static_cast<std::size_t>(read_number(data, size, 3) & ((1ULL << 40U) - 1));
        frame.inspection.verdicts = verdict_wrong_size;
        frame.found_layout = find_padded_layout(frame.bytes, geometry, &frame.layout);
        frame.formats = formats_of_size(frame.bytes, geometry);
        frame.nv12_size = nv12_size_of(frame.bytes);
        break;
    default: {
        // Any name, with any verdicts that name other files.
        auto *name = static_cast<char *>(std::malloc(rest_size + 1));
        std::memcpy(name, rest, rest_size);
        // The input may hold zero bytes of its own, in which case the name ends at the first of
        // them.
        name[rest_size] = '\0';
        frame.name = name;
        frame.bytes = frame_size;
        frame.has_figures = (data[3] & 1U) != 0;
        // The mask drops bits that stand for no verdict. These bytes also feed the fields below,
        // so verdicts and figures vary together.
        frame.inspection.verdicts = read_number(data, size, 1) & all_verdicts;
        frame.inspection.unfilled_luma = {data[1], data[1] + data[2]};
        frame.inspection.unfilled_chroma = {(data[3] & 2U) != 0 ? -1 : data[2], data[2] + 1L};
        frame.inspection.unfilled_luma_fill = data[3];
        // Every name field below shares this one buffer, which is freed once, after the reports.
        frame.identical_to = name;
        frame.near_identical_to = name;
        frame.copied_from = name;
        frame.copied_rows = {data[2], data[2] + data[1] + 0L};
        frame.inspection.torn_row = data[1];
        frame.inspection.garbage = {data[1], data[1] + 1L};
        frame.inspection.doubled = {data[2], data[2] + 2L};
        static const other_layout any_layout = {"bayer", "raw sensor data"};
        frame.inspection.looks_like = &any_layout;
        frame.inspection.held = {data[1] * 2L, data[2] * 2L};
        frame.inspection.chroma_stride = data[1] + data[2];
        frame.psnr = data[3];
        frame.detail_psnr = data[1];
        frame.scene_of = name;
        // Runs from -8 for a byte of 0 to 7.9375 for 255.
        frame.stops = (data[1] - 128) / 16.0;
        frame.swapped = (data[2] & 1U) != 0;
        frame.cast = cast_name(data[1] - 128.0, data[2] - 128.0);
        frame.cast_cb = data[1] - 128.0;
        frame.cast_cr = data[2] - 128.0;
        // The lowest bit wins when both are set; "both" needs the two clear.
        frame.flipped = (data[3] & 1U) != 0   ? "vertical"
                        : (data[3] & 2U) != 0 ? "horizontal"
                                              : "both";
        // Printed here and not after the switch, because the frame points to name until the
        // reports are done.
        print_reports(frame, geometry);
        std::free(name);
        return 0;
    }
    }
    print_reports(frame, geometry);
    return 0;
}
