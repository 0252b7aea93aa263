// Preloaded into the checker to act on its files while it runs, as another
// program or a slow disk would, at the first read(2) from a given file:
//   RESIZE_WHEN_READ=A RESIZE_FILE=B RESIZE_TO=N  file B is cut or grown to N
//                                                bytes before the first read of A
//   PAUSE_WHEN_READ=A PAUSE_MARK=M               before the first read of A, file
//                                                M is made, and the read waits
//                                                until M.read exists too
// Then the read goes on to the next read in line (the C library's, or a
// sanitizer's).
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using read_function = ssize_t (*)(int, void *, std::size_t);

read_function next_read = nullptr;
bool resized = false;
bool paused = false;

bool same_file(int descriptor, const char *name)
{
    struct stat open_file {};
    struct stat named_file {};
    return name != nullptr && fstat(descriptor, &open_file) == 0 && stat(name, &named_file) == 0 &&
           open_file.st_dev == named_file.st_dev && open_file.st_ino == named_file.st_ino;
}

// Leaves the mark, then waits for its answer, for 30 s at most.
void pause_at(const char *mark)
{
    const int made = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (made >= 0) {
        close(made);
    }
    std::array<char, 4096> answer{};
    static_cast<void>(std::snprintf(answer.data(), answer.size(), "%s.read", mark));
    struct stat status {};
    const timespec millisecond = {0, 1000000};
    for (int waited = 0; waited < 30000 && stat(answer.data(), &status) != 0; ++waited) {
        nanosleep(&millisecond, nullptr);
    }
}

} // namespace

// The parameters named as the C library's declaration names them.
extern "C" ssize_t read(int fd, void *buf, std::size_t nbytes)
{
    if (next_read == nullptr) {
        // dlsym hands functions back as void *.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
        next_read = reinterpret_cast<read_function>(dlsym(RTLD_NEXT, "read"));
        if (next_read == nullptr) {
            errno = ENOSYS;
            return -1;
        }
    }
    const char *target = std::getenv("RESIZE_FILE");
    const char *size = std::getenv("RESIZE_TO");
    if (!resized && target != nullptr && size != nullptr &&
        same_file(fd, std::getenv("RESIZE_WHEN_READ"))) {
        resized = true;
        if (truncate(target, std::strtol(size, nullptr, 10)) != 0) {
            return -1;
        }
    }
    const char *mark = std::getenv("PAUSE_MARK");
    if (!paused && mark != nullptr && same_file(fd, std::getenv("PAUSE_WHEN_READ"))) {
        paused = true;
        pause_at(mark);
    }
    return next_read(fd, buf, nbytes);
}
