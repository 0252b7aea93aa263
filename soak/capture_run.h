// One run of the capture program: in a directory of its own and a process
// group of its own, under a time limit, while the soak's own stop signals
// wait to be taken.
#ifndef SOAK_CAPTURE_RUN_H
#define SOAK_CAPTURE_RUN_H

#include <array>

// How long a run ended past its time limit gets after SIGTERM before SIGKILL.
constexpr long kill_grace_seconds = 2;

struct capture_result {
    bool started;       // false: no process could be made for it
    bool exited;        // it ended by itself, with status
    int status;         // 0 to 255, as the shell sees it
    int signal;         // with !exited: the signal that ended it
    bool timed_out;     // it was ended past the time limit
    int interrupted_by; // a stop signal that reached the soak during the run, else 0
    double seconds;
};

// From here on SIGINT, SIGTERM and SIGHUP (those not ignored, as nohup
// ignores SIGHUP) wait to be taken between and during runs instead of
// ending the soak at once.
void hold_stop_signals();

// A stop signal that has arrived and not been taken, or 0.
int take_stop_signal();

// Waits seconds, or until a stop signal arrives: that signal, or 0.
int wait_between_runs(double seconds);

// Runs program with environment in directory, its standard output and error
// into output_name there and its input from /dev/null; past timeout_seconds,
// or when a stop signal arrives, it gets SIGTERM, then SIGKILL
// kill_grace_seconds later. program is an absolute path.
capture_result run_capture(const char *program, char *const *environment, const char *directory,
                           const char *output_name, long timeout_seconds);

// "SIGSEGV", or "signal 40" for one without a name here.
void signal_name(int signal, std::array<char, 16> *name);

// The signal that name names as signal_name writes it, or 0 for none.
int signal_number(const char *name);

#endif
