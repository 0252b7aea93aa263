// The five calls of the board's camera library, libspcdev.so, as this
// program uses them. C linkage and fixed-width types keep the same source
// linking against the board's library and against our stand-in.
#ifndef CAMERA_LIB_SPCDEV_H
#define CAMERA_LIB_SPCDEV_H

#include <cstdint>

extern "C" {

// Opaque handle of one video-input module; null means creation failed.
using vio_handle = void *;

// Open parameters, three signed 32-bit integers in this order.
struct cam_params {
    std::int32_t height;
    std::int32_t width;
    std::int32_t option; // passed unchanged; its meaning is the library's
};

vio_handle sp_init_vio_module();

// option0 and option1 are passed unchanged; their meaning is the library's.
std::int32_t sp_open_camera_v2(vio_handle vio, std::int32_t option0, std::int32_t host_index,
                               std::int32_t option1, cam_params *params, std::int32_t *width,
                               std::int32_t *height);

// Fills frame with one whole NV12 frame of width x height when it returns 0.
std::int32_t sp_vio_get_frame(vio_handle vio, char *frame, std::int32_t width, std::int32_t height,
                              std::int32_t grab_option);

std::int32_t sp_vio_close(vio_handle vio);

std::int32_t sp_release_vio_module(vio_handle vio);

} // extern "C"

#endif
