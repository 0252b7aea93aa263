// A libspcdev.so of someone else's, left in the directory where the program
// runs: loading it runs its constructor, which leaves a mark file there.
#include <cstdint>
#include <cstdio>

#include "../camera_lib/spcdev.h"

namespace {

__attribute__((constructor)) void leave_mark()
{
    std::FILE *mark = std::fopen("planted_library_ran", "w");
    if (mark != nullptr) {
        static_cast<void>(std::fclose(mark));
    }
}

} // namespace

// The calls exist only so that the program links and starts with it.
extern "C" {

vio_handle sp_init_vio_module()
{
    return nullptr;
}

std::int32_t sp_open_camera_v2(vio_handle /*vio*/, std::int32_t /*option0*/,
                               std::int32_t /*host_index*/, std::int32_t /*option1*/,
                               cam_params * /*params*/, std::int32_t * /*width*/,
                               std::int32_t * /*height*/)
{
    return -1;
}

std::int32_t sp_vio_get_frame(vio_handle /*vio*/, char * /*frame*/, std::int32_t /*width*/,
                              std::int32_t /*height*/, std::int32_t /*grab_option*/)
{
    return -1;
}

std::int32_t sp_vio_close(vio_handle /*vio*/)
{
    return -1;
}

std::int32_t sp_release_vio_module(vio_handle /*vio*/)
{
    return -1;
}

} // extern "C"
