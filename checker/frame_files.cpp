#include "frame_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../formatted_output.h"
#include "judge/judge.h"

namespace {

// Opens a file to read as a frame: a regular file, of its size in bytes.
// -1, with the reason already on standard error, for one it cannot read.
int open_frame(const char *name, std::size_t *bytes)
{
    // Without blocking, so that a FIFO is refused instead of waited on.
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        report_file_trouble(name, std::strerror(errno));
        return -1;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        report_file_trouble(name,
                            S_ISDIR(status.st_mode) ? "is a directory" : "not a regular file");
        close(descriptor);
        return -1;
    }
    *bytes = static_cast<std::size_t>(status.st_size);
    return descriptor;
}

} // namespace

void report_file_trouble(const char *name, const char *reason)
{
    print_error("%s: %s: %s\n", checker_name, name, reason);
}

// Reads the file into frame_buffer when it has the frame's size; a file of
// another size is only measured. False, with the reason already on standard
// error, for a file that cannot be read as a frame.
bool read_frame(const char *name, std::size_t frame_size, unsigned char *frame_buffer,
                checked_frame *frame)
{
    const int descriptor = open_frame(name, &frame->bytes);
    if (descriptor < 0) {
        return false;
    }
    const char *reason = nullptr;
    const bool whole =
        frame->bytes != frame_size || read_fully(descriptor, frame_buffer, frame_size, &reason);
    close(descriptor);
    if (!whole) {
        report_file_trouble(name, reason);
        return false;
    }
    frame->has_figures = frame->bytes == frame_size;
    return true;
}

// A buffer for one frame. In huge pages where the kernel gives them on
// request: a frame read into 4 KiB pages costs a fault for each, which here
// costs more than checking it.
unsigned char *allocate_frame(std::size_t frame_size)
{
    constexpr std::size_t huge_page = std::size_t{2} << 20U;
    if (frame_size < huge_page) {
        return static_cast<unsigned char *>(std::malloc(frame_size));
    }
    const std::size_t size = (frame_size + huge_page - 1) / huge_page * huge_page;
    void *buffer = std::aligned_alloc(huge_page, size);
    if (buffer != nullptr) {
        static_cast<void>(madvise(buffer, size, MADV_HUGEPAGE));
    }
    return static_cast<unsigned char *>(buffer);
}
