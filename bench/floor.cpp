// The least a capture can cost: two zero-filled frame buffers, each filled
// the way a camera delivers a frame and written to its file with one
// write(2), and nothing else. The benchmark sets the program's figures beside
// these. Without the fill the kernel would never back the buffers with memory,
// and the floor would be a capture that holds no frame.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t frame_size = std::size_t{1920} * 1080 * 3 / 2;
constexpr int camera_byte = 0x80;

bool write_frame(const char *file_name, const char *frame)
{
    const int file = open(file_name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0) {
        return false;
    }
    const bool written = write(file, frame, frame_size) == static_cast<ssize_t>(frame_size);
    return close(file) == 0 && written;
}

} // namespace

int main()
{
    char *frame0 = static_cast<char *>(std::calloc(frame_size, 1));
    char *frame1 = static_cast<char *>(std::calloc(frame_size, 1));
    if (frame0 == nullptr || frame1 == nullptr) {
        std::free(frame0);
        std::free(frame1);
        return 1;
    }
    std::memset(frame0, camera_byte, frame_size);
    std::memset(frame1, camera_byte, frame_size);
    const bool saved = write_frame("cam0_1920x1080_nv12.yuv", frame0) &&
                       write_frame("cam1_1920x1080_nv12.yuv", frame1);
    std::free(frame0);
    std::free(frame1);
    return saved ? 0 : 1;
}
