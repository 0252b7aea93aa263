#include "frame_dump.h"

#include "formatted_output.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int32_t grab_option = 2000;
constexpr const char *cam0_file_name = "cam0_1920x1080_nv12.yuv";
constexpr const char *cam1_file_name = "cam1_1920x1080_nv12.yuv";
constexpr const char *cam0_saved_line = "saved cam0_1920x1080_nv12.yuv";
constexpr const char *cam1_saved_line = "saved cam1_1920x1080_nv12.yuv";

// Whether the name still stands for the very file behind the descriptor,
// and that file is a regular one the run may have created.
bool names_written_file(const char *file_name, const struct stat &opened)
{
    struct stat named {};
    return S_ISREG(opened.st_mode) && lstat(file_name, &named) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// A file that cannot be opened is passed over in silence. A frame that did not
// reach the file whole is reported and the file emptied through its own
// descriptor, so that no partial frame is left under a frame's name or behind
// a link. The name is removed only while it is that regular file: a symbolic
// link or a FIFO standing there is the user's and stays.
void save_frame(const char *file_name, const char *saved_line, const char *frame)
{
    std::FILE *file = std::fopen(file_name, "wb");
    if (file == nullptr) {
        return;
    }
    struct stat opened {};
    const bool known = fstat(fileno(file), &opened) == 0;
    // Unbuffered, so the frame goes to the file in one write(2) straight from
    // the buffer instead of being split and copied through the stream's buffer.
    // Should that fail, the frame still arrives whole, only in more writes.
    static_cast<void>(std::setvbuf(file, nullptr, _IONBF, 0));
    const bool written = std::fwrite(frame, 1, frame_size, file) == frame_size;
    if (!written) {
        // A device such as /dev/full cannot be truncated and holds nothing anyway.
        const int truncated = ftruncate(fileno(file), 0);
        static_cast<void>(truncated);
    }
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        print_formatted("[Error] write failed: %s\n", file_name);
        // The failure is reported already; a file that cannot be removed stays.
        if (known && names_written_file(file_name, opened)) {
            static_cast<void>(std::remove(file_name));
        }
        return;
    }
    std::puts(saved_line);
}

} // namespace

grab_outcome grab_and_save_frames(vio_handle vio0, vio_handle vio1)
{
    char *frame0 = static_cast<char *>(std::calloc(frame_size, 1));
    char *frame1 = static_cast<char *>(std::calloc(frame_size, 1));
    if (frame0 == nullptr || frame1 == nullptr) {
        std::puts("[Error] malloc failed!");
        std::free(frame0);
        std::free(frame1);
        return grab_outcome::no_buffers;
    }

    const std::int32_t ret0 =
        sp_vio_get_frame(vio0, frame0, frame_width, frame_height, grab_option);
    const std::int32_t ret1 =
        sp_vio_get_frame(vio1, frame1, frame_width, frame_height, grab_option);
    print_formatted("sp_vio_get_frame cam0 ret=%d\n", static_cast<int>(ret0));
    print_formatted("sp_vio_get_frame cam1 ret=%d\n", static_cast<int>(ret1));

    if (ret0 == 0) {
        save_frame(cam0_file_name, cam0_saved_line, frame0);
    }
    if (ret1 == 0) {
        save_frame(cam1_file_name, cam1_saved_line, frame1);
    }

    std::free(frame0);
    std::free(frame1);
    return grab_outcome::completed;
}
