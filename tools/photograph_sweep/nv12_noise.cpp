// Adds a sensor's Gaussian noise to an NV12 frame: each luma sample and each
// chroma sample its own draw, rounded to the nearest level and clipped to
// 0-255. Seeded, so that one seed gives one frame on every run; luma and
// chroma draw from streams of their own, so that a frame's luma noise is the
// same whatever its chroma's sigma.
//
// Usage: nv12_noise IN OUT LUMA_SIGMA CHROMA_SIGMA SEED [WIDTHxHEIGHT]
// IN or OUT "-" for standard input or output; the size defaults to
// 1920x1080. Exits 1 on a short frame or a failed read or write, 2 on a
// usage error.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct noise_stream {
    std::array<std::uint64_t, 4> state;
    bool has_spare;
    double spare;
};

std::uint64_t split_mix(std::uint64_t *state)
{
    std::uint64_t value = (*state += 0x9e3779b97f4a7c15ULL);
    value = (value ^ (value >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27U)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31U);
}

noise_stream seeded_stream(std::uint64_t seed)
{
    noise_stream stream{};
    for (std::uint64_t &word : stream.state) {
        word = split_mix(&seed);
    }
    return stream;
}

std::uint64_t rotate_left(std::uint64_t value, unsigned bits)
{
    return (value << bits) | (value >> (64U - bits));
}

// xoshiro256**: fast, and the same numbers from one seed on any machine,
// which std::normal_distribution does not promise.
std::uint64_t next_word(noise_stream *stream)
{
    std::array<std::uint64_t, 4> &s = stream->state;
    const std::uint64_t result = rotate_left(s[1] * 5, 7) * 9;
    const std::uint64_t shifted = s[1] << 17U;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= shifted;
    s[3] = rotate_left(s[3], 45);
    return result;
}

// Uniform in (-1, 1).
double next_signed_unit(noise_stream *stream)
{
    constexpr double scale = 1.0 / 9007199254740992.0; // 2^-53
    return (static_cast<double>(next_word(stream) >> 11U) + 0.5) * scale * 2.0 - 1.0;
}

// A standard normal draw, by Marsaglia's polar method: two draws a pair.
double next_normal(noise_stream *stream)
{
    if (stream->has_spare) {
        stream->has_spare = false;
        return stream->spare;
    }
    double u = 0.0;
    double v = 0.0;
    double radius = 0.0;
    do {
        u = next_signed_unit(stream);
        v = next_signed_unit(stream);
        radius = u * u + v * v;
    } while (radius >= 1.0 || radius == 0.0);
    const double factor = std::sqrt(-2.0 * std::log(radius) / radius);
    stream->spare = v * factor;
    stream->has_spare = true;
    return u * factor;
}

void add_noise(unsigned char *samples, std::size_t count, double sigma, noise_stream *stream)
{
    if (sigma <= 0.0) {
        return;
    }
    for (std::size_t index = 0; index < count; ++index) {
        const double level = std::nearbyint(samples[index] + sigma * next_normal(stream));
        samples[index] = static_cast<unsigned char>(level < 0.0     ? 0.0
                                                    : level > 255.0 ? 255.0
                                                                    : level);
    }
}

bool parse_sigma(const char *text, double *sigma)
{
    char *end = nullptr;
    *sigma = std::strtod(text, &end);
    return end != text && *end == '\0' && *sigma >= 0.0 && *sigma <= 128.0;
}

bool parse_size(const char *text, long *width, long *height)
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

int usage()
{
    static_cast<void>(std::fputs(
        "usage: nv12_noise IN OUT LUMA_SIGMA CHROMA_SIGMA SEED [WIDTHxHEIGHT]\n", stderr));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6 && argc != 7) {
        return usage();
    }
    double luma_sigma = 0.0;
    double chroma_sigma = 0.0;
    char *end = nullptr;
    const unsigned long long seed = std::strtoull(argv[5], &end, 10);
    long width = 1920;
    long height = 1080;
    if (!parse_sigma(argv[3], &luma_sigma) || !parse_sigma(argv[4], &chroma_sigma) ||
        end == argv[5] || *end != '\0' || (argc == 7 && !parse_size(argv[6], &width, &height))) {
        return usage();
    }
    const auto luma_count = static_cast<std::size_t>(width * height);
    std::vector<unsigned char> frame(luma_count * 3 / 2);

    const bool from_stdin = std::strcmp(argv[1], "-") == 0;
    std::FILE *in = from_stdin ? stdin : std::fopen(argv[1], "rb");
    if (in == nullptr) {
        static_cast<void>(std::fprintf(stderr, "nv12_noise: cannot open %s\n", argv[1]));
        return 1;
    }
    const std::size_t got = std::fread(frame.data(), 1, frame.size(), in);
    if (!from_stdin) {
        static_cast<void>(std::fclose(in));
    }
    if (got != frame.size()) {
        static_cast<void>(std::fprintf(stderr,
                                       "nv12_noise: %s: %zu bytes, not a %ldx%ld frame's %zu\n",
                                       argv[1], got, width, height, frame.size()));
        return 1;
    }

    noise_stream luma_stream = seeded_stream(seed * 2);
    noise_stream chroma_stream = seeded_stream(seed * 2 + 1);
    add_noise(frame.data(), luma_count, luma_sigma, &luma_stream);
    add_noise(frame.data() + luma_count, luma_count / 2, chroma_sigma, &chroma_stream);

    const bool to_stdout = std::strcmp(argv[2], "-") == 0;
    std::FILE *out = to_stdout ? stdout : std::fopen(argv[2], "wb");
    if (out == nullptr) {
        static_cast<void>(std::fprintf(stderr, "nv12_noise: cannot write %s\n", argv[2]));
        return 1;
    }
    const bool written = std::fwrite(frame.data(), 1, frame.size(), out) == frame.size();
    const bool closed = to_stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
    if (!written || !closed) {
        static_cast<void>(std::fprintf(stderr, "nv12_noise: cannot write %s\n", argv[2]));
        return 1;
    }
    return 0;
}
