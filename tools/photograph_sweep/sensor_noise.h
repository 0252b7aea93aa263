// A sensor's Gaussian noise for the photograph sweep's frames: seeded, so
// that one seed gives the same draws on every machine and run, which
// std::normal_distribution does not promise.
#ifndef PHOTOGRAPH_SWEEP_SENSOR_NOISE_H
#define PHOTOGRAPH_SWEEP_SENSOR_NOISE_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

struct noise_stream {
    std::array<std::uint64_t, 4> state;
    bool has_spare;
    double spare;
};

inline std::uint64_t split_mix(std::uint64_t *state)
{
    std::uint64_t value = (*state += 0x9e3779b97f4a7c15ULL);
    value = (value ^ (value >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27U)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31U);
}

inline noise_stream seeded_stream(std::uint64_t seed)
{
    noise_stream stream{};
    for (std::uint64_t &word : stream.state) {
        word = split_mix(&seed);
    }
    return stream;
}

inline std::uint64_t rotate_left(std::uint64_t value, unsigned bits)
{
    return (value << bits) | (value >> (64U - bits));
}

// xoshiro256**.
inline std::uint64_t next_word(noise_stream *stream)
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
inline double next_signed_unit(noise_stream *stream)
{
    constexpr double scale = 1.0 / 9007199254740992.0; // 2^-53
    return (static_cast<double>(next_word(stream) >> 11U) + 0.5) * scale * 2.0 - 1.0;
}

// A standard normal draw, by Marsaglia's polar method: two draws a pair.
inline double next_normal(noise_stream *stream)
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

// Each sample its own draw, rounded to the nearest level and clipped to
// 0-255.
inline void add_noise(unsigned char *samples, std::size_t count, double sigma, noise_stream *stream)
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

#endif
