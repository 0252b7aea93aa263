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
    // A read may give less than was asked for, so it is repeated until the end of the file, an
    // error, or 65535 bytes, which leaves room for the null. After an error, what was read before
    // it is kept.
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
    // Only the end of the whole text gives null: an empty line comes back as an empty string, so
    // "a\n\nb" gives "a", "" and "b". The last line needs no newline.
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
    // For "sp_vio_get_frame cam1 ret=-1" with " ret=" as middle, the digit after " cam" gives
    // camera 1 and the text after middle gives -1. The camera may be written even when the rest
    // does not parse, so both outputs count only when this returns true.
    const std::size_t call_length = std::strlen(call);
    if (std::strncmp(line, call, call_length) != 0 ||
        std::strncmp(line + call_length, " cam", 4) != 0) {
        return false;
    }
    const char *at = line + call_length + 4;
    // Callers use the camera as an array index, so nothing but 0 or 1 may get through.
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
    // The number must run to the end of the line and fit an int; no digits, trailing text or an
    // overflow all make the line not a result.
    if (errno != 0 || end == number || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    *result = static_cast<int>(value);
    return true;
}

void keep_reason(const char *reason, capture_lines *lines)
{
    // The first reason stays and later ones are dropped, since the first complaint is usually
    // nearest the cause.
    if (lines->reason[0] == '\0') {
        static_cast<void>(std::snprintf(lines->reason.data(), lines->reason.size(), "%s", reason));
    }
}

void read_line(const char *line, capture_lines *lines)
{
    // Lines are matched from the most specific form down. A line starting "sp_" or "[Error] " that
    // no earlier branch takes is ignored by the last one, so that a call line which does not parse
    // is not mistaken for the reason the run failed.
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
        // The last colon is the one before the reason, even if the program's path has colons of
        // its own, and 2 steps over the colon and the space after it.
        keep_reason(reason != nullptr ? reason + 2 : line, lines);
    } else if (starts_with(line, "saved ")) {
        for (std::size_t index = 0; index < camera_count; ++index) {
            // The rest of the line must be exactly a camera's frame file name; any other saved
            // file sets no flag.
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
// These are positions in call_names and must change with its order.
constexpr std::size_t init_call = 0;
constexpr std::size_t open_call = 1;
constexpr std::size_t grab_call = 2;

// The call a run was in when it ended: the last that began and never returned.
struct open_call_record {
    // When false, no call was pending and the other two fields mean nothing.
    bool found;
    std::size_t call;
    int camera; // -1 where the trace does not tell
};

// Which camera each handle was opened for, from the open calls' arguments.
struct handle_camera {
    std::array<char, 32> handle;
    int camera;
};

// A camera's grab, as the trace has it.
struct traced_grab {
    bool started;
    bool returned;
    int result; // with returned
};

struct trace_reading {
    open_call_record pending;
    int init_calls; // the first init is cam0's handle, the second cam1's
    std::array<handle_camera, 8> handles;
    std::size_t handle_count;
    std::array<traced_grab, camera_count> grabs;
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
    // Longer values are cut to 31 characters. Handles are both stored and looked up through here,
    // so they are cut alike and still match.
    while (found[length] != '\0' && found[length] != ' ' && length + 1 < value->size()) {
        ++length;
    }
    std::memcpy(value->data(), found, length);
    (*value)[length] = '\0';
    return true;
}

int camera_of_handle(const trace_reading &reading, const std::array<char, 32> &handle)
{
    // If a handle was recorded twice, the earlier record wins.
    for (std::size_t index = 0; index < reading.handle_count; ++index) {
        if (std::strcmp(reading.handles[index].handle.data(), handle.data()) == 0) {
            return reading.handles[index].camera;
        }
    }
    return -1;
}

// The result a return line gives after "-> ", as the tracer prints it.
bool returned_result(const char *call_text, int *result)
{
    const char *arrow = std::strstr(call_text, " -> ");
    if (arrow == nullptr) {
        return false;
    }
    const char *number = arrow + 4;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(number, &end, 10);
    if (errno != 0 || end == number || (*end != ' ' && *end != '\0') || value < INT32_MIN ||
        value > INT32_MAX) {
        return false;
    }
    *result = static_cast<int>(value);
    return true;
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
        int camera = -1;
        std::array<char, 32> handle{};
        if (call == init_call) {
            if (starting) {
                camera = reading->init_calls < 2 ? reading->init_calls : -1;
                ++reading->init_calls;
            }
        } else if (traced_value(call_text, "vio=", &handle)) {
            std::array<char, 32> host{};
            if (starting && call == open_call && traced_value(call_text, "host=", &host) &&
                (std::strcmp(host.data(), "0") == 0 || std::strcmp(host.data(), "1") == 0) &&
                reading->handle_count < reading->handles.size()) {
                camera = host[0] - '0';
                reading->handles[reading->handle_count++] = {handle, camera};
            } else {
                camera = camera_of_handle(*reading, handle);
            }
        }
        traced_grab *grab = call == grab_call && camera >= 0
                                ? &reading->grabs[static_cast<std::size_t>(camera)]
                                : nullptr;
        if (!starting) {
            reading->pending.found = false;
            if (grab != nullptr) {
                grab->returned = returned_result(call_text, &grab->result);
            }
            return;
        }
        if (grab != nullptr) {
            grab->started = true;
        }
        reading->pending = {true, call, camera};
        return;
    }
}

// The run's trace in directory, as far as the soak reads it.
trace_reading read_trace(const char *directory)
{
    file_text text{};
    read_start(directory, trace_file_name, &text);
    trace_reading reading{};
    char *at = text.data();
    for (char *line = next_line(&at); line != nullptr; line = next_line(&at)) {
        read_trace_line(line, &reading);
    }
    return reading;
}

// "sp_vio_get_frame cam0", or the call alone where the trace does not tell
// the camera; false where the run was in no call.
bool call_text_of(const open_call_record &open_call, failure_text *call)
{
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

// The facts of a failure of a camera's, or of the whole run where camera is -1.
failure_facts facts_of(int camera)
{
    failure_facts facts{};
    facts.camera = camera;
    return facts;
}

// A failure of the given kind, printf-style, its formats checked by the
// compiler: false where the run has max_run_failures already, which leaves
// those it has as they are.
// NOLINTBEGIN(cert-dcl50-cpp,cppcoreguidelines-pro-bounds-array-to-pointer-decay)
__attribute__((format(printf, 3, 4))) bool
add_failure(run_outcome *outcome, const failure_facts &facts, const char *format, ...)
{
    if (outcome->failure_count == max_run_failures) {
        return false;
    }
    failure_text &kind = outcome->kinds[outcome->failure_count];
    std::va_list arguments;
    va_start(arguments, format);
    static_cast<void>(std::vsnprintf(kind.data(), kind.size(), format, arguments));
    va_end(arguments);
    outcome->details[outcome->failure_count][0] = '\0';
    outcome->facts[outcome->failure_count] = facts;
    ++outcome->failure_count;
    return true;
}

// What the failure added last showed in this run alone.
__attribute__((format(printf, 2, 3))) void add_detail(run_outcome *outcome, const char *format, ...)
{
    failure_text &detail = outcome->details[outcome->failure_count - 1];
    std::va_list arguments;
    va_start(arguments, format);
    static_cast<void>(std::vsnprintf(detail.data(), detail.size(), format, arguments));
    va_end(arguments);
}
// NOLINTEND(cert-dcl50-cpp,cppcoreguidelines-pro-bounds-array-to-pointer-decay)

// "hung in sp_vio_get_frame cam1", "SIGSEGV in sp_open_camera_v2 cam0".
// signal: the one that ended the run by itself, or 0 for a hang.
bool add_ending_failure(run_outcome *outcome, const char *what, const trace_reading &trace,
                        bool traced, int signal)
{
    failure_facts facts = facts_of(trace.pending.found ? trace.pending.camera : -1);
    facts.names_call = true;
    facts.call = trace.pending.found ? call_names[trace.pending.call] : nullptr;
    facts.signal = signal;
    failure_text call{};
    if (!traced) {
        return add_failure(outcome, facts, "%s (no trace)", what);
    }
    if (!call_text_of(trace.pending, &call)) {
        return add_failure(outcome, facts, "%s outside the camera calls", what);
    }
    return add_failure(outcome, facts, "%s in %s", what, call.data());
}

void add_frame_failures(run_outcome *outcome)
{
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        const frame_result &result = outcome->frames[camera];
        if (!result.checked) {
            continue;
        }
        const int index = static_cast<int>(camera);
        if (result.frame.inspection.not_judged != 0) {
            failure_facts facts = facts_of(index);
            facts.not_judged = result.frame.inspection.not_judged;
            if (add_failure(outcome, facts, "%s frame not judged", camera_names[camera])) {
                add_detail(outcome, " (not enough memory)");
            }
        }
        for (const verdict_row &row : verdict_table) {
            if ((result.frame.inspection.verdicts & row.bit) == 0 || !row.failing) {
                continue;
            }
            failure_facts facts = facts_of(index);
            facts.verdict = row.bit;
            // What it showed in this frame alone.
            if (add_failure(outcome, facts, "%s frame %s", camera_names[camera], row.word) &&
                row.behaviour->detail != nullptr) {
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
    failure_facts facts = facts_of(-1);
    facts.has_status = true;
    facts.status = status;
    if (lines.init_failed) {
        failure_facts init = facts;
        init.call = call_names[init_call];
        add_failure(outcome, init, "status %d, sp_init_vio_module returned null", status);
    }
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        if (lines.opened[camera] && lines.open_result[camera] != 0) {
            failure_facts open = facts;
            open.camera = static_cast<int>(camera);
            open.call = call_names[open_call];
            open.has_result = true;
            open.result = lines.open_result[camera];
            add_failure(outcome, open, "status %d, sp_open_camera_v2 %s ret=%d", status,
                        camera_names[camera], lines.open_result[camera]);
        }
    }
    if (lines.no_buffers) {
        add_failure(outcome, facts, "status %d, no memory for the frames", status);
    }
    failure_facts with_reason = facts;
    with_reason.has_reason = true;
    if (lines.not_run) {
        add_failure(outcome, with_reason, "status %d, could not be run: %s", status,
                    lines.reason.data());
    }
    if (outcome->failure_count == before && lines.reason[0] != '\0') {
        add_failure(outcome, with_reason, "status %d: %s", status, lines.reason.data());
    } else if (outcome->failure_count == before) {
        add_failure(outcome, facts, "status %d", status);
    }
}

} // namespace

bool call_at_end_text(const char *directory, failure_text *call)
{
    return call_text_of(read_trace(directory).pending, call);
}

capture_lines read_capture_lines(const char *directory)
{
    // Everything starts false, zero or empty, so output that is missing or unreadable looks the
    // same as a capture that printed nothing.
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
    outcome->reason = lines.reason;
    const trace_reading trace = traced ? read_trace(directory) : trace_reading{};
    if (!ended.started) {
        add_failure(outcome, facts_of(-1), "no process for the run");
    } else if (ended.timed_out) {
        if (add_ending_failure(outcome, "hung", trace, traced, 0)) {
            outcome->facts[outcome->failure_count - 1].timeout_seconds = timeout_seconds;
            add_detail(outcome, " after %ld s", timeout_seconds);
        }
    } else if (!ended.exited) {
        std::array<char, 16> name{};
        signal_name(ended.signal, &name);
        add_ending_failure(outcome, name.data(), trace, traced, ended.signal);
    } else if (ended.status != 0) {
        add_status_failures(outcome, lines, ended.status);
    }
    // A grab is asked for once it begins, whether it then hangs or crashes;
    // a frame it returned is lost when a later call hung or crashed before
    // the frame was saved. The capture prints both grabs' lines after the
    // second grab, so in such a run the trace alone tells of the first.
    const bool killed = ended.started && (ended.timed_out || !ended.exited);
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        const traced_grab &grab = trace.grabs[camera];
        frame_result &frame = outcome->frames[camera];
        frame.asked = lines.grabbed[camera] || grab.started;
        frame.lost = killed && !lines.saved[camera] && grab.returned && grab.result == 0;
    }
    const bool ended_well = ended.started && ended.exited && ended.status == 0 && !ended.timed_out;
    for (std::size_t camera = 0; camera < camera_count && ended_well; ++camera) {
        failure_facts facts = facts_of(static_cast<int>(camera));
        if (lines.grabbed[camera] && lines.grab_result[camera] != 0) {
            facts.call = call_names[grab_call];
            facts.has_result = true;
            facts.result = lines.grab_result[camera];
            add_failure(outcome, facts, "sp_vio_get_frame %s ret=%d", camera_names[camera],
                        lines.grab_result[camera]);
        } else if (!lines.saved[camera]) {
            add_failure(outcome, facts, "%s frame not saved", camera_names[camera]);
        } else if (!outcome->frames[camera].checked) {
            // Said to be saved, but not there to read.
            add_failure(outcome, facts, "%s frame missing", camera_names[camera]);
        }
    }
    add_frame_failures(outcome);
    outcome->pass = outcome->failure_count == 0;
}
