// Preloaded into the soak to stand in for a boot of the test's own: the
// kernel's files that tell the boot are read from the test's files instead.
//   SHIM_BOOT_ID_FILE=F  /proc/sys/kernel/random/boot_id is read from F
//   SHIM_UPTIME_FILE=F   /proc/uptime is read from F
// Every other open goes on to the next open in line (the C library's, or a
// sanitizer's), as it was asked.
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>

namespace {

using open_function = int (*)(const char *, int, ...);
using openat_function = int (*)(int, const char *, int, ...);

// The test's file in place of path, or path itself.
const char *mapped(const char *path)
{
    struct mapping {
        const char *kernel_file;
        const char *variable;
    };
    static constexpr std::array<mapping, 2> mappings = {
        {{"/proc/sys/kernel/random/boot_id", "SHIM_BOOT_ID_FILE"},
         {"/proc/uptime", "SHIM_UPTIME_FILE"}}};
    for (const mapping &each : mappings) {
        const char *file = std::getenv(each.variable);
        if (path != nullptr && file != nullptr && std::strcmp(path, each.kernel_file) == 0) {
            return file;
        }
    }
    return path;
}

// The mode, where the flags ask for one.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
int mode_of(int flags, va_list arguments)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, int) : 0;
}

template <typename function> function next(const char *name)
{
    // dlsym hands functions back as void *.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    return reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
}

int open_next(const char *name, const char *path, int flags, int mode)
{
    const auto call = next<open_function>(name);
    if (call == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return call(mapped(path), flags, mode);
}

int openat_next(const char *name, int directory, const char *path, int flags, int mode)
{
    const auto call = next<openat_function>(name);
    if (call == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return call(directory, mapped(path), flags, mode);
}

} // namespace

// The parameters named as the C library's declarations name them.
// NOLINTBEGIN(cert-dcl50-cpp,cppcoreguidelines-pro-type-vararg,cppcoreguidelines-pro-bounds-array-to-pointer-decay)
extern "C" int open(const char *file, int oflag, ...)
{
    va_list arguments;
    va_start(arguments, oflag);
    const int mode = mode_of(oflag, arguments);
    va_end(arguments);
    return open_next("open", file, oflag, mode);
}

extern "C" int open64(const char *file, int oflag, ...)
{
    va_list arguments;
    va_start(arguments, oflag);
    const int mode = mode_of(oflag, arguments);
    va_end(arguments);
    return open_next("open64", file, oflag, mode);
}

extern "C" int openat(int fd, const char *file, int oflag, ...)
{
    va_list arguments;
    va_start(arguments, oflag);
    const int mode = mode_of(oflag, arguments);
    va_end(arguments);
    return openat_next("openat", fd, file, oflag, mode);
}

extern "C" int openat64(int fd, const char *file, int oflag, ...)
{
    va_list arguments;
    va_start(arguments, oflag);
    const int mode = mode_of(oflag, arguments);
    va_end(arguments);
    return openat_next("openat64", fd, file, oflag, mode);
}
// NOLINTEND(cert-dcl50-cpp,cppcoreguidelines-pro-type-vararg,cppcoreguidelines-pro-bounds-array-to-pointer-decay)

// What the fortified headers call for an open without a mode: the C
// library's own names.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __open_2(const char *file, int oflag)
{
    return open_next("open", file, oflag, 0);
}

extern "C" int __open64_2(const char *file, int oflag)
{
    return open_next("open64", file, oflag, 0);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
