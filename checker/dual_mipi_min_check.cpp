// dual_mipi_min_check: tells whether saved NV12 frames are pictures that a
// camera took, or a buffer never filled, a stuck colour, a luma-only frame,
// rows written with another stride, or one frame saved twice. One line a
// frame for a person, or one JSON document for a script; the exit status
// says pass (0), fail (1) or a file or usage it could not take (2).
//
// Plain C library calls only, so that the deploy build needs no C++ runtime.
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../formatted_output.h"
#include "frame_check.h"

#ifndef CHECK_VERSION
#define CHECK_VERSION "unknown"
#endif

namespace {

constexpr int status_pass = 0;
constexpr int status_fail = 1;
constexpr int status_trouble = 2;
constexpr long max_side = 16384;
constexpr const char *program_name = "dual_mipi_min_check";
// The capture's own files, checked when no file is named.
constexpr std::array<const char *, 2> capture_files = {"cam0_1920x1080_nv12.yuv",
                                                       "cam1_1920x1080_nv12.yuv"};

struct checked_frame {
    const char *name;
    std::size_t bytes;
    bool has_figures;
    frame_inspection inspection;
    padded_layout layout; // with verdict_wrong_size, when found_layout
    bool found_layout;
    const char *identical_to; // with verdict_identical
    unsigned char *content;   // the whole frame, when it has the packed size
};

void print_usage()
{
    print_formatted("Usage: %s [--json] [--size WIDTHxHEIGHT] [FILE...]\n"
                    "Checks that saved NV12 frames are pictures a camera took. Without FILE it\n"
                    "checks cam0_1920x1080_nv12.yuv and cam1_1920x1080_nv12.yuv here, the files\n"
                    "that dual_mipi_min saves.\n"
                    "\n"
                    "  --json                one JSON document instead of a line a frame\n"
                    "  --size WIDTHxHEIGHT   the frames' size, both even (default 1920x1080)\n"
                    "  --help                this text\n"
                    "  --version             the version\n"
                    "\n"
                    "Fails a frame that is wrong-size, zero, constant, green (no chroma),\n"
                    "sheared (written with another stride) or identical to an earlier file;\n"
                    "warns of a dark or grey (no colour) frame. Exit status: 0 when every frame\n"
                    "passes, 1 when one fails, 2 for a usage error or a file it cannot read.\n",
                    program_name);
}

// "<program>: <problem> '<argument>'", then where to look.
[[noreturn]] void usage_error(const char *problem, const char *argument)
{
    print_error("%s: %s '%s'\nTry '%s --help'.\n", program_name, problem, argument, program_name);
    std::exit(status_trouble);
}

// "1920x1080": two even decimal numbers, each from 2 to max_side.
bool parse_size(const char *text, frame_geometry *geometry)
{
    char *end = nullptr;
    errno = 0;
    const long width = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 'x' || text[0] == '-' || text[0] == '+') {
        return false;
    }
    const char *height_text = end + 1;
    const long height = std::strtol(height_text, &end, 10);
    if (errno != 0 || end == height_text || *end != '\0' || height_text[0] == '-' ||
        height_text[0] == '+') {
        return false;
    }
    const bool fits = width >= 2 && height >= 2 && width <= max_side && height <= max_side;
    if (!fits || width % 2 != 0 || height % 2 != 0) {
        return false;
    }
    *geometry = {width, height};
    return true;
}

void report_unreadable(const char *name, const char *reason)
{
    print_error("%s: %s: %s\n", program_name, name, reason);
}

// Reads the whole file into a buffer of its own when it has the frame's
// size; a file of another size is only measured. False, with the reason
// already on standard error, for a file that cannot be read as a frame.
bool read_frame(const char *name, std::size_t frame_size, checked_frame *frame)
{
    // Without blocking, so that a FIFO is refused instead of waited on.
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        report_unreadable(name, std::strerror(errno));
        return false;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        report_unreadable(name, S_ISDIR(status.st_mode) ? "is a directory" : "not a regular file");
        close(descriptor);
        return false;
    }
    frame->bytes = static_cast<std::size_t>(status.st_size);
    if (frame->bytes != frame_size) {
        close(descriptor);
        return true;
    }
    auto *content = static_cast<unsigned char *>(std::malloc(frame_size));
    std::size_t got = 0;
    while (content != nullptr && got < frame_size) {
        const ssize_t chunk = read(descriptor, content + got, frame_size - got);
        if (chunk < 0 && errno == EINTR) {
            continue;
        }
        if (chunk <= 0) {
            report_unreadable(name, chunk < 0 ? std::strerror(errno) : "shorter than it was");
            std::free(content);
            close(descriptor);
            return false;
        }
        got += static_cast<std::size_t>(chunk);
    }
    close(descriptor);
    if (content == nullptr) {
        report_unreadable(name, "not enough memory");
        return false;
    }
    frame->content = content;
    return true;
}

void check_frame(checked_frame *frame, frame_geometry geometry, const checked_frame *earlier,
                 std::size_t earlier_count)
{
    if (frame->content == nullptr) {
        frame->inspection.verdicts = verdict_wrong_size;
        frame->found_layout = find_padded_layout(frame->bytes, geometry, &frame->layout);
        return;
    }
    frame->has_figures = true;
    frame->inspection = inspect_frame(frame->content, geometry);
    for (std::size_t index = 0; index < earlier_count; ++index) {
        if (earlier[index].content != nullptr &&
            std::memcmp(earlier[index].content, frame->content, frame->bytes) == 0) {
            frame->inspection.verdicts |= verdict_identical;
            frame->identical_to = earlier[index].name;
            break;
        }
    }
}

bool passes(const checked_frame &frame)
{
    return (frame.inspection.verdicts & failing_verdicts) == 0;
}

// A file name for a terminal: control characters as \xNN, so that each
// frame keeps to its one line.
void print_name(const char *name)
{
    for (const char *at = name; *at != '\0'; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x20 || byte == 0x7f) {
            print_formatted("\\x%02x", byte);
        } else {
            static_cast<void>(std::putchar(byte));
        }
    }
}

// What the verdict likely means, in a few words.
void print_meaning(unsigned verdict, const checked_frame &frame, frame_geometry geometry)
{
    switch (verdict) {
    case verdict_wrong_size:
        print_formatted("%zu bytes, not the %zu of a %ldx%ld NV12 frame", frame.bytes,
                        nv12_size(geometry), geometry.width, geometry.height);
        if (frame.found_layout && frame.layout.stride != geometry.width) {
            print_formatted(": it fits rows written with stride %ld", frame.layout.stride);
        }
        if (frame.found_layout && frame.layout.rows != geometry.height) {
            print_formatted("%s %ld rows, the height padded",
                            frame.layout.stride != geometry.width ? " and" : ": it fits",
                            frame.layout.rows);
        }
        break;
    case verdict_zero:
        static_cast<void>(std::fputs("every byte 0: the library never filled the buffer", stdout));
        break;
    case verdict_constant:
        static_cast<void>(std::fputs(
            "one colour throughout: the sensor or ISP is stuck in a solid pattern", stdout));
        break;
    case verdict_green:
        static_cast<void>(
            std::fputs("chroma all 0: the library wrote the luma plane alone", stdout));
        break;
    case verdict_sheared:
        print_formatted(
            "the rows line up at stride %ld: the library wrote them %ld bytes apart, not %ld",
            frame.inspection.stride, frame.inspection.stride, geometry.width);
        break;
    case verdict_identical:
        static_cast<void>(std::fputs("the same bytes as ", stdout));
        print_name(frame.identical_to);
        static_cast<void>(std::fputs(
            ": both cameras may be one sensor, or the library handed one buffer to both", stdout));
        break;
    case verdict_dark:
        static_cast<void>(
            std::fputs("luma mean below 24: a covered lens or too little light", stdout));
        break;
    case verdict_grey:
        static_cast<void>(
            std::fputs("chroma all 128: a monochrome sensor, or a grey fill", stdout));
        break;
    default:
        break;
    }
}

void print_text(const checked_frame &frame, frame_geometry geometry)
{
    print_name(frame.name);
    // "FAIL: sheared, warning: dark", "pass, warning: grey", "pass".
    static_cast<void>(std::fputs(passes(frame) ? ": pass" : ": FAIL", stdout));
    const char *separator = ": ";
    for (unsigned verdict = 1; (verdict & all_verdicts) != 0; verdict <<= 1U) {
        if ((frame.inspection.verdicts & verdict & failing_verdicts) != 0) {
            print_formatted("%s%s", separator, verdict_word(verdict));
            separator = " ";
        }
    }
    separator = ", warning: ";
    for (unsigned verdict = 1; (verdict & all_verdicts) != 0; verdict <<= 1U) {
        if ((frame.inspection.verdicts & verdict & ~failing_verdicts) != 0) {
            print_formatted("%s%s", separator, verdict_word(verdict));
            separator = " ";
        }
    }
    print_formatted("; %zu bytes", frame.bytes);
    if (frame.has_figures) {
        const frame_figures &figures = frame.inspection.figures;
        print_formatted("; Y min %d max %d mean %.3f; U mean %.3f; V mean %.3f", figures.y_min,
                        figures.y_max, figures.y_mean, figures.u_mean, figures.v_mean);
    }
    for (unsigned verdict = 1; (verdict & all_verdicts) != 0; verdict <<= 1U) {
        if ((frame.inspection.verdicts & verdict) != 0) {
            print_formatted("; %s: ", verdict_word(verdict));
            print_meaning(verdict, frame, geometry);
        }
    }
    static_cast<void>(std::putchar('\n'));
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
void print_json_string(const char *text)
{
    static_cast<void>(std::putchar('"'));
    const auto *at = reinterpret_cast<const unsigned char *>(text); // NOLINT(*-reinterpret-cast)
    while (*at != '\0') {
        const unsigned char byte = *at;
        if (byte == '"' || byte == '\\') {
            print_formatted("\\%c", byte);
            ++at;
        } else if (byte < 0x20 || byte == 0x7f) {
            print_formatted("\\u%04x", byte);
            ++at;
        } else if (byte < 0x80) {
            static_cast<void>(std::putchar(byte));
            ++at;
        } else if (const int length = utf8_sequence_length(at); length > 0) {
            static_cast<void>(std::fwrite(at, 1, static_cast<std::size_t>(length), stdout));
            at += length;
        } else {
            static_cast<void>(std::fputs("\\ufffd", stdout));
            ++at;
        }
    }
    static_cast<void>(std::putchar('"'));
}

void print_json_frame(const checked_frame &frame)
{
    static_cast<void>(std::fputs("{\"file\": ", stdout));
    print_json_string(frame.name);
    print_formatted(", \"bytes\": %zu", frame.bytes);
    if (frame.has_figures) {
        const frame_figures &figures = frame.inspection.figures;
        print_formatted(", \"y\": {\"min\": %d, \"max\": %d, \"mean\": %.3f}, "
                        "\"u\": {\"mean\": %.3f}, \"v\": {\"mean\": %.3f}",
                        figures.y_min, figures.y_max, figures.y_mean, figures.u_mean,
                        figures.v_mean);
    }
    static_cast<void>(std::fputs(", \"verdicts\": [", stdout));
    const char *separator = "";
    for (unsigned verdict = 1; (verdict & all_verdicts) != 0; verdict <<= 1U) {
        if ((frame.inspection.verdicts & verdict) != 0) {
            print_formatted("%s\"%s\"", separator, verdict_word(verdict));
            separator = ", ";
        }
    }
    static_cast<void>(std::fputs("]", stdout));
    if ((frame.inspection.verdicts & verdict_sheared) != 0) {
        print_formatted(", \"stride\": %ld", frame.inspection.stride);
    }
    if ((frame.inspection.verdicts & verdict_wrong_size) != 0 && frame.found_layout) {
        print_formatted(", \"padded\": {\"stride\": %ld, \"rows\": %ld}", frame.layout.stride,
                        frame.layout.rows);
    }
    if ((frame.inspection.verdicts & verdict_identical) != 0) {
        static_cast<void>(std::fputs(", \"identical_to\": ", stdout));
        print_json_string(frame.identical_to);
    }
    static_cast<void>(std::fputs("}", stdout));
}

} // namespace

int main(int argc, char **argv)
{
    bool json = false;
    frame_geometry geometry{1920, 1080};
    enum option_code : int {
        option_json = 'j',
        option_size = 's',
        option_help = 'h',
        option_version = 'V'
    };
    const std::array<option, 5> options = {{{"json", no_argument, nullptr, option_json},
                                            {"size", required_argument, nullptr, option_size},
                                            {"help", no_argument, nullptr, option_help},
                                            {"version", no_argument, nullptr, option_version},
                                            {nullptr, 0, nullptr, 0}}};
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv, "", options.data(), nullptr);
        if (code == -1) {
            break;
        }
        switch (code) {
        case option_json:
            json = true;
            break;
        case option_size:
            if (!parse_size(optarg, &geometry)) {
                usage_error("--size takes WIDTHxHEIGHT, both even, such as 1920x1080, not", optarg);
            }
            break;
        case option_help:
            print_usage();
            return status_pass;
        case option_version:
            print_formatted("%s %s\n", program_name, CHECK_VERSION);
            return status_pass;
        default:
            usage_error("unknown option or missing argument:", argv[optind - 1]);
        }
    }

    const char *const *names = capture_files.data();
    auto name_count = static_cast<std::size_t>(capture_files.size());
    if (optind < argc) {
        names = argv + optind;
        name_count = static_cast<std::size_t>(argc - optind);
    }
    auto *frames = static_cast<checked_frame *>(std::calloc(name_count, sizeof(checked_frame)));
    if (frames == nullptr) {
        print_error("%s: not enough memory\n", program_name);
        return status_trouble;
    }
    const std::size_t frame_size = nv12_size(geometry);
    std::size_t checked = 0;
    bool unreadable = false;
    for (std::size_t index = 0; index < name_count; ++index) {
        checked_frame *frame = &frames[checked];
        frame->name = names[index];
        if (!read_frame(names[index], frame_size, frame)) {
            unreadable = true;
            continue;
        }
        check_frame(frame, geometry, frames, checked);
        ++checked;
    }

    bool all_pass = !unreadable;
    for (std::size_t index = 0; index < checked; ++index) {
        all_pass = all_pass && passes(frames[index]);
    }
    if (json) {
        static_cast<void>(std::fputs("{\"frames\": [", stdout));
        for (std::size_t index = 0; index < checked; ++index) {
            static_cast<void>(std::fputs(index == 0 ? "\n  " : ",\n  ", stdout));
            print_json_frame(frames[index]);
        }
        print_formatted("\n], \"pass\": %s}\n", all_pass ? "true" : "false");
    } else {
        for (std::size_t index = 0; index < checked; ++index) {
            print_text(frames[index], geometry);
        }
    }
    for (std::size_t index = 0; index < checked; ++index) {
        std::free(frames[index].content);
    }
    std::free(frames);
    if (unreadable) {
        return status_trouble;
    }
    return all_pass ? status_pass : status_fail;
}
