/*
 * Starts a program in a forked child and collects its output and its end. run_program builds the
 * command line and environment, sets up the descriptors and forks; wait_for then reads the pipe,
 * sends the kill and reaps the child in one loop, so that none of the three holds up the others.
 * Output sent to files lies in a scratch_dir, which lasts until run_program returns, so it is read
 * back before that. A run that could not be set up comes back as a default program_result.
 */
#include "program_runner.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_config.h"

namespace {

// Drops empty items: "a;;b" gives {"a", "b"} and an empty list gives none, which the callers take
// to mean that there is no emulator.
std::vector<std::string> split_list(const std::string &list)
{
    std::vector<std::string> items;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ';')) {
        if (!item.empty()) {
            items.push_back(item);
        }
    }
    return items;
}

// Sets name=value, replacing an earlier entry of that name.
void set_variable(std::vector<std::string> *env, const std::string &name, const std::string &value)
{
    // The "=" belongs to the match, so that setting PATH leaves an entry such as PATH_EXTRA=x
    // alone.
    const std::string prefix = name + "=";
    for (std::string &entry : *env) {
        if (entry.rfind(prefix, 0) == 0) {
            entry = prefix + value;
            return;
        }
    }
    env->push_back(prefix + value);
}

// Sanitizer options add to those the test itself was given.
std::string with_asan_options(const std::string &options)
{
    // An empty variable counts as unset, which avoids a leading colon. The inherited options come
    // first because the sanitizer lets a later setting override an earlier one.
    const char *inherited = std::getenv("ASAN_OPTIONS");
    return inherited != nullptr && *inherited != '\0' ? std::string(inherited) + ":" + options
                                                      : options;
}

// The test's own environment without the stand-in's and the tracer's knobs, plus the run's.
std::vector<std::string> child_environment(const program_run &run)
{
    std::vector<std::string> env;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Without a "=" the first prefix drops a whole family of variables; the other three each
        // drop exactly one name.
        if (text.rfind("SPCDEV_SIM_", 0) != 0 && text.rfind("SPCDEV_TRACE_FILE=", 0) != 0 &&
            text.rfind("LD_PRELOAD=", 0) != 0 && text.rfind("QEMU_SET_ENV=", 0) != 0) {
            env.push_back(text);
        }
    }
    set_variable(&env, "LD_LIBRARY_PATH", standin_library_dir);
    std::string preload = run.preload;
    // With failing_frame_calloc 2 and preload "a.so", the child gets FRAME_CALLOC_FAIL=2 and a
    // preload list of a.so, a colon and the shim.
    if (run.failing_frame_calloc != 0) {
        set_variable(&env, "FRAME_CALLOC_FAIL", std::to_string(run.failing_frame_calloc));
        preload += preload.empty() ? calloc_shim_path : std::string(":") + calloc_shim_path;
    }
    if (!preload.empty()) {
        // Under an emulator the preload is for the emulated program, not the emulator.
        if (split_list(test_emulator).empty()) {
            set_variable(&env, "LD_PRELOAD", preload);
        } else {
            set_variable(&env, "QEMU_SET_ENV", "LD_PRELOAD=" + preload);
        }
    }
    std::string asan_options;
    if (!preload.empty()) {
        // The sanitizer runtime otherwise insists on coming first.
        asan_options = "verify_asan_link_order=0";
    }
    if (!run.wrapper.empty()) {
        // The leak checker cannot run under a tracer.
        asan_options += asan_options.empty() ? "detect_leaks=0" : ":detect_leaks=0";
    }
    if (!asan_options.empty()) {
        set_variable(&env, "ASAN_OPTIONS", with_asan_options(asan_options));
    }
    // Applied last, so a run's own entry wins over everything set above. It replaces the whole
    // value: an ASAN_OPTIONS given here loses the options just put together.
    for (const auto &[name, value] : run.env) {
        set_variable(&env, name, value);
    }
    return env;
}

// Reads the whole file afresh at each call, as it may still be growing. A file not yet made reads
// as empty and so does not hold the text; an empty text would be found at once, which is why
// wait_for rules that out first.
bool file_holds(const std::string &path, const std::string &text)
{
    return read_file(path).find(text) != std::string::npos;
}

// Waits for the child, reading its standard output from *out_pipe (or -1) as
// it comes, and kills it once the run's kill condition holds. A reader that
// stops after one line closes *out_pipe and sets it to -1.
int wait_for(pid_t pid, int *out_pipe, const program_run &run, const std::string &out_path,
             program_result *result)
{
    const std::string &kill_when_path = run.kill_when_path.empty() ? out_path : run.kill_when_path;
    // Far beyond what any run takes to reach its fault, or its end, under
    // valgrind or qemu too, and well inside the test's own time limit.
    const auto kill_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // True even for a run with no kill_when_text, because the deadline applies to that run too. It
    // turns false once a signal is sent, so a run gets one at most.
    bool kill_pending = true;
    bool pipe_open = *out_pipe >= 0;
    bool child_done = false;
    bool holding = run.out == output_to::nonblocking_pipe_read_late;
    int status = 0;
    // Both ends are needed: a child that has exited may leave output in the pipe, and a child may
    // close its output long before it exits.
    while (!child_done || pipe_open) {
        // The child's end also ends the hold; otherwise a program that quits before
        // read_after_path is made would keep this loop going forever.
        if (holding && (child_done || std::filesystem::exists(run.read_after_path))) {
            // Everything the pipe holds, then word that it is empty.
            std::array<char, 4096> chunk{};
            // A zero timeout makes poll answer at once, so the loop stops when the pipe is empty
            // for the moment instead of blocking in read. End of file stops it too, and is noticed
            // again by the ordinary read below.
            for (pollfd readable = {*out_pipe, POLLIN, 0}; poll(&readable, 1, 0) > 0;) {
                const ssize_t got = read(*out_pipe, chunk.data(), chunk.size());
                if (got <= 0) {
                    break;
                }
                result->out.append(chunk.data(), static_cast<std::size_t>(got));
            }
            write_file(run.read_after_path + ".read", "");
            holding = false;
        }
        // A child already reaped must not be signalled, since its pid may by then belong to
        // another process.
        if (kill_pending && !child_done) {
            const bool late = std::chrono::steady_clock::now() > kill_deadline;
            if (late) {
                result->kill_deadline_passed = true;
                kill(pid, SIGKILL);
                kill_pending = false;
            } else if (!run.kill_when_text.empty() &&
                       file_holds(kill_when_path, run.kill_when_text)) {
                kill(pid, run.kill_signal);
                kill_pending = false;
            }
        }
        if (pipe_open && !holding) {
            pollfd readable = {*out_pipe, POLLIN, 0};
            // The 20 ms limit brings a silent program's loop back to the kill check and to
            // waitpid, and paces the loop while the pipe is open.
            if (poll(&readable, 1, 20) > 0) {
                std::array<char, 4096> chunk{};
                const ssize_t got = read(*out_pipe, chunk.data(), chunk.size());
                // Zero means that every write end is closed. An interrupted read leaves the pipe
                // open and is tried again on the next turn.
                if (got > 0) {
                    result->out.append(chunk.data(), static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    pipe_open = false;
                }
                // One read may bring several lines: for "a\nb\n" line_end is 1 and two characters,
                // "a\n", are kept. Closing the only read end then makes the program's next write
                // fail as a broken pipe.
                const std::size_t line_end = result->out.find('\n');
                if (run.out == output_to::pipe_read_one_line && line_end != std::string::npos) {
                    result->out.resize(line_end + 1);
                    close(*out_pipe);
                    *out_pipe = -1;
                    pipe_open = false;
                }
            }
        } else if ((kill_pending && !child_done) || holding) {
            // With no poll to wait in, this keeps the loop from spinning while it watches for a
            // file or for the deadline.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!child_done) {
            // Once the pipe is done and no kill is due, the child's end is all that is left to
            // wait for, so waitpid may block. Until then WNOHANG returns 0 for a running child and
            // the loop goes on.
            const bool block = !pipe_open && !kill_pending;
            const pid_t waited = waitpid(pid, &status, block ? 0 : WNOHANG);
            if (waited == pid) {
                child_done = true;
            } else if (waited < 0 && errno != EINTR) {
                return -1;
            }
        }
    }
    return status;
}

} // namespace

program_result run_program(const program_run &run)
{
    // The order is wrapper, checker, emulator, program, arguments: each command runs the one after
    // it.
    std::vector<std::string> command = run.wrapper;
    // A checker for every run of the program, valgrind for one.
    const char *checker = run.native ? nullptr : std::getenv("CAPTURE_TEST_WRAPPER");
    std::istringstream checker_words(checker != nullptr ? checker : "");
    for (std::string word; checker_words >> word;) {
        command.push_back(word);
    }
    if (!run.native) {
        for (const std::string &part : split_list(test_emulator)) {
            command.push_back(part);
        }
    }
    command.emplace_back(run.program.empty() ? program_path : run.program);
    command.insert(command.end(), run.args.begin(), run.args.end());
    // The environment and both pointer arrays are made before the fork. argv and envp point into
    // the strings of command and env, so neither vector may change from here until exec.
    const std::vector<std::string> env = child_environment(run);

    // exec takes char *const[] for strings it does not change.
    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (const std::string &part : command) {
        argv.push_back(const_cast<char *>(part.c_str())); // NOLINT(*-pro-type-const-cast)
    }
    argv.push_back(nullptr);
    std::vector<char *> envp;
    envp.reserve(env.size() + 1);
    for (const std::string &entry : env) {
        envp.push_back(const_cast<char *>(entry.c_str())); // NOLINT(*-pro-type-const-cast)
    }
    envp.push_back(nullptr);

    scratch_dir output;
    const std::string out_path = output.path + "/stdout";
    const std::string err_path = output.path + "/stderr";

    program_result result;
    std::array<int, 2> out_pipe = {-1, -1};
    const bool into_pipe = run.out == output_to::pipe || run.out == output_to::pipe_read_one_line ||
                           run.out == output_to::pipe_without_reader ||
                           run.out == output_to::nonblocking_pipe_read_late;
    if (into_pipe && pipe(out_pipe.data()) != 0) {
        return result;
    }
    // F_SETPIPE_SZ returns the size it set, so only a negative value is a failure. O_NONBLOCK goes
    // on the write end alone; the child inherits it through the fork, and wait_for's end stays
    // blocking.
    if (run.out == output_to::nonblocking_pipe_read_late &&
        (fcntl(out_pipe[1], F_SETPIPE_SZ, 4096) < 0 ||
         fcntl(out_pipe[1], F_SETFL, O_NONBLOCK) != 0)) {
        return result;
    }
    // Closed before the fork, so that no process has a read end when the program first writes.
    if (run.out == output_to::pipe_without_reader) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        return result;
    }
    if (pid == 0) {
        // The files are opened before chdir, so a relative TMPDIR still resolves from the test's
        // directory. Writes to /dev/full fail with ENOSPC.
        const int out = into_pipe ? out_pipe[1]
                        : run.out == output_to::full_device
                            ? open("/dev/full", O_WRONLY)
                            : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
            chdir(run.working_dir.c_str()) != 0) {
            // 127 is what a shell reports for a command it cannot find; here it stands for a
            // failed setup or exec. _exit skips the exit handlers and buffers copied from the test
            // process.
            _exit(127);
        }
        close(out);
        close(err);
        // If the child kept its own copy of the read end, its writes would never find the reader
        // gone.
        if (out_pipe[0] >= 0) {
            close(out_pipe[0]);
        }
        if (run.out == output_to::closed) {
            close(STDOUT_FILENO);
            // valgrind claims a closed descriptor 2 for its own log and fails
            // every open of the program's that would get it; under a checker
            // only standard output is closed.
            if (checker == nullptr || *checker == '\0') {
                close(STDERR_FILENO);
            }
        }
        if (run.out == output_to::closed_input_and_output) {
            close(STDIN_FILENO);
            close(STDOUT_FILENO);
        }
        if (run.out == output_to::file_with_error_closed) {
            close(STDERR_FILENO);
        }
        umask(static_cast<mode_t>(run.umask));
        // With the default actions, whatever the test process was started
        // with (a shell starts a background job with SIGINT ignored).
        for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
            static_cast<void>(std::signal(signal, SIG_DFL));
        }
        if (run.file_size_limit != 0) {
            // Soft and hard limit are equal, so an unprivileged program cannot raise its own. The
            // limit also covers standard output and error where these go to files.
            const rlimit limit = {static_cast<rlim_t>(run.file_size_limit),
                                  static_cast<rlim_t>(run.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(127);
            }
        }
        // A name without a slash is looked up on the test process's PATH, not on one set in envp.
        // exec returns only on failure.
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a write end, the pipe would never reach end of file and wait_for would
    // not return.
    if (out_pipe[1] >= 0) {
        close(out_pipe[1]);
    }
    const int status = wait_for(pid, &out_pipe[0], run, out_path, &result);
    // Already -1 if wait_for closed it after the first line, which prevents a second close.
    if (out_pipe[0] >= 0) {
        close(out_pipe[0]);
    }
    if (status < 0) {
        return result;
    }
    // A run ended by SIGKILL gives exited false, shell_status -1 and signal 9, not the 137 a shell
    // would show.
    result.exited = WIFEXITED(status);
    result.shell_status = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // For the pipe modes wait_for has filled result.out already; for the closed and full-device
    // modes it stays empty.
    if (run.out == output_to::file || run.out == output_to::file_with_error_closed) {
        result.out = read_file(out_path);
    }
    result.err = read_file(err_path);
    return result;
}

bool strace_can_trace()
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::array<const char *, 6> argv = {"strace", "-qq", "-o", "/dev/null", "true", nullptr};
    pid_t pid = 0;
    // posix_spawnp takes char *const[] for strings it does not change.
    const int failed = posix_spawnp(&pid, "strace", &actions, nullptr,
                                    const_cast<char *const *>(argv.data()), // NOLINT(*-const-cast)
                                    environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // waitpid is reached only if the spawn worked, as pid means nothing otherwise. strace passes
    // on the exit status of the command it traces, so 0 means that true ran to its end under it.
    return failed == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

scratch_dir::scratch_dir()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dual_mipi_min_test.XXXXXX";
    // mkdtemp writes the chosen name over the X's in pattern itself. On failure path stays empty,
    // and the destructor then removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) {
        path = pattern;
    }
}

scratch_dir::~scratch_dir()
{
    if (!path.empty()) {
        // The overload that takes an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

std::string read_file(const std::string &path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file; file_holds
    // relies on this while it waits for one to appear.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const std::string &path, const std::string &bytes)
{
    // Opening alone creates or empties the file, so writing "" leaves the empty marker that
    // wait_for puts beside read_after_path.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
