// Runs the built program as a shell would, in a directory of the test's
// choosing, and hands back what it printed and how it ended.
#ifndef TESTS_PROGRAM_RUNNER_H
#define TESTS_PROGRAM_RUNNER_H

#include <csignal>
#include <string>
#include <utility>
#include <vector>

// Where the program's standard output goes: a regular file or a pipe (both
// read back into program_result::out); a pipe whose reader keeps the first
// line and closes its end, as `| head -n 1` does; a pipe whose reader is gone
// before the program starts; or nowhere, with descriptors closed as a service
// manager may leave them: 1 and 2 (only 1 under CAPTURE_TEST_WRAPPER), or 0
// and 1; or into a file with standard error alone closed (valgrind, as a
// CAPTURE_TEST_WRAPPER, does not start so); or into /dev/full, a disk that
// is full; or into a pipe of one page that the program writes without
// blocking (as when a reader that shares its end made it non-blocking), and
// whose reader reads nothing until the file read_after_path exists, then
// empties the pipe, leaves read_after_path.read beside it and reads on.
enum class output_to {
    file,
    pipe,
    pipe_read_one_line,
    pipe_without_reader,
    closed,
    closed_input_and_output,
    file_with_error_closed,
    full_device,
    nonblocking_pipe_read_late
};

// Every run starts under umask 022, the usual one, whatever the test's own,
// unless it asks for another.
struct program_run {
    // The program to run: empty for the capture program; else a path, run
    // as the capture program is (under CAPTURE_TEST_WRAPPER and the emulator),
    // or with native set a command of this machine found on the PATH.
    std::string program;
    bool native = false;
    std::string working_dir;
    std::vector<std::string> args;
    // Set for the program on top of the test's own environment.
    std::vector<std::pair<std::string, std::string>> env;
    // A frame-sized calloc to fail, counted from 1; 0 fails none.
    int failing_frame_calloc = 0;
    // Libraries to preload into the program, :-separated; empty preloads none.
    std::string preload;
    // The umask the program starts under.
    unsigned umask = 022;
    // RLIMIT_FSIZE for the program in bytes, as a service manager may set it; 0 sets none.
    long file_size_limit = 0;
    // A command that runs the program, strace for one. CAPTURE_TEST_WRAPPER,
    // split at white space, comes between it and the program.
    std::vector<std::string> wrapper;
    output_to out = output_to::file;
    // Once the file at this path holds kill_when_text, the run is sent
    // kill_signal: SIGKILL as a script's timeout would end a hanging run, or
    // what a person or a service manager sends to stop one. An empty path
    // stands for the program's standard output, when that goes to a file.
    std::string kill_when_path;
    std::string kill_when_text;
    int kill_signal = SIGKILL;
    // With output_to::nonblocking_pipe_read_late.
    std::string read_after_path;
};

struct program_result {
    bool exited = false; // false: it died by a signal or could not be started
    int shell_status = -1;
    int signal = 0; // the signal that ended it, if one did
    // The run had to be killed before kill_when_text appeared, or had not
    // ended by the runner's deadline.
    bool kill_deadline_passed = false;
    std::string out;
    std::string err;
};

program_result run_program(const program_run &run);

// Whether strace can trace here (tried on true): not under qemu-user, nor
// wherever ptrace is refused.
bool strace_can_trace();

// A fresh directory under TMPDIR, removed with everything in it on destruction.
struct scratch_dir {
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir &) = delete;
    scratch_dir &operator=(const scratch_dir &) = delete;
    scratch_dir(scratch_dir &&) = delete;
    scratch_dir &operator=(scratch_dir &&) = delete;
    std::string path;
};

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);

#endif
