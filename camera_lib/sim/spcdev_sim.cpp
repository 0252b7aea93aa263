// Stand-in for the board's libspcdev.so: a pair of cameras on hosts 0 and 1
// that deliver a drawn scene through a sensor's noise, so the program runs
// and is tested anywhere.
//
// Environment, read at each call; a malformed variable (not a number, out of
// its range, a fault other than crash or hang) is reported on stderr once a
// run and then not used:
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
//                                      the other way round), with its noise: a copy
//   SPCDEV_SIM_GRAB_NOISE_HOST0=S      host 0's camera adds sensor noise of S levels
//                                      (1 to 64) to every sample, the same each run
//                                      and different for each host; 0 gives the
//                                      picture as drawn. Unset, the picture carries
//                                      noise of 3 levels, that of the host whose
//                                      picture it is (see SOURCE)
//   SPCDEV_SIM_GRAB_ROWS_HOST0=R       host 0's camera writes only its first R rows
//                                      (0 < R < height), luma and chroma
//   SPCDEV_SIM_GRAB_CHROMA_ROWS_HOST0=R  host 0's camera writes the chroma of its
//                                      first R rows alone (0 < R < height)
//   SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0=P  host 0's camera pads its luma plane to P rows
//                                      (height < P <= 2 x height) and lays the chroma
//                                      after them, cut off at the buffer's end
//   SPCDEV_SIM_GRAB_I420_HOST0=1       host 0's camera lays its chroma out as I420:
//                                      all Cb samples, then all Cr
//   SPCDEV_SIM_GRAB_TORN_ROW_HOST0=R   host 0's camera delivers the other host's picture,
//                                      moved 40 pixels along the row, from row R on
//                                      (0 < R < height), luma and chroma: a frame read
//                                      while the next was being written
//   SPCDEV_SIM_GRAB_DOUBLED_HOST0=1    host 0's camera gives half its rows, each written
//                                      twice, in both planes
//   SPCDEV_SIM_GRAB_CHROMA_STRIDE_HOST0=S  host 0's camera writes its luma rows right and
//                                      its chroma rows S bytes apart (width < S <= 2 x
//                                      width), cut off at the buffer's end
//   SPCDEV_SIM_GRAB_RAW12_HOST0=1      host 0's camera delivers packed 12-bit raw Bayer
//                                      data (RGGB, MIPI's RAW12) in place of NV12
//   SPCDEV_SIM_GRAB_RAW10_HOST0=1      host 0's camera delivers a 1920x1296 sensor's
//                                      packed 10-bit raw Bayer data (RGGB, MIPI's
//                                      RAW10, 4 samples in 5 bytes) in place of NV12
//   SPCDEV_SIM_GRAB_OTHER_CHROMA_HOST0=1  host 0's camera delivers its luma under the
//                                      chroma of host 1's picture (and the other way
//                                      round), moved 120 pixels along the rows
//   SPCDEV_SIM_GRAB_GREY_ROWS_HOST0=R  host 0's library clears the buffer to 0x80 and
//                                      its camera writes only its first R rows
//                                      (0 < R < height), luma and chroma
//   SPCDEV_SIM_GRAB_SMALL_HOST0=WxH    host 0's camera delivers a smaller NV12 frame (W
//                                      and H even, smaller than the frame) at the start
//                                      of the buffer, the rest 0
//   SPCDEV_SIM_GRAB_DEAD_COLUMN_HOST0=L  host 0's luma column 333 stuck at level L
//                                      (0 to 255) through the whole frame, no noise
//   SPCDEV_SIM_GRAB_DEAD_ROW_HOST0=L   host 0's luma row 777 stuck at L alike
//   SPCDEV_SIM_GRAB_DEAD_BLOCK_HOST0=L  host 0's 40x40 luma block at column 1500,
//                                      row 200, stuck at L alike
//   SPCDEV_SIM_GRAB_INTERLACED_HOST0=1  host 0's camera writes each plane's rows as two
//                                      fields, the even rows, then the odd
//   SPCDEV_SIM_GRAB_NV16_HOST0=1       host 0's camera delivers 4:2:2 chroma as NV16
//                                      lays it, a row for every luma row, cut off at
//                                      NV12's size: the chroma of rows 0 to 539
//   SPCDEV_SIM_GRAB_P010_HOST0=1       host 0's camera delivers P010, 16-bit little-
//                                      endian samples with the value in the top 10
//                                      bits, cut off at NV12's size (luma rows 0-809)
//   SPCDEV_SIM_GRAB_EXPOSURE_HOST0=E   host 0's camera exposes E stops (-8 to 8) longer:
//                                      light scaled by 2^E: luma from 16 and chroma
//                                      from 128 by 2^(E/2.2), gamma-coded levels,
//                                      clipped to 16..235 and 16..240, before the noise
//   SPCDEV_SIM_GRAB_CAST_CB_HOST0=D    host 0's Cb samples moved D levels (-112 to 112),
//   SPCDEV_SIM_GRAB_CAST_CR_HOST0=D    its Cr samples alike, clipped to 16..240: a
//                                      colour cast, both below 0 green, above magenta
//   SPCDEV_SIM_GRAB_SWAPPED_UV_HOST0=1  host 0's camera gives each chroma pair Cr first
//   SPCDEV_SIM_GRAB_FLIPPED_HOST0=F    host 0's picture turned over: F is vertical
//                                      (upside down), horizontal (mirrored) or both
//   SPCDEV_SIM_TRACE=PATH              append one line per call to PATH
//   SPCDEV_SIM_TRACE_KEEP_OPEN=1       open PATH at the first call and keep it open,
//                                      as a library does with its log
//   SPCDEV_SIM_ALARM_EVERY_MS=N        from the first sp_init_vio_module on, SIGALRM
//                                      every N ms, caught by a handler that does nothing
//   SPCDEV_SIM_ALARM_AFTER_MS=N        the same with one SIGALRM only, N ms after
//   SPCDEV_SIM_RUN_COUNTER=FILE        counts the runs in FILE: each process takes the
//                                      next number, under a lock, when it first looks
//                                      at a well-formed fault variable that is set
//   SPCDEV_SIM_RUN=N                   this process is run N: seeds the noise, and is the
//                                      run's number where SPCDEV_SIM_RUN_COUNTER is unset
//   SPCDEV_SIM_INIT_FAULT_HOST0=F      cam0's sp_init_vio_module (the first) faults as
//   SPCDEV_SIM_INIT_FAULT_HOST1=F      the open faults do; cam1's is the second
//   SPCDEV_SIM_ONLY_EVERY=K            every fault above (results, faults, INIT_FAIL and
//                                      the frame's; not trace, alarm, noise or source)
//                                      acts only in runs whose number is a multiple of K
//   VALUE@K                            any such fault at a rate of its own, every Kth run
// Without a run number (SPCDEV_SIM_RUN or SPCDEV_SIM_RUN_COUNTER) a rate, K or
// SPCDEV_SIM_ONLY_EVERY's, is reported once a run and not used: the fault acts
// in every run.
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

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include "../../formatted_output.h"
#include "../spcdev.h"
#include "sensor_noise.h"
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

// Whether a variable is told of for the first time: the variables are read
// at every call, and one line a run tells all there is to tell of each.
bool first_told_of(const char *name)
{
    static std::array<const char *, 64> told{};
    for (const char *&slot : told) {
        if (slot != nullptr && std::strcmp(slot, name) == 0) {
            return false;
        }
        if (slot == nullptr) {
            slot = name;
            return true;
        }
    }
    return true;
}

// Reports a malformed variable, which is then not used.
void report_ignored(const char *name, const char *text)
{
    if (first_told_of(name)) {
        // "spcdev stand-in" also tells the install step that a file is ours.
        print_error("spcdev stand-in: ignoring %s=%s\n", name, text);
    }
}

// Reads a whole decimal integer from the environment; unset, empty or
// malformed gives false (a malformed one is also reported).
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
        report_ignored(name, text);
        return false;
    }
    *value = parsed;
    return true;
}

// The run's number that SPCDEV_SIM_RUN gives, 0 when unset; one below 1
// is reported and ignored.
long given_run_number()
{
    long run = 0;
    if (env_int("SPCDEV_SIM_RUN", &run) && run < 1) {
        report_ignored("SPCDEV_SIM_RUN", std::getenv("SPCDEV_SIM_RUN"));
        run = 0;
    }
    return run;
}

// This process's number among the runs that SPCDEV_SIM_RUN_COUNTER counts:
// the number in the file plus one, written back under a lock so that runs
// started at once take different numbers. Without a counter the number
// SPCDEV_SIM_RUN gives, else 0.
long take_run_number()
{
    const char *path = std::getenv("SPCDEV_SIM_RUN_COUNTER");
    if (path == nullptr || *path == '\0') {
        return given_run_number();
    }
    const int file = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0 || flock(file, LOCK_EX) != 0) {
        report_ignored("SPCDEV_SIM_RUN_COUNTER", path);
        if (file >= 0) {
            close(file);
        }
        return 0;
    }
    std::array<char, 32> text{};
    const ssize_t got = pread(file, text.data(), text.size() - 1, 0);
    long previous = 0;
    char *end = text.data();
    errno = 0;
    if (got > 0) {
        previous = std::strtol(text.data(), &end, 10);
    }
    long number = 0;
    const bool readable = got >= 0 && errno == 0 && previous >= 0 && previous < INT32_MAX &&
                          (*end == '\0' || *end == '\n');
    if (!readable) {
        report_ignored("SPCDEV_SIM_RUN_COUNTER", path);
    } else {
        number = previous + 1;
        const std::to_chars_result written =
            std::to_chars(text.data(), text.data() + text.size() - 1, number);
        *written.ptr = '\n';
        const auto length = static_cast<std::size_t>(written.ptr + 1 - text.data());
        if (ftruncate(file, 0) != 0 ||
            pwrite(file, text.data(), length, 0) != static_cast<ssize_t>(length)) {
            // A number not counted would be the next run's too.
            report_ignored("SPCDEV_SIM_RUN_COUNTER", path);
            number = 0;
        }
    }
    close(file); // and with it the lock
    return number;
}

// A fault variable's value: VALUE, or VALUE@K for a fault at a rate of its
// own, every Kth run, whatever SPCDEV_SIM_ONLY_EVERY says.
struct fault_value {
    std::array<char, 64> text{};
    long rate = 0; // K, or 0 where SPCDEV_SIM_ONLY_EVERY sets the rate
};

// The VALUE of a fault variable, or null when it is unset, and when its K
// is malformed or its VALUE too long, which is reported. Whether the fault
// acts in this run is fault_acts's to say, once the VALUE is found good.
const char *fault_text(const char *name, fault_value *value)
{
    const char *text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return nullptr;
    }
    const char *at = std::strchr(text, '@');
    if (at != nullptr) {
        char *end = nullptr;
        errno = 0;
        value->rate = std::strtol(at + 1, &end, 10);
        if (errno != 0 || end == at + 1 || *end != '\0' || value->rate < 1) {
            report_ignored(name, text);
            return nullptr;
        }
    }
    const std::size_t length =
        at != nullptr ? static_cast<std::size_t>(at - text) : std::strlen(text);
    if (length >= value->text.size()) {
        report_ignored(name, text);
        return nullptr;
    }
    std::memcpy(value->text.data(), text, length);
    value->text[length] = '\0';
    return value->text.data();
}

// Whether the fault of a good value acts in this run: every rate-th run
// where its variable (named) gives a rate of its own, else every
// SPCDEV_SIM_ONLY_EVERY-th, and every run where neither is set. Without a
// run's number no run can be told from another: the rate is then not used,
// which is told of, and the fault acts in every run.
bool fault_acts(const char *name, const fault_value &value)
{
    static bool counted = false;
    static long run_number = 0;
    if (!counted) {
        counted = true;
        run_number = take_run_number();
    }
    constexpr const char *every_name = "SPCDEV_SIM_ONLY_EVERY";
    long every = value.rate;
    if (value.rate == 0) {
        if (!env_int(every_name, &every)) {
            return true;
        }
        if (every < 1) {
            report_ignored(every_name, std::getenv(every_name));
            return true;
        }
    }
    if (run_number == 0) {
        constexpr const char *no_number =
            "with no run number (SPCDEV_SIM_RUN or SPCDEV_SIM_RUN_COUNTER)";
        if (value.rate == 0 && first_told_of(every_name)) {
            print_error("spcdev stand-in: ignoring %s=%s, %s: the faults act in every run\n",
                        every_name, std::getenv(every_name), no_number);
        } else if (value.rate != 0 && first_told_of(name)) {
            print_error("spcdev stand-in: ignoring the @%ld of %s=%s, %s: it acts in every run\n",
                        value.rate, name, std::getenv(name), no_number);
        }
        return true;
    }
    return run_number % every == 0;
}

// A number within [low, high] from a fault variable where the fault acts in
// this run; one outside, or no number, is reported and not used.
bool fault_int(const char *name, long low, long high, long *value)
{
    fault_value given{};
    const char *text = fault_text(name, &given);
    if (text == nullptr) {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) {
        report_ignored(name, std::getenv(name));
        return false;
    }
    if (!fault_acts(name, given)) {
        return false;
    }
    *value = parsed;
    return true;
}

// One of words from a fault variable where the fault acts in this run: its
// index, or -1 when it is unset, and for any other word, which is reported.
template <std::size_t count>
int fault_word(std::int32_t host, const char *host0_variable, const char *host1_variable,
               const std::array<const char *, count> &words)
{
    const char *name = host == 0 ? host0_variable : host1_variable;
    fault_value given{};
    const char *text = fault_text(name, &given);
    if (text == nullptr) {
        return -1;
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (std::strcmp(text, words[index]) == 0) {
            return fault_acts(name, given) ? static_cast<int>(index) : -1;
        }
    }
    report_ignored(name, std::getenv(name));
    return -1;
}

// The result injected through the variable for host 0 or host 1, or 0 when none is set.
std::int32_t injected_result(std::int32_t host, const char *host0_variable,
                             const char *host1_variable)
{
    long value = 0;
    return fault_int(host == 0 ? host0_variable : host1_variable, INT32_MIN, INT32_MAX, &value)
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
    if (env_int("SPCDEV_SIM_TRACE_KEEP_OPEN", &keep_open) && keep_open != 1) {
        report_ignored("SPCDEV_SIM_TRACE_KEEP_OPEN", std::getenv("SPCDEV_SIM_TRACE_KEEP_OPEN"));
    }
    if (keep_open == 1) {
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
    constexpr std::array<const char *, 2> fault_words = {"crash", "hang"};
    constexpr std::array<fault, 2> faults = {fault::crash, fault::hang};
    const int given = fault_word(host, host0_variable, host1_variable, fault_words);
    return given >= 0 ? faults[static_cast<std::size_t>(given)] : fault::none;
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

constexpr std::size_t luma_size = std::size_t{sim_width} * sim_height;
constexpr std::size_t frame_size = luma_size * 3 / 2;
// The byte a library clears a buffer to before a frame: a mid-grey.
constexpr int cleared_grey = 0x80;

// A number from the variable for host 0 or host 1 within [low, high]: false
// when it is unset, and for one outside, which is reported and ignored.
bool every_run_value(std::int32_t host, const char *host0_variable, const char *host1_variable,
                     long low, long high, long *value)
{
    const char *name = host == 0 ? host0_variable : host1_variable;
    long given = 0;
    if (!env_int(name, &given)) {
        return false;
    }
    if (given < low || given > high) {
        report_ignored(name, std::getenv(name));
        return false;
    }
    *value = given;
    return true;
}

// every_run_value for a setting that injects a fault: false also in the
// runs where the fault does not act.
bool fault_value_in(std::int32_t host, const char *host0_variable, const char *host1_variable,
                    long low, long high, long *value)
{
    return fault_int(host == 0 ? host0_variable : host1_variable, low, high, value);
}

// fault_value_in for a fault that 0 leaves out: 0 where it does not act.
long fault_setting(std::int32_t host, const char *host0_variable, const char *host1_variable,
                   long low, long high)
{
    long value = 0;
    return fault_value_in(host, host0_variable, host1_variable, low, high, &value) ? value : 0;
}

// The sensor noise on a host's picture: how much, and whose sensor's it is.
struct picture_noise {
    long sigma;
    std::int32_t owner;
};

// Unset, the noise the picture carries, that of the camera whose picture it
// is: a camera that delivers the other's picture (SPCDEV_SIM_GRAB_SOURCE_...)
// delivers a copy of its frame. Set to 0, none: the picture as drawn. Set to
// S, noise of S levels from this host's own sensor, so that with the other's
// picture it is one sensor read twice.
picture_noise noise_for(std::int32_t host, long source)
{
    long sigma = 0;
    if (!every_run_value(host, "SPCDEV_SIM_GRAB_NOISE_HOST0", "SPCDEV_SIM_GRAB_NOISE_HOST1", 0, 64,
                         &sigma)) {
        return {default_noise_sigma, static_cast<std::int32_t>(source)};
    }
    return {sigma, host};
}

// The noise on a frame of width x height, seeded by SPCDEV_SIM_RUN too, so
// that runs differ as a sensor's do and a run given its number again gives
// the same frame.
void add_noise(char *frame, std::size_t width, std::size_t height, picture_noise noise)
{
    if (noise.sigma > 0) {
        add_sensor_noise(frame, width, height, noise_seed(noise.owner, given_run_number()),
                         noise.sigma);
    }
}

// The chroma pairs laid out as I420 lays them: every Cb, then every Cr.
void make_planar(char *frame)
{
    constexpr std::size_t chroma_size = frame_size - luma_size;
    char *chroma = frame + luma_size;
    auto *pairs = static_cast<char *>(std::malloc(chroma_size));
    if (pairs == nullptr) {
        return;
    }
    std::memcpy(pairs, chroma, chroma_size);
    for (std::size_t pair = 0; pair < chroma_size / 2; ++pair) {
        chroma[pair] = pairs[2 * pair];
        chroma[chroma_size / 2 + pair] = pairs[2 * pair + 1];
    }
    std::free(pairs);
}

// Each of a plane's rows moved out to its padded place, the last first, so
// that no row is overwritten before it moves; what lies beyond the plane's
// end is lost, the padding left zero.
void pad_plane_rows(char *plane, std::size_t plane_size, std::size_t rows, std::size_t row_stride)
{
    for (std::size_t row = rows; row-- > 0;) {
        const std::size_t to = row * row_stride;
        if (to >= plane_size) {
            continue;
        }
        const std::size_t length = to + sim_width <= plane_size ? sim_width : plane_size - to;
        std::memmove(plane + to, plane + row * sim_width, length);
        const std::size_t padding_end =
            to + row_stride <= plane_size ? to + row_stride : plane_size;
        if (to + length < padding_end) {
            std::memset(plane + to + length, 0, padding_end - to - length);
        }
    }
}

// Both planes' rows as one run of rows, cut at the buffer's end.
void pad_rows(char *frame, std::size_t row_stride)
{
    pad_plane_rows(frame, frame_size, std::size_t{sim_height} * 3 / 2, row_stride);
}

// The other host's picture from luma row torn_row on, and from the chroma
// row that covers it, moved torn_shift pixels along the row (each row turned
// round): a frame read while the next was being written, of a scene that
// had moved meanwhile, so that its edges do not go on below the tear.
constexpr std::size_t torn_shift = 40;

void tear_frame(char *picture, std::size_t torn_row, std::int32_t other_source)
{
    auto *other = static_cast<char *>(std::malloc(frame_size));
    if (other == nullptr) {
        return;
    }
    fill_test_pattern(other, sim_width, sim_height, other_source);
    const std::size_t chroma_row = torn_row / 2 + sim_height;
    for (std::size_t row = torn_row; row < std::size_t{sim_height} * 3 / 2; ++row) {
        if (row >= sim_height && row < chroma_row) {
            continue; // chroma rows above the tear
        }
        const char *from = other + row * sim_width;
        char *to = picture + row * sim_width;
        std::memcpy(to + torn_shift, from, sim_width - torn_shift);
        std::memcpy(to, from + sim_width - torn_shift, torn_shift);
    }
    std::free(other);
}

// A chroma plane not rewritten: the chroma of the other camera's picture,
// with that picture's noise, moved other_chroma_shift pixels along the
// rows (each row turned round), under this camera's luma. Half a bar, so
// that no edge of its bars lies at the luma's.
constexpr std::size_t other_chroma_shift = 120;

void take_other_chroma(char *picture, std::int32_t other_source, picture_noise noise)
{
    auto *other = static_cast<char *>(std::malloc(frame_size));
    if (other == nullptr) {
        return;
    }
    fill_test_pattern(other, sim_width, sim_height, other_source);
    add_noise(other, sim_width, sim_height, noise);
    for (std::size_t at = luma_size; at < frame_size; at += sim_width) {
        std::memcpy(picture + at + other_chroma_shift, other + at, sim_width - other_chroma_shift);
        std::memcpy(picture + at, other + at + sim_width - other_chroma_shift, other_chroma_shift);
    }
    std::free(other);
}

// Every odd row a copy of the even row above it, in both planes: a camera
// that read half its rows and wrote each twice.
void double_rows(char *picture)
{
    constexpr std::size_t rows = std::size_t{sim_height} * 3 / 2;
    for (std::size_t row = 1; row < rows; row += 2) {
        std::memcpy(picture + row * sim_width, picture + (row - 1) * sim_width, sim_width);
    }
}

// The chroma rows moved out to row_stride apart, cut off at the buffer's
// end; the luma stays where it is.
void pad_chroma_rows(char *frame, std::size_t row_stride)
{
    pad_plane_rows(frame + luma_size, frame_size - luma_size, sim_height / 2, row_stride);
}

// One 8-bit level as 12 bits, its top bits repeated below.
unsigned twelve_bits(int level)
{
    const int clamped = level < 0 ? 0 : level > 255 ? 255 : level;
    return static_cast<unsigned>(clamped) * 16U + static_cast<unsigned>(clamped) / 16U;
}

// One 8-bit level as 10 bits, its top bits repeated below.
unsigned ten_bits(int level)
{
    const int clamped = level < 0 ? 0 : level > 255 ? 255 : level;
    return static_cast<unsigned>(clamped) * 4U + static_cast<unsigned>(clamped) / 64U;
}

// The 8-bit level an RGGB Bayer mosaic's site (x, y) sees of an NV12
// picture of rows rows, the colours from BT.601 limited range: R G on even
// rows, G B on odd ones.
int bayer_level(const unsigned char *picture, std::size_t rows, std::size_t x, std::size_t y)
{
    const unsigned char *chroma = picture + rows * sim_width + y / 2 * sim_width + x / 2 * 2;
    const int cb = chroma[0] - 128;
    const int cr = chroma[1] - 128;
    const int luma = 298 * (picture[y * sim_width + x] - 16);
    if (y % 2 == 0 && x % 2 == 0) {
        return (luma + 409 * cr + 128) / 256;
    }
    if (y % 2 == 1 && x % 2 == 1) {
        return (luma + 516 * cb + 128) / 256;
    }
    return (luma - 100 * cb - 208 * cr + 128) / 256;
}

// The picture as a sensor with its image processor bypassed gives it: an
// RGGB Bayer mosaic of 12-bit samples, packed as MIPI's RAW12 packs them
// (two samples in three bytes: the top 8 bits of each, then both low
// nibbles). Its 2880-byte rows fill the NV12 frame's bytes exactly.
void make_raw12(char *frame)
{
    auto *picture = static_cast<unsigned char *>(std::malloc(frame_size));
    if (picture == nullptr) {
        return;
    }
    std::memcpy(picture, frame, frame_size);
    constexpr std::size_t raw_row_bytes = std::size_t{sim_width} * 3 / 2;
    for (std::size_t y = 0; y < sim_height; ++y) {
        for (std::size_t x = 0; x < sim_width; x += 2) {
            const unsigned first = twelve_bits(bayer_level(picture, sim_height, x, y));
            const unsigned second = twelve_bits(bayer_level(picture, sim_height, x + 1, y));
            char *packed = frame + y * raw_row_bytes + x / 2 * 3;
            packed[0] = static_cast<char>(first >> 4U);
            packed[1] = static_cast<char>(second >> 4U);
            packed[2] = static_cast<char>(((second & 0xfU) << 4U) | (first & 0xfU));
        }
    }
    std::free(picture);
}

// A sensor of 1920 x 1296 whose 10-bit raw output, 4 samples in 5 bytes,
// fills the NV12 frame's bytes exactly.
constexpr std::size_t raw10_rows = 1296;

// The picture of source's camera as a sensor of raw10_rows rows with its
// image processor bypassed gives it, through its noise: an RGGB Bayer
// mosaic of 10-bit samples packed as MIPI's RAW10 packs them (four samples
// in five bytes: the top 8 bits of each, then their low 2 bits, the first
// sample's lowest), 2400-byte rows.
void make_raw10(char *frame, std::int32_t source, picture_noise noise)
{
    const std::size_t picture_size = std::size_t{sim_width} * raw10_rows * 3 / 2;
    auto *picture = static_cast<unsigned char *>(std::malloc(picture_size));
    if (picture == nullptr) {
        return;
    }
    auto *drawn = reinterpret_cast<char *>(picture); // NOLINT(*-reinterpret-cast)
    fill_test_pattern(drawn, sim_width, static_cast<std::int32_t>(raw10_rows), source);
    add_noise(drawn, sim_width, raw10_rows, noise);
    constexpr std::size_t raw_row_bytes = std::size_t{sim_width} * 5 / 4;
    for (std::size_t y = 0; y < raw10_rows; ++y) {
        for (std::size_t x = 0; x < sim_width; x += 4) {
            char *packed = frame + y * raw_row_bytes + x / 4 * 5;
            unsigned low_bits = 0;
            for (std::size_t site = 0; site < 4; ++site) {
                const unsigned sample = ten_bits(bayer_level(picture, raw10_rows, x + site, y));
                packed[site] = static_cast<char>(sample >> 2U);
                low_bits |= (sample & 3U) << (2U * site);
            }
            packed[4] = static_cast<char>(low_bits);
        }
    }
    std::free(picture);
}

// Both planes' rows as two fields, one after the other: each plane's even
// rows, then its odd rows, as a library that writes a frame's two fields
// in turn into a buffer it takes for a progressive frame.
void interlace_rows(char *picture)
{
    auto *copy = static_cast<char *>(std::malloc(frame_size));
    if (copy == nullptr) {
        return;
    }
    std::memcpy(copy, picture, frame_size);
    const std::array<std::size_t, 2> plane_rows = {sim_height, sim_height / 2};
    std::size_t plane_start = 0;
    for (const std::size_t rows : plane_rows) {
        for (std::size_t row = 0; row < rows; ++row) {
            const std::size_t to = row % 2 == 0 ? row / 2 : rows / 2 + row / 2;
            std::memcpy(picture + plane_start + to * sim_width,
                        copy + plane_start + row * sim_width, sim_width);
        }
        plane_start += rows * sim_width;
    }
    std::free(copy);
}

// The chroma of an NV16 frame (4:2:2, a row of Cb/Cr pairs for every luma
// row) laid where NV12's is and cut off at NV12's size: the chroma of the
// first 540 luma rows, each of the picture's 4:2:0 rows given to its two
// luma rows. Made before the noise, which each row then gets its own of.
void make_nv16_chroma(char *picture)
{
    char *chroma = picture + luma_size;
    // The last first: row r takes row r / 2, which no later row has changed.
    for (std::size_t row = sim_height / 2; row-- > 1;) {
        std::memcpy(chroma + row * sim_width, chroma + row / 2 * sim_width, sim_width);
    }
}

// The frame as P010 gives it, cut off at NV12's size: each luma sample as
// 10 bits (its top bits repeated below) in the top of a 16-bit
// little-endian word, which fills NV12's bytes with the first 810 rows.
void make_p010(char *frame)
{
    // The last first: sample i goes to bytes 2i and 2i + 1, past every
    // sample not yet read.
    for (std::size_t index = frame_size / 2; index-- > 0;) {
        const unsigned level = static_cast<unsigned char>(frame[index]);
        const unsigned word = (level * 4U + level / 64U) << 6U;
        frame[2 * index] = static_cast<char>(word & 0xffU);
        frame[2 * index + 1] = static_cast<char>(word >> 8U);
    }
}

// 2^(stops / 2.2) in 1/65536ths, stops -8 to 8: light scaled by 2^stops
// moves a gamma-coded level by that (a gamma of 2.2), which keeps the
// stand-in off libm.
constexpr std::array<long, 17> exposure_factors = {5270,   7222,   9897,   13562,  18585,  25467,
                                                   34899,  47824,  65536,  89807,  123068, 168646,
                                                   231104, 316693, 433981, 594706, 814957};

// A level's distance from its zero scaled as light exposed stops longer
// scales it, rounded half away from zero, and clipped to the limited
// range's ends.
char scaled_level(int level, int zero, long stops, int low, int high)
{
    const long distance = level - zero;
    const long factor = exposure_factors[static_cast<std::size_t>(stops + 8)];
    const long magnitude = ((distance < 0 ? -distance : distance) * factor + 32768) / 65536;
    const long result = zero + (distance < 0 ? -magnitude : magnitude);
    return static_cast<char>(result < low ? low : result > high ? high : result);
}

// The picture's light scaled by 2^stops, a camera exposed that many stops
// longer (or shorter where negative): luma from black (16) and both chroma
// samples from grey (128), clipped to the limited range's ends.
void expose(char *picture, long stops)
{
    std::array<char, 256> luma_levels{};
    std::array<char, 256> chroma_levels{};
    for (int level = 0; level < 256; ++level) {
        const auto index = static_cast<std::size_t>(level);
        luma_levels[index] = scaled_level(level < 16 ? 16 : level, 16, stops, 16, 235);
        chroma_levels[index] = scaled_level(level, 128, stops, 16, 240);
    }
    for (std::size_t index = 0; index < frame_size; ++index) {
        const std::array<char, 256> &levels = index < luma_size ? luma_levels : chroma_levels;
        picture[index] = levels[static_cast<unsigned char>(picture[index])];
    }
}

// A colour cast, as a wrong white balance gives it: every Cb sample moved
// cb_shift levels and every Cr sample cr_shift, clipped to 16..240 (both
// below 0 green, both above magenta).
void cast_colour(char *picture, long cb_shift, long cr_shift)
{
    const std::array<long, 2> shifts = {cb_shift, cr_shift};
    for (std::size_t index = luma_size; index < frame_size; index += 2) {
        for (std::size_t sample = 0; sample < 2; ++sample) {
            const long moved = static_cast<unsigned char>(picture[index + sample]) + shifts[sample];
            picture[index + sample] = static_cast<char>(moved < 16    ? 16
                                                        : moved > 240 ? 240
                                                                      : moved);
        }
    }
}

// Each chroma pair's Cr before its Cb, as NV21 lays them.
void swap_chroma(char *picture)
{
    for (std::size_t index = luma_size; index < frame_size; index += 2) {
        const char cb = picture[index];
        picture[index] = picture[index + 1];
        picture[index + 1] = cb;
    }
}

enum class flip { vertical, horizontal, both };
constexpr std::array<const char *, 3> flip_words = {"vertical", "horizontal", "both"};

// A plane's rows in the other order.
void flip_rows(char *plane, std::size_t rows)
{
    std::array<char, sim_width> row{};
    for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.data(), plane + top * sim_width, sim_width);
        std::memcpy(plane + top * sim_width, plane + bottom * sim_width, sim_width);
        std::memcpy(plane + bottom * sim_width, row.data(), sim_width);
    }
}

// Each row's samples of sample_bytes bytes in the other order along it.
void mirror_rows(char *plane, std::size_t rows, std::size_t sample_bytes)
{
    for (std::size_t row = 0; row < rows; ++row) {
        char *samples = plane + row * sim_width;
        for (std::size_t left = 0, right = sim_width - sample_bytes; left < right;
             left += sample_bytes, right -= sample_bytes) {
            for (std::size_t byte = 0; byte < sample_bytes; ++byte) {
                const char kept = samples[left + byte];
                samples[left + byte] = samples[right + byte];
                samples[right + byte] = kept;
            }
        }
    }
}

// The picture as a sensor mounted upside down (vertical), read out from
// the other end of its rows (horizontal), or turned round (both) gives it.
void flip_picture(char *picture, flip how)
{
    if (how != flip::horizontal) {
        flip_rows(picture, sim_height);
        flip_rows(picture + luma_size, sim_height / 2);
    }
    if (how != flip::vertical) {
        mirror_rows(picture, sim_height, 1);
        mirror_rows(picture + luma_size, sim_height / 2, 2);
    }
}

// Where the dead pixels lie: a column in the yellow bar, a row below the
// digit's box, a 40x40 block in the blue bar, each in luma alone.
constexpr std::size_t dead_column = 333;
constexpr std::size_t dead_row = 777;
constexpr std::size_t dead_block_left = 1500;
constexpr std::size_t dead_block_top = 200;
constexpr std::size_t dead_block_size = 40;

// Luma samples that a sensor's dead or stuck pixels hold at one level,
// after the noise, which a dead pixel never shows.
void kill_pixels(char *picture, std::int32_t host)
{
    long level = 0;
    if (fault_value_in(host, "SPCDEV_SIM_GRAB_DEAD_COLUMN_HOST0",
                       "SPCDEV_SIM_GRAB_DEAD_COLUMN_HOST1", 0, 255, &level)) {
        for (std::size_t row = 0; row < sim_height; ++row) {
            picture[row * sim_width + dead_column] = static_cast<char>(level);
        }
    }
    if (fault_value_in(host, "SPCDEV_SIM_GRAB_DEAD_ROW_HOST0", "SPCDEV_SIM_GRAB_DEAD_ROW_HOST1", 0,
                       255, &level)) {
        std::memset(picture + dead_row * sim_width, static_cast<int>(level), sim_width);
    }
    if (fault_value_in(host, "SPCDEV_SIM_GRAB_DEAD_BLOCK_HOST0", "SPCDEV_SIM_GRAB_DEAD_BLOCK_HOST1",
                       0, 255, &level)) {
        for (std::size_t row = dead_block_top; row < dead_block_top + dead_block_size; ++row) {
            std::memset(picture + row * sim_width + dead_block_left, static_cast<int>(level),
                        dead_block_size);
        }
    }
}

// The faults of the light and colour that reach the sensor, before its noise.
void change_light(char *picture, std::int32_t host)
{
    const long stops = fault_setting(host, "SPCDEV_SIM_GRAB_EXPOSURE_HOST0",
                                     "SPCDEV_SIM_GRAB_EXPOSURE_HOST1", -8, 8);
    if (stops != 0) {
        expose(picture, stops);
    }
    const long cb_shift = fault_setting(host, "SPCDEV_SIM_GRAB_CAST_CB_HOST0",
                                        "SPCDEV_SIM_GRAB_CAST_CB_HOST1", -112, 112);
    const long cr_shift = fault_setting(host, "SPCDEV_SIM_GRAB_CAST_CR_HOST0",
                                        "SPCDEV_SIM_GRAB_CAST_CR_HOST1", -112, 112);
    if (cb_shift != 0 || cr_shift != 0) {
        cast_colour(picture, cb_shift, cr_shift);
    }
}

// The faults of how the sensor's rows and samples are read out, after its
// noise.
void change_readout(char *picture, std::int32_t host)
{
    kill_pixels(picture, host);
    if (fault_setting(host, "SPCDEV_SIM_GRAB_DOUBLED_HOST0", "SPCDEV_SIM_GRAB_DOUBLED_HOST1", 0,
                      1) != 0) {
        double_rows(picture);
    }
    if (fault_setting(host, "SPCDEV_SIM_GRAB_INTERLACED_HOST0", "SPCDEV_SIM_GRAB_INTERLACED_HOST1",
                      0, 1) != 0) {
        interlace_rows(picture);
    }
    const int flipped = fault_word(host, "SPCDEV_SIM_GRAB_FLIPPED_HOST0",
                                   "SPCDEV_SIM_GRAB_FLIPPED_HOST1", flip_words);
    if (flipped >= 0) {
        flip_picture(picture, static_cast<flip>(flipped));
    }
    if (fault_setting(host, "SPCDEV_SIM_GRAB_SWAPPED_UV_HOST0", "SPCDEV_SIM_GRAB_SWAPPED_UV_HOST1",
                      0, 1) != 0) {
        swap_chroma(picture);
    }
}

// The size of a smaller frame from the variable for host 0 or host 1,
// "WxH" with both even and the frame smaller than the stand-in's; false
// when it is unset, and for anything else, which is reported.
bool small_frame_size(std::int32_t host, std::size_t *small_width, std::size_t *small_height)
{
    const char *name = host == 0 ? "SPCDEV_SIM_GRAB_SMALL_HOST0" : "SPCDEV_SIM_GRAB_SMALL_HOST1";
    fault_value given{};
    const char *text = fault_text(name, &given);
    if (text == nullptr) {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const long parsed_width = std::strtol(text, &end, 10);
    long parsed_height = 0;
    bool good = errno == 0 && end != text && *end == 'x' && end[1] >= '0' && end[1] <= '9';
    if (good) {
        const char *height_text = end + 1;
        parsed_height = std::strtol(height_text, &end, 10);
        good = errno == 0 && *end == '\0' && parsed_width >= 2 && parsed_width <= sim_width &&
               parsed_height >= 2 && parsed_height <= sim_height && parsed_width % 2 == 0 &&
               parsed_height % 2 == 0 && (parsed_width < sim_width || parsed_height < sim_height);
    }
    if (!good) {
        report_ignored(name, std::getenv(name));
        return false;
    }
    if (!fault_acts(name, given)) {
        return false;
    }
    *small_width = static_cast<std::size_t>(parsed_width);
    *small_height = static_cast<std::size_t>(parsed_height);
    return true;
}

// Faults of the picture itself, each a camera's or a library's that still
// reports a whole frame: of the light, then the sensor's noise, then of its
// readout, then of the frame's layout.
void deliver_frame(char *frame, std::int32_t host)
{
    const char *source_variable =
        host == 0 ? "SPCDEV_SIM_GRAB_SOURCE_HOST0" : "SPCDEV_SIM_GRAB_SOURCE_HOST1";
    long source = host;
    if (!env_int(source_variable, &source)) {
        source = host;
    } else if (source < 0 || source >= host_count) {
        report_ignored(source_variable, std::getenv(source_variable));
        source = host;
    }
    if (fault_setting(host, "SPCDEV_SIM_GRAB_CONSTANT_HOST0", "SPCDEV_SIM_GRAB_CONSTANT_HOST1", 0,
                      1) != 0) {
        // A solid red, as a stuck test pattern gives it.
        std::memset(frame, 81, luma_size);
        for (std::size_t index = luma_size; index < frame_size; index += 2) {
            frame[index] = 90;
            frame[index + 1] = static_cast<char>(240);
        }
        return;
    }
    // A camera set to a smaller size: its frame at the buffer's start.
    std::size_t small_width = 0;
    std::size_t small_height = 0;
    if (small_frame_size(host, &small_width, &small_height)) {
        const std::size_t small_size = small_width * small_height * 3 / 2;
        fill_test_pattern(frame, static_cast<std::int32_t>(small_width),
                          static_cast<std::int32_t>(small_height),
                          static_cast<std::int32_t>(source));
        add_noise(frame, small_width, small_height, noise_for(host, source));
        std::memset(frame + small_size, 0, frame_size - small_size);
        return;
    }
    // A sensor whose raw output reaches the buffer as it is.
    const std::int32_t other_source = source == 0 ? 1 : 0;
    if (fault_setting(host, "SPCDEV_SIM_GRAB_RAW10_HOST0", "SPCDEV_SIM_GRAB_RAW10_HOST1", 0, 1) !=
        0) {
        make_raw10(frame, static_cast<std::int32_t>(source), noise_for(host, source));
        return;
    }
    // Where the library puts the luma and the chroma rows it writes, and
    // whether it cleared the buffer to grey first.
    const long grey_rows = fault_setting(host, "SPCDEV_SIM_GRAB_GREY_ROWS_HOST0",
                                         "SPCDEV_SIM_GRAB_GREY_ROWS_HOST1", 1, sim_height - 1);
    long rows = fault_setting(host, "SPCDEV_SIM_GRAB_ROWS_HOST0", "SPCDEV_SIM_GRAB_ROWS_HOST1", 1,
                              sim_height - 1);
    if (grey_rows > 0) {
        std::memset(frame, cleared_grey, frame_size);
        rows = rows > 0 && rows < grey_rows ? rows : grey_rows;
    }
    const long chroma_rows = fault_setting(host, "SPCDEV_SIM_GRAB_CHROMA_ROWS_HOST0",
                                           "SPCDEV_SIM_GRAB_CHROMA_ROWS_HOST1", 1, sim_height - 1);
    const long padded_rows =
        fault_setting(host, "SPCDEV_SIM_GRAB_PADDED_ROWS_HOST0",
                      "SPCDEV_SIM_GRAB_PADDED_ROWS_HOST1", sim_height + 1, 2L * sim_height);
    const bool laid_out = rows > 0 || chroma_rows > 0 || padded_rows > 0;
    // A picture laid out otherwise is made in a buffer of its own, so that
    // what the library does not write of the caller's stays as it was.
    char *picture = laid_out ? static_cast<char *>(std::malloc(frame_size)) : frame;
    if (picture == nullptr) {
        return;
    }
    fill_test_pattern(picture, sim_width, sim_height, static_cast<std::int32_t>(source));
    const long torn_row = fault_setting(host, "SPCDEV_SIM_GRAB_TORN_ROW_HOST0",
                                        "SPCDEV_SIM_GRAB_TORN_ROW_HOST1", 1, sim_height - 1);
    if (torn_row > 0) {
        tear_frame(picture, static_cast<std::size_t>(torn_row), other_source);
    }
    change_light(picture, host);
    if (fault_setting(host, "SPCDEV_SIM_GRAB_NV16_HOST0", "SPCDEV_SIM_GRAB_NV16_HOST1", 0, 1) !=
        0) {
        make_nv16_chroma(picture);
    }
    add_noise(picture, sim_width, sim_height, noise_for(host, source));
    if (fault_setting(host, "SPCDEV_SIM_GRAB_OTHER_CHROMA_HOST0",
                      "SPCDEV_SIM_GRAB_OTHER_CHROMA_HOST1", 0, 1) != 0) {
        take_other_chroma(picture, other_source, noise_for(host, other_source));
    }
    if (fault_setting(host, "SPCDEV_SIM_GRAB_LUMA_ONLY_HOST0", "SPCDEV_SIM_GRAB_LUMA_ONLY_HOST1", 0,
                      1) != 0) {
        std::memset(picture + luma_size, 0, frame_size - luma_size);
    }
    change_readout(picture, host);
    if (fault_setting(host, "SPCDEV_SIM_GRAB_RAW12_HOST0", "SPCDEV_SIM_GRAB_RAW12_HOST1", 0, 1) !=
        0) {
        make_raw12(picture);
    }
    if (fault_setting(host, "SPCDEV_SIM_GRAB_P010_HOST0", "SPCDEV_SIM_GRAB_P010_HOST1", 0, 1) !=
        0) {
        make_p010(picture);
    }
    if (fault_setting(host, "SPCDEV_SIM_GRAB_I420_HOST0", "SPCDEV_SIM_GRAB_I420_HOST1", 1, 1) !=
        0) {
        make_planar(picture);
    }
    if (laid_out) {
        const std::size_t luma_rows_written =
            rows > 0 ? static_cast<std::size_t>(rows) : sim_height;
        std::size_t chroma_luma_rows = luma_rows_written;
        if (chroma_rows > 0 && static_cast<std::size_t>(chroma_rows) < chroma_luma_rows) {
            chroma_luma_rows = static_cast<std::size_t>(chroma_rows);
        }
        const std::size_t chroma_start =
            padded_rows > 0 ? static_cast<std::size_t>(padded_rows) * sim_width : luma_size;
        std::memcpy(frame, picture, luma_rows_written * sim_width);
        if (chroma_start < frame_size) {
            std::size_t chroma_bytes = chroma_luma_rows / 2 * sim_width;
            if (chroma_start + chroma_bytes > frame_size) {
                chroma_bytes = frame_size - chroma_start;
            }
            std::memcpy(frame + chroma_start, picture + luma_size, chroma_bytes);
        }
        std::free(picture);
    }

    const long stride =
        fault_setting(host, "SPCDEV_SIM_GRAB_STRIDE_HOST0", "SPCDEV_SIM_GRAB_STRIDE_HOST1",
                      sim_width + 1, 2L * sim_width);
    if (stride > 0) {
        pad_rows(frame, static_cast<std::size_t>(stride));
    }
    const long chroma_stride =
        fault_setting(host, "SPCDEV_SIM_GRAB_CHROMA_STRIDE_HOST0",
                      "SPCDEV_SIM_GRAB_CHROMA_STRIDE_HOST1", sim_width + 1, 2L * sim_width);
    if (chroma_stride > 0) {
        pad_chroma_rows(frame, static_cast<std::size_t>(chroma_stride));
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
    if (fault_setting(module->host, "SPCDEV_SIM_GRAB_BLANK_HOST0", "SPCDEV_SIM_GRAB_BLANK_HOST1", 0,
                      1) != 0) {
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
    // The program makes cam0's module, then cam1's.
    if (init_calls <= 2) {
        const fault what =
            injected_fault(static_cast<std::int32_t>(init_calls - 1), "SPCDEV_SIM_INIT_FAULT_HOST0",
                           "SPCDEV_SIM_INIT_FAULT_HOST1");
        if (what != fault::none) {
            line << "sp_init_vio_module";
            fail_inside_call(line, what);
        }
    }
    long failing_call = 0;
    vio_module *created = nullptr;
    if (!fault_int("SPCDEV_SIM_INIT_FAIL", INT32_MIN, INT32_MAX, &failing_call) ||
        failing_call != init_calls) {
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
