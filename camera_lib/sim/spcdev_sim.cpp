// Stand-in for the board's libspcdev.so: a pair of cameras on hosts 0 and 1
// that deliver a test pattern, so the program runs and is tested anywhere.
//
// Environment, read at each call:
//   SPCDEV_SIM_INIT_FAIL=N             the Nth sp_init_vio_module call returns null
//   SPCDEV_SIM_OPEN_RESULT_HOST0=R     sp_open_camera_v2 on host 0 returns R (host 1 alike)
//   SPCDEV_SIM_GRAB_RESULT_HOST0=R     sp_vio_get_frame on host 0's camera returns R
//   SPCDEV_SIM_OPEN_FAULT_HOST0=F      sp_open_camera_v2 on host 0 faults (host 1 alike):
//                                      F is crash (SIGSEGV) or hang (never returns)
//   SPCDEV_SIM_GRAB_FAULT_HOST0=F      sp_vio_get_frame on host 0's camera faults alike
//   SPCDEV_SIM_CLOSE_FAULT_HOST0=F     sp_vio_close on the handle open on host 0 faults alike
//   SPCDEV_SIM_GRAB_BLANK_HOST0=1      sp_vio_get_frame on host 0's camera returns 0 and
//                                      leaves the buffer untouched (host 1 alike)
//   SPCDEV_SIM_GRAB_CONSTANT_HOST0=1   host 0's camera delivers one uniform colour
//   SPCDEV_SIM_GRAB_LUMA_ONLY_HOST0=1  host 0's camera delivers its luma plane, chroma all 0
//   SPCDEV_SIM_GRAB_STRIDE_HOST0=S     host 0's camera writes its rows S bytes apart
//                                      (width < S <= 2 x width), cut off at the buffer's end
//   SPCDEV_SIM_GRAB_SOURCE_HOST1=0     host 1's camera delivers host 0's picture (and
//                                      the other way round)
//   SPCDEV_SIM_TRACE=PATH              append one line per call to PATH
//   SPCDEV_SIM_TRACE_KEEP_OPEN=1       open PATH at the first call and keep it open,
//                                      as a library does with its log
//   SPCDEV_SIM_ALARM_EVERY_MS=N        from the first sp_init_vio_module on, SIGALRM
//                                      every N ms, caught by a handler that does nothing
//   SPCDEV_SIM_ALARM_AFTER_MS=N        the same with one SIGALRM only, N ms after
// An injected nonzero result leaves the camera and the frame buffer untouched.
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include "../../formatted_output.h"
#include "../spcdev.h"
#include "test_pattern.h"

#define SPCDEV_EXPORT __attribute__((visibility("default")))

namespace {

// Results of calls the stand-in refuses.
constexpr std::int32_t result_unknown_handle = -1;
constexpr std::int32_t result_bad_host = -2;
constexpr std::int32_t result_busy = -3;
constexpr std::int32_t result_bad_geometry = -4;
constexpr std::int32_t result_not_open = -5;
constexpr std::int32_t result_null_buffer = -6;

constexpr std::int32_t sim_width = 1920;
constexpr std::int32_t sim_height = 1080;
constexpr std::int32_t host_count = 2;
constexpr std::int32_t not_open = -1;

struct vio_module {
    bool in_use;
    int id;            // names the handle in the trace: h1, h2, ...
    std::int32_t host; // the host opened on this handle, or not_open
};

// A fixed table instead of heap handles: a caller that never releases leaks nothing.
std::array<vio_module, 8> modules{};
int init_calls = 0;
int created_modules = 0;

vio_module *find_module(const void *vio)
{
    for (vio_module &module : modules) {
        if (&module == vio && module.in_use) {
            return &module;
        }
    }
    return nullptr;
}

bool host_in_use(std::int32_t host)
{
    for (const vio_module &module : modules) {
        if (module.in_use && module.host == host) {
            return true;
        }
    }
    return false;
}

// Reads a whole decimal integer from the environment; unset, empty or
// malformed gives false (a malformed one is also reported on stderr).
bool env_int(const char *name, long *value)
{
    const char *text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) {
        // "spcdev stand-in" also tells the install step that a file is ours.
        print_error("spcdev stand-in: ignoring %s=%s\n", name, text);
        return false;
    }
    *value = parsed;
    return true;
}

// The result injected through the variable for host 0 or host 1, or 0 when none is set.
std::int32_t injected_result(std::int32_t host, const char *host0_variable,
                             const char *host1_variable)
{
    long value = 0;
    return env_int(host == 0 ? host0_variable : host1_variable, &value)
               ? static_cast<std::int32_t>(value)
               : 0;
}

long long microseconds_since_first_call()
{
    static timespec first{};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (first.tv_sec == 0 && first.tv_nsec == 0) {
        first = now;
    }
    return (static_cast<long long>(now.tv_sec) - first.tv_sec) * 1000000LL +
           (now.tv_nsec - first.tv_nsec) / 1000;
}

// One line of the trace, built in place; a line too long for it is cut short.
// Plain characters and std::to_chars keep the stand-in free of the C++ runtime
// library, so that loading it costs a capture next to nothing.
// The line is begun as the call comes in, which is the time it is stamped with.
struct trace_line {
    std::array<char, 256> text{};
    std::size_t length = 0;
    long long called_at = microseconds_since_first_call();
};

trace_line &operator<<(trace_line &line, const char *text)
{
    for (; *text != '\0' && line.length + 1 < line.text.size(); ++text) {
        line.text[line.length++] = *text;
    }
    return line;
}

trace_line &operator<<(trace_line &line, long long value)
{
    char *const begin = line.text.data() + line.length;
    char *const last = line.text.data() + line.text.size() - 1;
    const std::to_chars_result converted = std::to_chars(begin, last, value);
    if (converted.ec == std::errc()) {
        line.length = static_cast<std::size_t>(converted.ptr - line.text.data());
    }
    return line;
}

// "h1" for a live handle, "unknown" for anything else.
struct handle_name {
    const void *vio;
};

trace_line &operator<<(trace_line &line, handle_name name)
{
    const vio_module *module = find_module(name.vio);
    return module != nullptr ? line << "h" << module->id : line << "unknown";
}

// An integer that the caller passes by address.
struct value_at {
    const std::int32_t *value;
};

trace_line &operator<<(trace_line &line, value_at at)
{
    return at.value != nullptr ? line << *at.value : line << "null";
}

// Tracing is best effort: a trace that cannot be written changes no result.
// A trace kept open stays so until the process ends, each line flushed as written.
void trace(trace_line &line)
{
    line << " @" << line.called_at << "us\n";
    const char *path = std::getenv("SPCDEV_SIM_TRACE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    long keep_open = 0;
    if (env_int("SPCDEV_SIM_TRACE_KEEP_OPEN", &keep_open) && keep_open != 0) {
        static std::FILE *kept = nullptr;
        if (kept == nullptr) {
            kept = std::fopen(path, "a");
        }
        if (kept != nullptr) {
            static_cast<void>(std::fwrite(line.text.data(), 1, line.length, kept));
            static_cast<void>(std::fflush(kept));
        }
        return;
    }
    std::FILE *file = std::fopen(path, "a");
    if (file == nullptr) {
        return;
    }
    static_cast<void>(std::fwrite(line.text.data(), 1, line.length, file));
    static_cast<void>(std::fclose(file));
}

enum class fault { none, crash, hang };

// The fault asked for through the variable for host 0 or host 1.
fault injected_fault(std::int32_t host, const char *host0_variable, const char *host1_variable)
{
    const char *text = std::getenv(host == 0 ? host0_variable : host1_variable);
    if (text == nullptr) {
        return fault::none;
    }
    if (std::strcmp(text, "crash") == 0) {
        return fault::crash;
    }
    if (std::strcmp(text, "hang") == 0) {
        return fault::hang;
    }
    return fault::none;
}

// Ends the call the way a faulty library does: the call's trace line, with
// the fault in place of a result, is the last thing it writes.
[[noreturn]] void fail_inside_call(trace_line &line, fault what)
{
    line << " -> " << (what == fault::crash ? "crash" : "hang");
    trace(line);
    if (what == fault::crash) {
        // With its default action, so that no sanitizer's handler turns the
        // crash into an exit.
        static_cast<void>(std::signal(SIGSEGV, SIG_DFL));
        static_cast<void>(std::raise(SIGSEGV));
    }
    for (;;) {
        sleep(3600);
    }
}

void ignore_alarm(int /*signal*/) {}

// Like a library that runs a timer of its own: its signals reach a handler,
// so they cut short any sleep of the caller's that is under way.
void start_alarms()
{
    long every_ms = 0;
    long after_ms = 0;
    const bool repeating = env_int("SPCDEV_SIM_ALARM_EVERY_MS", &every_ms) && every_ms > 0;
    const bool once = env_int("SPCDEV_SIM_ALARM_AFTER_MS", &after_ms) && after_ms > 0;
    if (!repeating && !once) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = ignore_alarm;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    static_cast<void>(sigaction(SIGALRM, &action, nullptr));
    const long first_ms = repeating ? every_ms : after_ms;
    itimerval timer{};
    timer.it_value = {first_ms / 1000, first_ms % 1000 * 1000};
    if (repeating) {
        timer.it_interval = timer.it_value;
    }
    static_cast<void>(setitimer(ITIMER_REAL, &timer, nullptr));
}

std::int32_t open_camera(vio_handle vio, std::int32_t host, const cam_params *params,
                         const std::int32_t *width, const std::int32_t *height)
{
    vio_module *module = find_module(vio);
    if (module == nullptr) {
        return result_unknown_handle;
    }
    if (host < 0 || host >= host_count) {
        return result_bad_host;
    }
    const std::int32_t injected =
        injected_result(host, "SPCDEV_SIM_OPEN_RESULT_HOST0", "SPCDEV_SIM_OPEN_RESULT_HOST1");
    if (injected != 0) {
        return injected;
    }
    if (module->host != not_open || host_in_use(host)) {
        return result_busy;
    }
    if (params == nullptr || width == nullptr || height == nullptr || params->width != sim_width ||
        params->height != sim_height || *width != sim_width || *height != sim_height) {
        return result_bad_geometry;
    }
    module->host = host;
    return 0;
}

// Faults of the picture itself, each a camera's or a library's that still
// reports a whole frame.
void deliver_frame(char *frame, std::int32_t host)
{
    constexpr std::size_t luma_size = std::size_t{sim_width} * sim_height;
    constexpr std::size_t frame_size = luma_size * 3 / 2;
    long source = host;
    if (!env_int(host == 0 ? "SPCDEV_SIM_GRAB_SOURCE_HOST0" : "SPCDEV_SIM_GRAB_SOURCE_HOST1",
                 &source) ||
        source < 0 || source >= host_count) {
        source = host;
    }
    if (injected_result(host, "SPCDEV_SIM_GRAB_CONSTANT_HOST0", "SPCDEV_SIM_GRAB_CONSTANT_HOST1") !=
        0) {
        // A solid red, as a stuck test pattern gives it.
        std::memset(frame, 81, luma_size);
        for (std::size_t index = luma_size; index < frame_size; index += 2) {
            frame[index] = 90;
            frame[index + 1] = static_cast<char>(240);
        }
        return;
    }
    fill_test_pattern(frame, sim_width, sim_height, static_cast<std::int32_t>(source));
    if (injected_result(host, "SPCDEV_SIM_GRAB_LUMA_ONLY_HOST0",
                        "SPCDEV_SIM_GRAB_LUMA_ONLY_HOST1") != 0) {
        std::memset(frame + luma_size, 0, frame_size - luma_size);
    }
    const std::int32_t stride =
        injected_result(host, "SPCDEV_SIM_GRAB_STRIDE_HOST0", "SPCDEV_SIM_GRAB_STRIDE_HOST1");
    if (stride > sim_width && stride <= 2 * sim_width) {
        // Each packed row moved out to its padded place, the last first, so
        // that no row is overwritten before it moves; what lies beyond the
        // buffer's end is lost, the padding left zero.
        const auto row_stride = static_cast<std::size_t>(stride);
        constexpr std::size_t rows = std::size_t{sim_height} * 3 / 2;
        for (std::size_t row = rows; row-- > 0;) {
            const std::size_t to = row * row_stride;
            if (to >= frame_size) {
                continue;
            }
            const std::size_t length = to + sim_width <= frame_size ? sim_width : frame_size - to;
            std::memmove(frame + to, frame + row * sim_width, length);
            const std::size_t padding_end =
                to + row_stride <= frame_size ? to + row_stride : frame_size;
            if (to + length < padding_end) {
                std::memset(frame + to + length, 0, padding_end - to - length);
            }
        }
    }
}

std::int32_t grab_frame(vio_handle vio, char *frame, std::int32_t width, std::int32_t height)
{
    const vio_module *module = find_module(vio);
    if (module == nullptr) {
        return result_unknown_handle;
    }
    if (module->host == not_open) {
        return result_not_open;
    }
    const std::int32_t injected = injected_result(module->host, "SPCDEV_SIM_GRAB_RESULT_HOST0",
                                                  "SPCDEV_SIM_GRAB_RESULT_HOST1");
    if (injected != 0) {
        return injected;
    }
    if (frame == nullptr) {
        return result_null_buffer;
    }
    if (width != sim_width || height != sim_height) {
        return result_bad_geometry;
    }
    // A camera that reports a frame and delivers none.
    if (injected_result(module->host, "SPCDEV_SIM_GRAB_BLANK_HOST0",
                        "SPCDEV_SIM_GRAB_BLANK_HOST1") != 0) {
        return 0;
    }
    deliver_frame(frame, module->host);
    return 0;
}

} // namespace

extern "C" {

SPCDEV_EXPORT vio_handle sp_init_vio_module()
{
    trace_line line;
    if (++init_calls == 1) {
        start_alarms();
    }
    long failing_call = 0;
    vio_module *created = nullptr;
    if (!env_int("SPCDEV_SIM_INIT_FAIL", &failing_call) || failing_call != init_calls) {
        for (vio_module &module : modules) {
            if (!module.in_use) {
                module = vio_module{true, ++created_modules, not_open};
                created = &module;
                break;
            }
        }
    }
    line << "sp_init_vio_module -> ";
    if (created != nullptr) {
        line << handle_name{created};
    } else {
        line << "null";
    }
    trace(line);
    return created;
}

SPCDEV_EXPORT std::int32_t sp_open_camera_v2(vio_handle vio, std::int32_t option0,
                                             std::int32_t host_index, std::int32_t option1,
                                             cam_params *params, std::int32_t *width,
                                             std::int32_t *height)
{
    // The arguments as they came in, before the call changes anything.
    trace_line line;
    line << "sp_open_camera_v2 " << handle_name{vio} << " " << option0 << " " << host_index << " "
         << option1 << " ";
    if (params != nullptr) {
        line << "{" << params->height << "," << params->width << "," << params->option << "}";
    } else {
        line << "null";
    }
    line << " " << value_at{width} << " " << value_at{height};
    if (find_module(vio) != nullptr && host_index >= 0 && host_index < host_count) {
        const fault what = injected_fault(host_index, "SPCDEV_SIM_OPEN_FAULT_HOST0",
                                          "SPCDEV_SIM_OPEN_FAULT_HOST1");
        if (what != fault::none) {
            fail_inside_call(line, what);
        }
    }
    const std::int32_t result = open_camera(vio, host_index, params, width, height);
    line << " -> " << result;
    trace(line);
    return result;
}

SPCDEV_EXPORT std::int32_t sp_vio_get_frame(vio_handle vio, char *frame, std::int32_t width,
                                            std::int32_t height, std::int32_t grab_option)
{
    trace_line line;
    line << "sp_vio_get_frame " << handle_name{vio} << (frame != nullptr ? " frame " : " null ")
         << width << " " << height << " " << grab_option;
    const vio_module *module = find_module(vio);
    if (module != nullptr && module->host != not_open) {
        const fault what = injected_fault(module->host, "SPCDEV_SIM_GRAB_FAULT_HOST0",
                                          "SPCDEV_SIM_GRAB_FAULT_HOST1");
        if (what != fault::none) {
            fail_inside_call(line, what);
        }
    }
    const std::int32_t result = grab_frame(vio, frame, width, height);
    line << " -> " << result;
    trace(line);
    return result;
}

SPCDEV_EXPORT std::int32_t sp_vio_close(vio_handle vio)
{
    trace_line line;
    line << "sp_vio_close " << handle_name{vio};
    vio_module *module = find_module(vio);
    if (module != nullptr && module->host != not_open) {
        const fault what = injected_fault(module->host, "SPCDEV_SIM_CLOSE_FAULT_HOST0",
                                          "SPCDEV_SIM_CLOSE_FAULT_HOST1");
        if (what != fault::none) {
            fail_inside_call(line, what);
        }
    }
    std::int32_t result = result_unknown_handle;
    if (module != nullptr) {
        module->host = not_open;
        result = 0;
    }
    line << " -> " << result;
    trace(line);
    return result;
}

SPCDEV_EXPORT std::int32_t sp_release_vio_module(vio_handle vio)
{
    trace_line line;
    line << "sp_release_vio_module " << handle_name{vio};
    vio_module *module = find_module(vio);
    std::int32_t result = result_unknown_handle;
    if (module != nullptr) {
        *module = vio_module{false, 0, not_open};
        result = 0;
    }
    line << " -> " << result;
    trace(line);
    return result;
}

} // extern "C"
