// A sensor's noise on the stand-in's picture, which light through a lens
// always carries and a drawn picture never does.
#ifndef CAMERA_LIB_SIM_SENSOR_NOISE_H
#define CAMERA_LIB_SIM_SENSOR_NOISE_H

#include <cstddef>
#include <cstdint>

// The noise a stand-in camera's picture carries unless told otherwise, in
// levels: as much as a good sensor shows in daylight.
constexpr long default_noise_sigma = 3;

// What seeds one picture's noise: whose it is (a host's index) and the
// run's number, so that the two cameras and two runs differ.
std::uint64_t noise_seed(std::int32_t owner, long run);

// Adds noise of sigma levels (1 to 64) to every sample of a packed NV12
// frame of width x height (width at most 1920), clipped to 0..255: the
// same for the same seed, and no two rows' noise alike, so that rows the
// picture repeats never come out byte for byte the same.
void add_sensor_noise(char *frame, std::size_t width, std::size_t height, std::uint64_t seed,
                      long sigma);

#endif
