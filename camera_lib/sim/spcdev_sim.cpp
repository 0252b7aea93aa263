// Stand-in for the board's libspcdev.so: a pair of cameras on hosts 0 and 1
// that deliver a test pattern, so the program runs and is tested anywhere.
//
// Environment, read at each call:
//   SPCDEV_SIM_INIT_FAIL=N             the Nth sp_init_vio_module call returns null
//   SPCDEV_SIM_OPEN_RESULT_HOST0=R     sp_open_camera_v2 on host 0 returns R (host 1 alike)
//   SPCDEV_SIM_GRAB_RESULT_HOST0=R     sp_vio_get_frame on host 0's camera returns R
//   SPCDEV_SIM_TRACE=PATH              append one line per call to PATH
// An injected nonzero result leaves the camera and the frame buffer untouched.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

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
bool env_int(const std::string &name, long *value)
{
    const char *text = std::getenv(name.c_str());
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) {
        // "spcdev stand-in" also tells the install step that a file is ours.
        static_cast<void>(
            std::fprintf(stderr, "spcdev stand-in: ignoring %s=%s\n", name.c_str(), text));
        return false;
    }
    *value = parsed;
    return true;
}

// The injected result for a call ("OPEN", "GRAB") on a host, or 0 when none is set.
std::int32_t injected_result(const std::string &call, std::int32_t host)
{
    long value = 0;
    const std::string name = "SPCDEV_SIM_" + call + "_RESULT_HOST" + std::to_string(host);
    return env_int(name, &value) ? static_cast<std::int32_t>(value) : 0;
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

// "h1" for a live handle, "unknown" for anything else.
std::string name_of(const void *vio)
{
    const vio_module *module = find_module(vio);
    return module != nullptr ? "h" + std::to_string(module->id) : "unknown";
}

std::string value_at(const std::int32_t *value)
{
    return value != nullptr ? std::to_string(*value) : "null";
}

// Tracing is best effort: a trace that cannot be written changes no result.
void trace(const std::string &call)
{
    const long long at = microseconds_since_first_call();
    const char *path = std::getenv("SPCDEV_SIM_TRACE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::FILE *file = std::fopen(path, "a");
    if (file == nullptr) {
        return;
    }
    const std::string line = call + " @" + std::to_string(at) + "us\n";
    static_cast<void>(std::fputs(line.c_str(), file));
    static_cast<void>(std::fclose(file));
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
    const std::int32_t injected = injected_result("OPEN", host);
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

std::int32_t grab_frame(vio_handle vio, char *frame, std::int32_t width, std::int32_t height)
{
    const vio_module *module = find_module(vio);
    if (module == nullptr) {
        return result_unknown_handle;
    }
    if (module->host == not_open) {
        return result_not_open;
    }
    const std::int32_t injected = injected_result("GRAB", module->host);
    if (injected != 0) {
        return injected;
    }
    if (frame == nullptr) {
        return result_null_buffer;
    }
    if (width != sim_width || height != sim_height) {
        return result_bad_geometry;
    }
    fill_test_pattern(frame, width, height, module->host);
    return 0;
}

} // namespace

extern "C" {

SPCDEV_EXPORT vio_handle sp_init_vio_module()
{
    ++init_calls;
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
    trace(std::string("sp_init_vio_module -> ") + (created != nullptr ? name_of(created) : "null"));
    return created;
}

SPCDEV_EXPORT std::int32_t sp_open_camera_v2(vio_handle vio, std::int32_t option0,
                                             std::int32_t host_index, std::int32_t option1,
                                             cam_params *params, std::int32_t *width,
                                             std::int32_t *height)
{
    // Arguments as they came in, before the call changes anything.
    const std::string params_text = params != nullptr ? "{" + std::to_string(params->height) + "," +
                                                            std::to_string(params->width) + "," +
                                                            std::to_string(params->option) + "}"
                                                      : "null";
    const std::string arguments = name_of(vio) + " " + std::to_string(option0) + " " +
                                  std::to_string(host_index) + " " + std::to_string(option1) + " " +
                                  params_text + " " + value_at(width) + " " + value_at(height);
    const std::int32_t result = open_camera(vio, host_index, params, width, height);
    trace("sp_open_camera_v2 " + arguments + " -> " + std::to_string(result));
    return result;
}

SPCDEV_EXPORT std::int32_t sp_vio_get_frame(vio_handle vio, char *frame, std::int32_t width,
                                            std::int32_t height, std::int32_t grab_option)
{
    const std::int32_t result = grab_frame(vio, frame, width, height);
    trace("sp_vio_get_frame " + name_of(vio) + (frame != nullptr ? " frame " : " null ") +
          std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(grab_option) +
          " -> " + std::to_string(result));
    return result;
}

SPCDEV_EXPORT std::int32_t sp_vio_close(vio_handle vio)
{
    const std::string name = name_of(vio);
    vio_module *module = find_module(vio);
    std::int32_t result = result_unknown_handle;
    if (module != nullptr) {
        module->host = not_open;
        result = 0;
    }
    trace("sp_vio_close " + name + " -> " + std::to_string(result));
    return result;
}

SPCDEV_EXPORT std::int32_t sp_release_vio_module(vio_handle vio)
{
    const std::string name = name_of(vio);
    vio_module *module = find_module(vio);
    std::int32_t result = result_unknown_handle;
    if (module != nullptr) {
        *module = vio_module{false, 0, not_open};
        result = 0;
    }
    trace("sp_release_vio_module " + name + " -> " + std::to_string(result));
    return result;
}

} // extern "C"
