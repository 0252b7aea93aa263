// The photograph sweep's programs' arguments and frame files: a frame is
// read whole from a file or standard input ("-") and written whole to a
// file or standard output ("-"), a line on standard error where it is not.
#ifndef PHOTOGRAPH_SWEEP_FRAME_IO_H
#define PHOTOGRAPH_SWEEP_FRAME_IO_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

inline bool parse_sigma(const char *text, double *sigma)
{
    char *end = nullptr;
    *sigma = std::strtod(text, &end);
    return end != text && *end == '\0' && *sigma >= 0.0 && *sigma <= 128.0;
}

inline bool parse_seed(const char *text, unsigned long long *seed)
{
    char *end = nullptr;
    *seed = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

// WIDTHxHEIGHT, both even, as the checker takes them.
inline bool parse_size(const char *text, long *width, long *height)
{
    char *end = nullptr;
    *width = std::strtol(text, &end, 10);
    if (end == text || *end != 'x') {
        return false;
    }
    const char *rest = end + 1;
    *height = std::strtol(rest, &end, 10);
    return end != rest && *end == '\0' && *width > 0 && *height > 0 && *width % 2 == 0 &&
           *height % 2 == 0 && *width <= 16384 && *height <= 16384;
}

// Exactly frame->size() bytes of path into frame.
inline bool read_frame(const char *program, const char *path, std::vector<unsigned char> *frame)
{
    const bool from_stdin = std::strcmp(path, "-") == 0;
    std::FILE *in = from_stdin ? stdin : std::fopen(path, "rb");
    if (in == nullptr) {
        static_cast<void>(std::fprintf(stderr, "%s: cannot open %s\n", program, path));
        return false;
    }
    const std::size_t got = std::fread(frame->data(), 1, frame->size(), in);
    const bool longer = std::fgetc(in) != EOF;
    if (!from_stdin) {
        static_cast<void>(std::fclose(in));
    }
    if (got != frame->size() || longer) {
        static_cast<void>(std::fprintf(stderr, "%s: %s: not a frame of %zu bytes\n", program, path,
                                       frame->size()));
        return false;
    }
    return true;
}

inline bool write_frame(const char *program, const char *path,
                        const std::vector<unsigned char> &frame)
{
    const bool to_stdout = std::strcmp(path, "-") == 0;
    std::FILE *out = to_stdout ? stdout : std::fopen(path, "wb");
    if (out == nullptr) {
        static_cast<void>(std::fprintf(stderr, "%s: cannot write %s\n", program, path));
        return false;
    }
    const bool written = std::fwrite(frame.data(), 1, frame.size(), out) == frame.size();
    const bool closed = to_stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (!written || !closed) {
        static_cast<void>(std::fprintf(stderr, "%s: cannot write %s\n", program, path));
        return false;
    }
    return true;
}

#endif
