/*
 * Works out frame sizes in whole numbers: rounding 1080 up to 16 gives 1088.
 */
#include "geometry.h"

long round_up(long value, long multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

std::size_t nv12_size(frame_geometry geometry)
{
    return static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height) *
           3 / 2;
}
