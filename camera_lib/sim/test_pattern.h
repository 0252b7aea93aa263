// The stand-in cameras' picture: colour bars with the host's index drawn in,
// so that a saved frame shows at a glance which camera it came from.
#ifndef CAMERA_LIB_SIM_TEST_PATTERN_H
#define CAMERA_LIB_SIM_TEST_PATTERN_H

#include <cstddef>
#include <cstdint>

// Fills one packed NV12 frame of width x height (both even):
// width * height * 3 / 2 bytes. Host 1 sees the scene from a little to the
// side of host 0, shifted along the rows, and each view shows its digit.
void fill_test_pattern(char *frame, std::int32_t width, std::int32_t height,
                       std::int32_t host_index);

#endif
