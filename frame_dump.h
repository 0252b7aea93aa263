// The grab step: one frame from each open camera, each written to a raw file.
#ifndef FRAME_DUMP_H
#define FRAME_DUMP_H

#include <cstddef>
#include <cstdint>

#include "camera_lib/spcdev.h"

constexpr std::int32_t frame_width = 1920;
constexpr std::int32_t frame_height = 1080;
// NV12: a full-size luma plane followed by a half-height interleaved chroma plane.
constexpr std::size_t frame_size = std::size_t{frame_width} * frame_height * 3 / 2;

enum class grab_outcome { completed, no_buffers };

// Borrows both handles for the call; closes and releases nothing.
grab_outcome grab_and_save_frames(vio_handle vio0, vio_handle vio1);

#endif
