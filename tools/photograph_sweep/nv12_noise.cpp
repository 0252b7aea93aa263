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
#include <cstdio>
#include <vector>

#include "frame_io.h"
#include "sensor_noise.h"

int main(int argc, char **argv)
{
    double luma_sigma = 0.0;
    double chroma_sigma = 0.0;
    unsigned long long seed = 0;
    long width = 1920;
    long height = 1080;
    if ((argc != 6 && argc != 7) || !parse_sigma(argv[3], &luma_sigma) ||
        !parse_sigma(argv[4], &chroma_sigma) || !parse_seed(argv[5], &seed) ||
        (argc == 7 && !parse_size(argv[6], &width, &height))) {
        static_cast<void>(std::fputs(
            "usage: nv12_noise IN OUT LUMA_SIGMA CHROMA_SIGMA SEED [WIDTHxHEIGHT]\n", stderr));
        return 2;
    }
    const auto luma_count = static_cast<std::size_t>(width * height);
    std::vector<unsigned char> frame(luma_count * 3 / 2);
    if (!read_frame("nv12_noise", argv[1], &frame)) {
        return 1;
    }
    noise_stream luma_stream = seeded_stream(seed * 2);
    noise_stream chroma_stream = seeded_stream(seed * 2 + 1);
    add_noise(frame.data(), luma_count, luma_sigma, &luma_stream);
    add_noise(frame.data() + luma_count, luma_count / 2, chroma_sigma, &chroma_stream);
    return write_frame("nv12_noise", argv[2], frame) ? 0 : 1;
}
