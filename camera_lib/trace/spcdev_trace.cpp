// libspcdev_trace.so: preloaded in front of any libspcdev.so, the board's or
// the stand-in, it records each of the five calls as it starts and as it
// returns, and hands it on unchanged to the next definition in the loader's
// order. It changes no argument, result or errno, and prints nothing on
// standard output; it writes to SPCDEV_TRACE_FILE, opened for appending, or
// else to standard error.
//
// One line per event, each written with one write(2) as it happens:
//   @<us since the first call>us start  <call> <arguments>
//   @<us since the first call>us return <call> <arguments> -> <result> ... took=<us>us
// A call that crashes or hangs is the last one started and never returned.
// After a grab that returned 0 the return line gives frame=zero or
// frame=data and the frame's 64-bit FNV-1a checksum.
//
// Plain C library calls only, so that it loads no C++ runtime.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "../spcdev.h"

#define SPCDEV_EXPORT __attribute__((visibility("default")))

namespace {

int trace_descriptor = -1;
// When the first call came in; the stamps count from it, so the first line
// reads @0us.
timespec first_call{};
bool first_call_seen = false;

long long microseconds_between(const timespec &from, const timespec &to)
{
    return (static_cast<long long>(to.tv_sec) - from.tv_sec) * 1000000LL +
           (to.tv_nsec - from.tv_nsec) / 1000;
}

timespec now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time;
}

// At the first call: where the lines go.
void start_trace()
{
    if (trace_descriptor >= 0) {
        return;
    }
    trace_descriptor = STDERR_FILENO;
    const char *path = std::getenv("SPCDEV_TRACE_FILE");
    if (path != nullptr && *path != '\0') {
        const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (file >= 0) {
            trace_descriptor = file;
        }
    }
}

// One event: its time stamp, then the formatted rest, then a newline, in one
// write(2). A line too long for the buffer is cut short but still ends.
// A printf-style wrapper, its formats checked by the compiler.
// NOLINTBEGIN(cert-dcl50-cpp,cppcoreguidelines-pro-bounds-array-to-pointer-decay)
__attribute__((format(printf, 2, 3))) void trace_event(const timespec &at, const char *format, ...)
{
    std::array<char, 512> line{};
    if (!first_call_seen) {
        first_call = at;
        first_call_seen = true;
    }
    const int stamp =
        std::snprintf(line.data(), line.size(), "@%lldus ", microseconds_between(first_call, at));
    if (stamp < 0) {
        return;
    }
    std::va_list arguments;
    va_start(arguments, format);
    const int rest = std::vsnprintf(
        line.data() + stamp, line.size() - static_cast<std::size_t>(stamp), format, arguments);
    va_end(arguments);
    if (rest < 0) {
        return;
    }
    std::size_t length = static_cast<std::size_t>(stamp) + static_cast<std::size_t>(rest);
    if (length > line.size() - 2) {
        length = line.size() - 2;
    }
    line[length] = '\n';
    // Best effort: a trace that cannot be written changes nothing of the run.
    const ssize_t written = write(trace_descriptor, line.data(), length + 1);
    static_cast<void>(written);
}
// NOLINTEND(cert-dcl50-cpp,cppcoreguidelines-pro-bounds-array-to-pointer-decay)

// The next definition of a call, after this library in the loader's order.
// Without one the process cannot go on: that is said once, in the trace and
// on standard error, and the process ends.
void *next_definition(const char *call)
{
    void *next = dlsym(RTLD_NEXT, call);
    if (next != nullptr) {
        return next;
    }
    trace_event(now(), "error %s: no libspcdev.so after the tracer defines it", call);
    std::array<char, 256> message{};
    const int length = std::snprintf(
        message.data(), message.size(),
        "libspcdev_trace: no libspcdev.so after the tracer defines %s; preload the tracer "
        "in front of the camera library, do not put it in its place\n",
        call);
    if (length > 0) {
        const ssize_t written =
            write(STDERR_FILENO, message.data(),
                  std::min(static_cast<std::size_t>(length), message.size() - 1));
        static_cast<void>(written);
    }
    _exit(127);
}

template <typename function> function next_call(function *cached, const char *call)
{
    if (*cached == nullptr) {
        *cached = reinterpret_cast<function>(next_definition(call)); // NOLINT(*-reinterpret-cast)
    }
    return *cached;
}

// Text of a value that the caller passes by address: "null" for none.
using shown_text = std::array<char, 48>;

shown_text shown_value(const std::int32_t *value)
{
    shown_text shown{};
    if (value == nullptr) {
        static_cast<void>(std::snprintf(shown.data(), shown.size(), "null"));
    } else {
        static_cast<void>(
            std::snprintf(shown.data(), shown.size(), "%d", static_cast<int>(*value)));
    }
    return shown;
}

shown_text shown_params(const cam_params *params)
{
    shown_text shown{};
    if (params == nullptr) {
        static_cast<void>(std::snprintf(shown.data(), shown.size(), "null"));
    } else {
        static_cast<void>(std::snprintf(
            shown.data(), shown.size(), "{%d,%d,%d}", static_cast<int>(params->height),
            static_cast<int>(params->width), static_cast<int>(params->option)));
    }
    return shown;
}

// Whether the frame holds only zero bytes, and its 64-bit FNV-1a checksum.
struct frame_digest {
    bool all_zero;
    std::uint64_t checksum;
};

frame_digest digest(const char *frame, std::size_t size)
{
    frame_digest result{true, 0xcbf29ce484222325ULL};
    for (std::size_t index = 0; index < size; ++index) {
        const auto byte = static_cast<unsigned char>(frame[index]);
        result.all_zero = result.all_zero && byte == 0;
        result.checksum = (result.checksum ^ byte) * 0x100000001b3ULL;
    }
    return result;
}

using init_function = vio_handle (*)();
using open_function = std::int32_t (*)(vio_handle, std::int32_t, std::int32_t, std::int32_t,
                                       cam_params *, std::int32_t *, std::int32_t *);
using grab_function = std::int32_t (*)(vio_handle, char *, std::int32_t, std::int32_t,
                                       std::int32_t);
using handle_function = std::int32_t (*)(vio_handle);

init_function next_init = nullptr;
open_function next_open = nullptr;
grab_function next_grab = nullptr;
handle_function next_close = nullptr;
handle_function next_release = nullptr;

// close and release: one handle in, a result out.
std::int32_t trace_handle_call(handle_function *cached, const char *call, vio_handle vio)
{
    start_trace();
    handle_function library_call = next_call(cached, call);
    const timespec started = now();
    trace_event(started, "start %s vio=%p", call, vio);
    const std::int32_t result = library_call(vio);
    const int saved_errno = errno;
    const timespec returned = now();
    trace_event(returned, "return %s vio=%p -> %d took=%lldus", call, vio, static_cast<int>(result),
                microseconds_between(started, returned));
    errno = saved_errno;
    return result;
}

} // namespace

extern "C" {

SPCDEV_EXPORT vio_handle sp_init_vio_module()
{
    start_trace();
    init_function library_call = next_call(&next_init, "sp_init_vio_module");
    const timespec started = now();
    trace_event(started, "start sp_init_vio_module");
    vio_handle result = library_call();
    const int saved_errno = errno;
    const timespec returned = now();
    trace_event(returned, "return sp_init_vio_module -> %p took=%lldus", result,
                microseconds_between(started, returned));
    errno = saved_errno;
    return result;
}

SPCDEV_EXPORT std::int32_t sp_open_camera_v2(vio_handle vio, std::int32_t option0,
                                             std::int32_t host_index, std::int32_t option1,
                                             cam_params *params, std::int32_t *width,
                                             std::int32_t *height)
{
    start_trace();
    open_function library_call = next_call(&next_open, "sp_open_camera_v2");
    const timespec started = now();
    trace_event(started,
                "start sp_open_camera_v2 vio=%p option0=%d host=%d option1=%d params=%s "
                "width=%s height=%s",
                vio, static_cast<int>(option0), static_cast<int>(host_index),
                static_cast<int>(option1), shown_params(params).data(), shown_value(width).data(),
                shown_value(height).data());
    const std::int32_t result =
        library_call(vio, option0, host_index, option1, params, width, height);
    const int saved_errno = errno;
    const timespec returned = now();
    trace_event(returned,
                "return sp_open_camera_v2 vio=%p host=%d -> %d width=%s height=%s took=%lldus", vio,
                static_cast<int>(host_index), static_cast<int>(result), shown_value(width).data(),
                shown_value(height).data(), microseconds_between(started, returned));
    errno = saved_errno;
    return result;
}

SPCDEV_EXPORT std::int32_t sp_vio_get_frame(vio_handle vio, char *frame, std::int32_t width,
                                            std::int32_t height, std::int32_t grab_option)
{
    start_trace();
    grab_function library_call = next_call(&next_grab, "sp_vio_get_frame");
    const timespec started = now();
    trace_event(started, "start sp_vio_get_frame vio=%p frame=%p width=%d height=%d option=%d", vio,
                static_cast<void *>(frame), static_cast<int>(width), static_cast<int>(height),
                static_cast<int>(grab_option));
    const std::int32_t result = library_call(vio, frame, width, height, grab_option);
    const int saved_errno = errno;
    const timespec returned = now();
    const long long took = microseconds_between(started, returned);
    if (result == 0 && frame != nullptr && width > 0 && height > 0) {
        // An NV12 frame: full-size luma, half-height interleaved chroma.
        const frame_digest seen = digest(frame, static_cast<std::size_t>(width) *
                                                    static_cast<std::size_t>(height) * 3 / 2);
        trace_event(returned,
                    "return sp_vio_get_frame vio=%p -> %d frame=%s fnv1a64=%016llx took=%lldus",
                    vio, static_cast<int>(result), seen.all_zero ? "zero" : "data",
                    static_cast<unsigned long long>(seen.checksum), took);
    } else {
        trace_event(returned, "return sp_vio_get_frame vio=%p -> %d took=%lldus", vio,
                    static_cast<int>(result), took);
    }
    errno = saved_errno;
    return result;
}

SPCDEV_EXPORT std::int32_t sp_vio_close(vio_handle vio)
{
    return trace_handle_call(&next_close, "sp_vio_close", vio);
}

SPCDEV_EXPORT std::int32_t sp_release_vio_module(vio_handle vio)
{
    return trace_handle_call(&next_release, "sp_release_vio_module", vio);
}

} // extern "C"
