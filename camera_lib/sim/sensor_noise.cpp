#include "sensor_noise.h"

#include <array>

namespace {

// The noise is drawn once into a tile and each row of the frame reads the
// tile from a place of its own: a random number a sample would cost a
// capture several times its floor. Row r reads from r * row_step along the
// tile; the step is odd and the tile's length a power of two, so the first
// tile_length rows all start at different places, more than the 1620 rows
// of a 1920x1080 frame's two planes.
constexpr std::size_t tile_length = 8192;
constexpr std::size_t row_step = 5063; // near tile_length / golden ratio: far-apart neighbours
constexpr std::size_t widest_row = 1920;

// The tile, with its first widest_row samples repeated after its end so that
// every row reads one run of samples.
struct noise_tile {
    bool made;
    std::uint64_t seed;
    long sigma;
    std::array<std::int16_t, tile_length + widest_row> samples;
};

// One tile for each of the two cameras, kept for the next frame of the
// same seed. Zero-initialised at load, so that no guard is needed.
std::array<noise_tile, 2> tiles{};

std::uint64_t mixed(std::uint64_t value)
{
    // splitmix64's finaliser: nearby seeds give unrelated generators.
    value = (value ^ (value >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27U)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31U);
}

// Each sample the sum of four uniform numbers, near enough to a normal
// distribution, from xorshift64*.
void make_tile(noise_tile *tile, std::uint64_t seed, long sigma)
{
    std::uint64_t state = mixed(seed);
    // xorshift stays at 0 once there.
    state = state == 0 ? 1 : state;
    // Four uniform 16-bit numbers have a standard deviation of 65536 / sqrt(3),
    // 37837; 443 / 2^24 is its inverse.
    constexpr std::int64_t inverse_deviation = 443;
    constexpr int scale_bits = 24;
    for (std::size_t index = 0; index < tile_length; ++index) {
        state ^= state >> 12U;
        state ^= state << 25U;
        state ^= state >> 27U;
        const std::uint64_t random = state * 0x2545f4914f6cdd1dULL;
        std::int64_t sum = std::int64_t{-2} * 65536;
        for (unsigned part = 0; part < 4; ++part) {
            sum += static_cast<std::int64_t>((random >> (16U * part)) & 0xffffU);
        }
        const std::int64_t scaled = sum * sigma * inverse_deviation;
        tile->samples[index] = static_cast<std::int16_t>(
            (scaled + (std::int64_t{1} << (scale_bits - 1))) >> scale_bits);
    }
    for (std::size_t index = 0; index < widest_row; ++index) {
        tile->samples[tile_length + index] = tile->samples[index];
    }
    tile->made = true;
    tile->seed = seed;
    tile->sigma = sigma;
}

} // namespace

std::uint64_t noise_seed(std::int32_t owner, long run)
{
    return (static_cast<std::uint64_t>(run) << 8U) | static_cast<std::uint8_t>(owner);
}

void add_sensor_noise(char *frame, std::size_t width, std::size_t height, std::uint64_t seed,
                      long sigma)
{
    if (width > widest_row) {
        return;
    }
    noise_tile &tile = tiles[seed & 1U];
    if (!tile.made || tile.seed != seed || tile.sigma != sigma) {
        make_tile(&tile, seed, sigma);
    }
    const std::size_t rows = height * 3 / 2;
    for (std::size_t row = 0; row < rows; ++row) {
        const std::int16_t *noise = tile.samples.data() + row * row_step % tile_length;
        char *row_samples = frame + row * width;
        // In 16 bits, which the compiler keeps to in its vectors.
        for (std::size_t x = 0; x < width; ++x) {
            const auto sample =
                static_cast<std::int16_t>(static_cast<unsigned char>(row_samples[x]) + noise[x]);
            row_samples[x] = static_cast<char>(sample < 0 ? 0 : sample > 255 ? 255 : sample);
        }
    }
}
