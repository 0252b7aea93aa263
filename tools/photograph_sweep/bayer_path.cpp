// A camera's raw path for the photograph sweep: an RGB24 picture sampled as
// an RGGB Bayer mosaic (R on even rows' even columns, B on odd rows' odd
// columns, G between), a sensor's Gaussian noise added to each raw sample
// (seeded, rounded, clipped), and the mosaic demosaiced back to RGB24 by
// bilinear interpolation, as the simplest image processor does; the
// denoising and sharpening after it are ffmpeg's. The picture's edges are
// mirrored about the edge sample, which keeps every site's colour.
//
// Usage: bayer_path IN OUT SIGMA SEED WIDTHxHEIGHT
// IN or OUT "-" for standard input or output. Exits 1 on a short frame or
// a failed read or write, 2 on a usage error.
#include <cstdio>
#include <vector>

#include "frame_io.h"
#include "sensor_noise.h"

namespace {

// Which of R (0), G (1) and B (2) the mosaic holds at a site.
int site_colour(long x, long y)
{
    const bool even_row = y % 2 == 0;
    const bool even_column = x % 2 == 0;
    if (even_row == even_column) {
        return even_row ? 0 : 2;
    }
    return 1;
}

// The index mirrored into 0 .. size - 1 about the edge sample: -1 is 1 and
// size is size - 2, of the same parity, so the same colour.
long mirrored(long index, long size)
{
    if (index < 0) {
        return -index;
    }
    return index >= size ? 2 * size - 2 - index : index;
}

struct mosaic {
    std::vector<unsigned char> samples;
    long width;
    long height;
};

int at(const mosaic &raw, long x, long y)
{
    return raw.samples[static_cast<std::size_t>(mirrored(y, raw.height) * raw.width +
                                                mirrored(x, raw.width))];
}

// The mean of the site's neighbours that hold colour, by bilinear
// interpolation: the four beside it, the four across its corners, or the
// two along its row or down its column.
int interpolated(const mosaic &raw, long x, long y, int colour)
{
    const int here = site_colour(x, y);
    if (here == colour) {
        return at(raw, x, y);
    }
    if (colour == 1) {
        return (at(raw, x - 1, y) + at(raw, x + 1, y) + at(raw, x, y - 1) + at(raw, x, y + 1) + 2) /
               4;
    }
    if (here != 1) {
        return (at(raw, x - 1, y - 1) + at(raw, x + 1, y - 1) + at(raw, x - 1, y + 1) +
                at(raw, x + 1, y + 1) + 2) /
               4;
    }
    // A green site: the colour lies along its row or down its column.
    if (site_colour(x + 1, y) == colour) {
        return (at(raw, x - 1, y) + at(raw, x + 1, y) + 1) / 2;
    }
    return (at(raw, x, y - 1) + at(raw, x, y + 1) + 1) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    double sigma = 0.0;
    unsigned long long seed = 0;
    long width = 0;
    long height = 0;
    if (argc != 6 || !parse_sigma(argv[3], &sigma) || !parse_seed(argv[4], &seed) ||
        !parse_size(argv[5], &width, &height)) {
        static_cast<void>(std::fputs("usage: bayer_path IN OUT SIGMA SEED WIDTHxHEIGHT\n", stderr));
        return 2;
    }
    const auto pixels = static_cast<std::size_t>(width * height);
    std::vector<unsigned char> picture(pixels * 3);
    if (!read_frame("bayer_path", argv[1], &picture)) {
        return 1;
    }
    mosaic raw{std::vector<unsigned char>(pixels), width, height};
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            const auto pixel = static_cast<std::size_t>(y * width + x);
            raw.samples[pixel] = picture[pixel * 3 + static_cast<std::size_t>(site_colour(x, y))];
        }
    }
    noise_stream stream = seeded_stream(seed);
    add_noise(raw.samples.data(), pixels, sigma, &stream);
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            const auto pixel = static_cast<std::size_t>(y * width + x);
            for (int colour = 0; colour < 3; ++colour) {
                picture[pixel * 3 + static_cast<std::size_t>(colour)] =
                    static_cast<unsigned char>(interpolated(raw, x, y, colour));
            }
        }
    }
    return write_frame("bayer_path", argv[2], picture) ? 0 : 1;
}
