#include "run_outcome.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "../checker/frame/findings.h"

namespace {

// The start of a run's output or trace: both are a few lines, and what the
// soak reads of them comes first.
using file_text = std::array<char, 65536>;
using path_text = std::array<char, 4096>;

// The file's first bytes, ended by a null; empty when it cannot be read.
void read_start(const char *directory, const char *name, file_text *text)
{
    (*text)[0] = '\0';
    path_text path{};
    const int length = std::snprintf(path.data(), path.size(), "%s/%s", directory, name);
    if (length < 0 || static_cast<std::size_t>(length) >= path.size()) {
        return;
    }
    const int file = open(path.data(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return;
    }
    std::size_t got = 0;
    while (got + 1 < text->size()) {
        const ssize_t chunk = read(file, text->data() + got, text->size() - 1 - got);
        if (chunk <= 0) {
            break;
        }
        got += static_cast<std::size_t>(chunk);
    }
    close(file);
    (*text)[got] = '\0';
}

// The next line of text from *at on, its newline replaced by a null; null
// at the end.
char *next_line(char **at)
{
    char *line = *at;
    if (*line == '\0') {
        return nullptr;
    }
    char *end = std::strchr(line, '\n');
    if (end == nullptr) {
        *at = line + std::strlen(line);
    } else {
        *end = '\0';
        *at = end + 1;
    }
    return line;
}

bool starts_with(const char *text, const char *prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The camera and the result of a line "<call> camN<middle>R", as the
// capture prints its opens and grabs.
bool call_result(const char *line, const char *call, const char *middle, std::size_t *camera,
                 int *result)
{
    const std::size_t call_length = std::strlen(call);
    if (std::strncmp(line, call, call_length) != 0 ||
        std::strncmp(line + call_length, " cam", 4) != 0) {
        return false;
    }
    const char *at = line + call_length + 4;
    if (*at != '0' && *at != '1') {
        return false;
    }
    *camera = static_cast<std::size_t>(*at - '0');
    const char *found = std::strstr(at + 1, middle);
    if (found == nullptr) {
        return false;
    }
    const char *number = found + std::strlen(middle);
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(number, &end, 10);
    if (errno != 0 || end == number || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    *result = static_cast<int>(value);
    return true;
}

void keep_reason(const char *reason, capture_lines *lines)
{
    if (lines->reason[0] == '\0') {
        static_cast<void>(std::snprintf(lines->reason.data(), lines->reason.size(), "%s", reason));
    }
}

void read_line(const char *line, capture_lines *lines)
{
    std::size_t camera = 0;
    int result = 0;
    if (call_result(line, "sp_open_camera_v2", ") ret=", &camera, &result)) {
        lines->opened[camera] = true;
        lines->open_result[camera] = result;
    } else if (call_result(line, "sp_vio_get_frame", " ret=", &camera, &result)) {
        lines->grabbed[camera] = true;
        lines->grab_result[camera] = result;
    } else if (starts_with(line, "[Error] sp_init_vio_module failed!")) {
        lines->init_failed = true;
    } else if (starts_with(line, "[Error] malloc failed!")) {
        lines->no_buffers = true;
    } else if (starts_with(line, "dual_mipi_min_soak: cannot run ")) {
        lines->not_run = true;
        // "cannot run PROGRAM: REASON": the reason alone, as the program's path is the soak's own.
        const char *reason = std::strrchr(line, ':');
        keep_reason(reason != nullptr ? reason + 2 : line, lines);
    } else if (starts_with(line, "saved ")) {
        for (std::size_t index = 0; index < camera_count; ++index) {
            if (std::strcmp(line + std::strlen("saved "), frame_file_names[index]) == 0) {
                lines->saved[index] = true;
            }
        }
    } else if (!starts_with(line, "sp_") && !starts_with(line, "[Error] ") &&
               std::strcmp(line, "done") != 0 && *line != '\0' &&
               // The loader's word on a tracer it could not preload into a
               // --program script's shell, which then runs on.
               std::strstr(line, "from LD_PRELOAD cannot be preloaded") == nullptr) {
        // What the loader says before the program runs, its own prefix left out.
        const char *loader = std::strstr(line, "error while loading shared libraries: ");
        keep_reason(loader != nullptr
                        ? loader + std::strlen("error while loading shared libraries: ")
                        : line,
                    lines);
    }
}

// The five calls, as the tracer names them.
constexpr std::array<const char *, 5> call_names = {"sp_init_vio_module", "sp_open_camera_v2",
                                                    "sp_vio_get_frame", "sp_vio_close",
                                                    "sp_release_vio_module"};
constexpr std::size_t init_call = 0;
constexpr std::size_t open_call = 1;
constexpr std::size_t grab_call = 2;

// The call a run was in when it ended: the last that began and never returned.
struct open_call_record {
    bool found;
    std::size_t call;
    int camera; // -1 where the trace does not tell
};

// Which camera each handle was opened for, from the open calls' arguments.
struct handle_camera {
    std::array<char, 32> handle;
    int camera;
};

struct trace_reading {
    open_call_record pending;
    int init_calls; // the first init is cam0's handle, the second cam1's
    std::array<handle_camera, 8> handles;
    std::size_t handle_count;
};

// The value after "name=" in a trace line, up to the next space.
bool traced_value(const char *line, const char *name, std::array<char, 32> *value)
{
    const char *found = std::strstr(line, name);
    if (found == nullptr) {
        return false;
    }
    found += std::strlen(name);
    std::size_t length = 0;
    while (found[length] != '\0' && found[length] != ' ' && length + 1 < value->size()) {
        ++length;
    }
    std::memcpy(value->data(), found, length);
    (*value)[length] = '\0';
    return true;
}

int camera_of_handle(const trace_reading &reading, const std::array<char, 32> &handle)
{
    for (std::size_t index = 0; index < reading.handle_count; ++index) {
        if (std::strcmp(reading.handles[index].handle.data(), handle.data()) == 0) {
            return reading.handles[index].camera;
        }
    }
    return -1;
}

void read_trace_line(const char *line, trace_reading *reading)
{
    const char *event = std::strchr(line, ' ');
    if (event == nullptr) {
        return;
    }
    ++event;
    const bool starting = starts_with(event, "start ");
    if (!starting && !starts_with(event, "return ")) {
        return;
    }
    const char *call_text = std::strchr(event, ' ') + 1;
    for (std::size_t call = 0; call < call_names.size(); ++call) {
        const std::size_t name_length = std::strlen(call_names[call]);
        const char after = call_text[name_length];
        if (std::strncmp(call_text, call_names[call], name_length) != 0 ||
            (after != ' ' && after != '\0')) {
            continue;
        }
        if (!starting) {
            reading->pending.found = false;
            return;
        }
        int camera = -1;
        std::array<char, 32> handle{};
        if (call == init_call) {
            camera = reading->init_calls < 2 ? reading->init_calls : -1;
            ++reading->init_calls;
        } else if (traced_value(call_text, "vio=", &handle)) {
            std::array<char, 32> host{};
            if (call == open_call && traced_value(call_text, "host=", &host) &&
                (std::strcmp(host.data(), "0") == 0 || std::strcmp(host.data(), "1") == 0) &&
                reading->handle_count < reading->handles.size()) {
                camera = host[0] - '0';
                reading->handles[reading->handle_count++] = {handle, camera};
            } else {
                camera = camera_of_handle(*reading, handle);
            }
        }
        reading->pending = {true, call, camera};
        return;
    }
}

// The call the run was in as it ended, from its trace.
open_call_record call_at_end(const char *directory)
{
    file_text text{};
    read_start(directory, trace_file_name, &text);
    trace_reading reading{};
    char *at = text.data();
    for (char *line = next_line(&at); line != nullptr; line = next_line(&at)) {
        read_trace_line(line, &reading);
    }
    return reading.pending;
}

// A printf-style wrapper, its formats checked by the compiler.
// NOLINTBEGIN(cert-dcl50-cpp,cppcoreguidelines-pro-bounds-array-to-pointer-decay)
__attribute__((format(printf, 2, 3))) void add_failure(run_outcome *outcome, const char *format,
                                                       ...)
{
    if (outcome->failure_count == max_run_failures) {
        return;
    }
    failure_text &kind = outcome->kinds[outcome->failure_count];
    std::va_list arguments;
    va_start(arguments, format);
    static_cast<void>(std::vsnprintf(kind.data(), kind.size(), format, arguments));
    va_end(arguments);
    outcome->details[outcome->failure_count][0] = '\0';
    ++outcome->failure_count;
}

__attribute__((format(printf, 2, 3))) void add_detail(run_outcome *outcome, const char *format, ...)
{
    if (outcome->failure_count == 0) {
        return;
    }
    failure_text &detail = outcome->details[outcome->failure_count - 1];
    std::va_list arguments;
    va_start(arguments, format);
    static_cast<void>(std::vsnprintf(detail.data(), detail.size(), format, arguments));
    va_end(arguments);
}
// NOLINTEND(cert-dcl50-cpp,cppcoreguidelines-pro-bounds-array-to-pointer-decay)

// "hung in sp_vio_get_frame cam1", "SIGSEGV in sp_open_camera_v2 cam0".
void add_ending_failure(run_outcome *outcome, const char *what, const char *directory, bool traced)
{
    failure_text call{};
    if (!traced) {
        add_failure(outcome, "%s (no trace)", what);
    } else if (!call_at_end_text(directory, &call)) {
        add_failure(outcome, "%s outside the camera calls", what);
    } else {
        add_failure(outcome, "%s in %s", what, call.data());
    }
}

void add_frame_failures(run_outcome *outcome)
{
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        const frame_result &result = outcome->frames[camera];
        if (!result.checked) {
            continue;
        }
        if (result.frame.inspection.not_judged != 0) {
            add_failure(outcome, "%s frame not judged", camera_names[camera]);
            add_detail(outcome, " (not enough memory)");
        }
        for (const verdict_row &row : verdict_table) {
            if ((result.frame.inspection.verdicts & row.bit) == 0 || !row.failing) {
                continue;
            }
            add_failure(outcome, "%s frame %s", camera_names[camera], row.word);
            // What it showed in this frame alone.
            if (row.behaviour->detail != nullptr && outcome->failure_count > 0) {
                failure_text &detail = outcome->details[outcome->failure_count - 1];
                static_cast<void>(
                    row.behaviour->detail(detail.data(), detail.size(), result.frame));
            }
        }
    }
}

// The capture's own account of a status it ended with.
void add_status_failures(run_outcome *outcome, const capture_lines &lines, int status)
{
    const std::size_t before = outcome->failure_count;
    if (lines.init_failed) {
        add_failure(outcome, "status %d, sp_init_vio_module returned null", status);
    }
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        if (lines.opened[camera] && lines.open_result[camera] != 0) {
            add_failure(outcome, "status %d, sp_open_camera_v2 %s ret=%d", status,
                        camera_names[camera], lines.open_result[camera]);
        }
    }
    if (lines.no_buffers) {
        add_failure(outcome, "status %d, no memory for the frames", status);
    }
    if (lines.not_run) {
        add_failure(outcome, "status %d, could not be run: %s", status, lines.reason.data());
    }
    if (outcome->failure_count == before && lines.reason[0] != '\0') {
        add_failure(outcome, "status %d: %s", status, lines.reason.data());
    } else if (outcome->failure_count == before) {
        add_failure(outcome, "status %d", status);
    }
}

} // namespace

bool call_at_end_text(const char *directory, failure_text *call)
{
    const open_call_record open_call = call_at_end(directory);
    if (!open_call.found) {
        return false;
    }
    if (open_call.camera < 0) {
        static_cast<void>(
            std::snprintf(call->data(), call->size(), "%s", call_names[open_call.call]));
    } else {
        static_cast<void>(std::snprintf(call->data(), call->size(), "%s cam%d",
                                        call_names[open_call.call], open_call.camera));
    }
    return true;
}

capture_lines read_capture_lines(const char *directory)
{
    capture_lines lines{};
    file_text text{};
    read_start(directory, output_file_name, &text);
    char *at = text.data();
    for (char *line = next_line(&at); line != nullptr; line = next_line(&at)) {
        read_line(line, &lines);
    }
    return lines;
}

void judge_run(const capture_lines &lines, const char *directory, const capture_result &ended,
               bool traced, long timeout_seconds, run_outcome *outcome)
{
    outcome->failure_count = 0;
    if (!ended.started) {
        add_failure(outcome, "no process for the run");
    } else if (ended.timed_out) {
        add_ending_failure(outcome, "hung", directory, traced);
        add_detail(outcome, " after %ld s", timeout_seconds);
    } else if (!ended.exited) {
        std::array<char, 16> name{};
        signal_name(ended.signal, &name);
        add_ending_failure(outcome, name.data(), directory, traced);
    } else if (ended.status != 0) {
        add_status_failures(outcome, lines, ended.status);
    }
    // A grab that hung or crashed was asked for all the same; the frames
    // after it were not.
    const open_call_record last_call =
        traced && (ended.timed_out || !ended.exited) ? call_at_end(directory) : open_call_record{};
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        outcome->frames[camera].asked =
            lines.grabbed[camera] || (last_call.found && last_call.call == grab_call &&
                                      last_call.camera == static_cast<int>(camera));
    }
    const bool ended_well = ended.started && ended.exited && ended.status == 0 && !ended.timed_out;
    for (std::size_t camera = 0; camera < camera_count && ended_well; ++camera) {
        if (lines.grabbed[camera] && lines.grab_result[camera] != 0) {
            add_failure(outcome, "sp_vio_get_frame %s ret=%d", camera_names[camera],
                        lines.grab_result[camera]);
        } else if (!lines.saved[camera]) {
            add_failure(outcome, "%s frame not saved", camera_names[camera]);
        } else if (!outcome->frames[camera].checked) {
            // Said to be saved, but not there to read.
            add_failure(outcome, "%s frame missing", camera_names[camera]);
        }
    }
    add_frame_failures(outcome);
    outcome->pass = outcome->failure_count == 0;
}
