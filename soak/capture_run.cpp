#include "capture_run.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> stop_signals = {SIGINT, SIGTERM, SIGHUP};
constexpr long nanoseconds_per_second = 1000000000;

// The signals waited for: the stop signals the soak was not started to
// ignore, and SIGCHLD for a run's end.
sigset_t waited_signals;

void note_child(int /*signal*/) {}

timespec now()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time;
}

double seconds_between(const timespec &from, const timespec &to)
{
    return static_cast<double>(to.tv_sec - from.tv_sec) +
           static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e9;
}

timespec later_by(const timespec &from, double seconds)
{
    const auto whole = static_cast<time_t>(seconds);
    timespec time{from.tv_sec + whole,
                  from.tv_nsec + static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
    if (time.tv_nsec >= nanoseconds_per_second) {
        time.tv_sec += 1;
        time.tv_nsec -= nanoseconds_per_second;
    }
    return time;
}

// What is left until deadline, at least zero.
timespec left_until(const timespec &deadline)
{
    const double left = seconds_between(now(), deadline);
    return later_by(timespec{0, 0}, left > 0 ? left : 0);
}

bool is_stop_signal(int signal)
{
    for (const int stop : stop_signals) {
        if (signal == stop) {
            return true;
        }
    }
    return false;
}

// Takes a waited signal within the time left until deadline: the signal, or
// 0 when none came.
int wait_for_signal(const timespec &deadline)
{
    const timespec left = left_until(deadline);
    siginfo_t info{};
    const int signal = sigtimedwait(&waited_signals, &info, &left);
    return signal > 0 ? signal : 0;
}

// In the new process, before the program: its own group, its files, the
// signal mask and actions it would have had from a shell.
[[noreturn]] void start_program(const char *program, char *const *environment,
                                const char *directory, const char *output_name, pid_t soak)
{
    // A soak killed outright (SIGKILL, the OOM killer) takes its run with it,
    // instead of leaving a hung capture holding the cameras.
    static_cast<void>(prctl(PR_SET_PDEATHSIG, SIGKILL));
    if (getppid() != soak) {
        _exit(127);
    }
    static_cast<void>(setpgid(0, 0));
    const bool in_place = chdir(directory) == 0;
    const int output = in_place ? open(output_name, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    const int input = open("/dev/null", O_RDONLY);
    if (output < 0 || input < 0 || dup2(input, STDIN_FILENO) < 0 ||
        dup2(output, STDOUT_FILENO) < 0 || dup2(output, STDERR_FILENO) < 0) {
        _exit(127);
    }
    if (output > STDERR_FILENO) {
        close(output);
    }
    if (input > STDERR_FILENO) {
        close(input);
    }
    static_cast<void>(std::signal(SIGPIPE, SIG_DFL));
    static_cast<void>(std::signal(SIGCHLD, SIG_DFL));
    sigset_t none;
    sigemptyset(&none);
    static_cast<void>(sigprocmask(SIG_SETMASK, &none, nullptr));
    // execve takes char *const[] for strings it does not change.
    // NOLINTNEXTLINE(*-const-cast)
    std::array<char *, 2> arguments = {const_cast<char *>(program), nullptr};
    execve(program, arguments.data(), environment);
    const char *reason = std::strerror(errno);
    const std::array<const char *, 5> parts = {"dual_mipi_min_soak: cannot run ", program, ": ",
                                               reason, "\n"};
    for (const char *part : parts) {
        const ssize_t written = write(STDERR_FILENO, part, std::strlen(part));
        static_cast<void>(written);
    }
    _exit(127);
}

} // namespace

void hold_stop_signals()
{
    sigemptyset(&waited_signals);
    for (const int signal : stop_signals) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
            sigaddset(&waited_signals, signal);
        }
    }
    // A handler, not the default action, so that every kernel and emulator
    // keeps the signal pending for sigtimedwait.
    struct sigaction child_action {};
    child_action.sa_handler = note_child;
    sigemptyset(&child_action.sa_mask);
    static_cast<void>(sigaction(SIGCHLD, &child_action, nullptr));
    sigaddset(&waited_signals, SIGCHLD);
    static_cast<void>(sigprocmask(SIG_BLOCK, &waited_signals, nullptr));
    // A summary that cannot be written is reported, not a reason to die.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

int take_stop_signal()
{
    for (;;) {
        const int signal = wait_for_signal(now());
        if (signal == 0 || is_stop_signal(signal)) {
            return signal;
        }
    }
}

int wait_between_runs(double seconds)
{
    const timespec deadline = later_by(now(), seconds);
    for (;;) {
        const int signal = wait_for_signal(deadline);
        if (is_stop_signal(signal)) {
            return signal;
        }
        if (signal == 0 && seconds_between(now(), deadline) <= 0) {
            return 0;
        }
    }
}

capture_result run_capture(const char *program, char *const *environment, const char *directory,
                           const char *output_name, long timeout_seconds)
{
    capture_result result{};
    const timespec started = now();
    const pid_t soak = getpid();
    const pid_t child = fork();
    if (child < 0) {
        return result;
    }
    if (child == 0) {
        start_program(program, environment, directory, output_name, soak);
    }
    result.started = true;
    // Set here too, so that the group exists before any signal is sent to it.
    static_cast<void>(setpgid(child, child));
    timespec deadline = later_by(started, static_cast<double>(timeout_seconds));
    bool terminated = false; // SIGTERM sent; SIGKILL follows at deadline
    bool killed = false;
    int status = 0;
    for (;;) {
        // Looked at, not yet reaped: while the capture is unreaped its
        // group's number cannot pass to another process.
        siginfo_t ended{};
        const int looked =
            waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT);
        if (looked == 0 && ended.si_pid == child) {
            // What of a stopped run outlived its SIGTERM (a child that
            // ignores it) gets its SIGKILL now: nothing of it is left behind.
            if (terminated && !killed) {
                static_cast<void>(kill(-child, SIGKILL));
            }
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (looked < 0 && errno != EINTR) {
            // Reaped by no one else, short of a broken system: no end to report.
            result.started = false;
            return result;
        }
        if (!killed && seconds_between(now(), deadline) <= 0) {
            if (!terminated) {
                result.timed_out = result.interrupted_by == 0;
                static_cast<void>(kill(-child, SIGTERM));
                terminated = true;
                deadline = later_by(now(), static_cast<double>(kill_grace_seconds));
            } else {
                static_cast<void>(kill(-child, SIGKILL));
                killed = true;
            }
            continue;
        }
        const int signal =
            killed ? wait_for_signal(later_by(now(), 1.0)) : wait_for_signal(deadline);
        if (is_stop_signal(signal) && result.interrupted_by == 0) {
            result.interrupted_by = signal;
            if (!terminated) {
                static_cast<void>(kill(-child, SIGTERM));
                terminated = true;
                deadline = later_by(now(), static_cast<double>(kill_grace_seconds));
            }
        }
    }
    result.seconds = seconds_between(started, now());
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : 0;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

namespace {

struct named_signal {
    int number;
    const char *name;
};
constexpr std::array<named_signal, 16> signal_names = {{{SIGSEGV, "SIGSEGV"},
                                                        {SIGBUS, "SIGBUS"},
                                                        {SIGABRT, "SIGABRT"},
                                                        {SIGFPE, "SIGFPE"},
                                                        {SIGILL, "SIGILL"},
                                                        {SIGKILL, "SIGKILL"},
                                                        {SIGTERM, "SIGTERM"},
                                                        {SIGINT, "SIGINT"},
                                                        {SIGHUP, "SIGHUP"},
                                                        {SIGQUIT, "SIGQUIT"},
                                                        {SIGTRAP, "SIGTRAP"},
                                                        {SIGSYS, "SIGSYS"},
                                                        {SIGPIPE, "SIGPIPE"},
                                                        {SIGALRM, "SIGALRM"},
                                                        {SIGUSR1, "SIGUSR1"},
                                                        {SIGUSR2, "SIGUSR2"}}};

} // namespace

void signal_name(int signal, std::array<char, 16> *name)
{
    for (const named_signal &known : signal_names) {
        if (known.number == signal) {
            static_cast<void>(std::snprintf(name->data(), name->size(), "%s", known.name));
            return;
        }
    }
    static_cast<void>(std::snprintf(name->data(), name->size(), "signal %d", signal));
}

int signal_number(const char *name)
{
    for (const named_signal &known : signal_names) {
        if (std::strcmp(known.name, name) == 0) {
            return known.number;
        }
    }
    constexpr const char *prefix = "signal ";
    const std::size_t prefix_length = std::strlen(prefix);
    if (std::strncmp(name, prefix, prefix_length) != 0) {
        return 0;
    }
    const char *digits = name + prefix_length;
    char *end = nullptr;
    const long number = std::strtol(digits, &end, 10);
    return end != digits && *end == '\0' && number > 0 && number < 1024 ? static_cast<int>(number)
                                                                        : 0;
}
