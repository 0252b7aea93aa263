// Preloaded into the checker to change a file's size while it runs, as
// another program writing it would: at the first read(2) from the file
// RESIZE_WHEN_READ, the file RESIZE_FILE is cut or grown to RESIZE_TO bytes,
// and the read goes on to the next read in line (the C library's, or a
// sanitizer's).
#include <cstdlib>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using read_function = ssize_t (*)(int, void *, std::size_t);

read_function next_read = nullptr;
bool resized = false;

bool same_file(int descriptor, const char *name)
{
    struct stat open_file {};
    struct stat named_file {};
    return fstat(descriptor, &open_file) == 0 && stat(name, &named_file) == 0 &&
           open_file.st_dev == named_file.st_dev && open_file.st_ino == named_file.st_ino;
}

} // namespace

extern "C" ssize_t read(int descriptor, void *buffer, std::size_t count)
{
    if (next_read == nullptr) {
        // dlsym hands functions back as void *.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
        next_read = reinterpret_cast<read_function>(dlsym(RTLD_NEXT, "read"));
        if (next_read == nullptr) {
            return -1;
        }
    }
    const char *trigger = std::getenv("RESIZE_WHEN_READ");
    const char *target = std::getenv("RESIZE_FILE");
    const char *size = std::getenv("RESIZE_TO");
    if (!resized && trigger != nullptr && target != nullptr && size != nullptr &&
        same_file(descriptor, trigger)) {
        resized = true;
        if (truncate(target, std::strtol(size, nullptr, 10)) != 0) {
            return -1;
        }
    }
    return next_read(descriptor, buffer, count);
}
