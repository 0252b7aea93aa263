// dual_mipi_min_soak: runs dual_mipi_min many times, one run after the
// other, each in a directory of its own under a time limit and with the call
// tracer preloaded, judges each run by its status, its lines and the
// checker's verdicts on its frames, writes each outcome to soak.log as the
// run ends, and at the end tells how many runs passed and which failed how.
// The exit status says all passed (0), one failed (1), or a usage or a
// directory it could not make (2); a stop signal ends it with 128 + the signal.
//
// Plain C library calls only (and libpng for the checker's pictures), so
// that the deploy build needs no C++ runtime.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <getopt.h>

#include "../formatted_output.h"
#include "../program_exit.h"
#include "capture_run.h"
#include "progress_line.h"
#include "run_directories.h"
#include "run_outcome.h"
#include "saved_frames.h"
#include "soak_paths.h"
#include "soak_report.h"

#ifndef SOAK_VERSION
#define SOAK_VERSION "unknown"
#endif
#ifndef SOAK_COMMIT
#define SOAK_COMMIT "unknown"
#endif

namespace {

constexpr int status_pass = 0;
constexpr int status_fail = 1;
constexpr int status_trouble = 2;
constexpr const char *program_name = "dual_mipi_min_soak";
constexpr long most_runs = 100000000;
constexpr long longest_timeout = 86400;

struct soak_options {
    long runs = 100;
    long timeout_seconds = 10;
    double pause_seconds = 0;
    long max_failures = 0; // 0: no limit
    bool keep_all = false;
    long keep_frames = 20;
    bool json = false;
    const char *program = capture_name;
    const char *tracer = nullptr;
    const char *directory = nullptr;
    const char *invoked = nullptr; // argv[0]
};

void print_usage()
{
    print_formatted(
        "Usage: %s [--runs N] [--timeout SECONDS] [--pause SECONDS]\n"
        "                          [--max-failures N] [--keep-all] [--keep-frames N]\n"
        "                          [--json] [--program PATH] [--tracer PATH] [DIRECTORY]\n"
        "Runs dual_mipi_min N times, one run after the other, each in a directory of\n"
        "its own under DIRECTORY (default: a new soak-YYYYMMDD-HHMMSS here) with the\n"
        "call tracer preloaded, and judges each run by its status, its lines and the\n"
        "checker's verdicts on its frames. Each outcome goes to DIRECTORY/soak.log as\n"
        "the run ends; at the end a summary of what failed in which runs.\n"
        "\n"
        "  --runs N           how many runs (default 100)\n"
        "  --timeout SECONDS  a run's time limit, then SIGTERM and 2 s later SIGKILL\n"
        "                     (default 10)\n"
        "  --pause SECONDS    a wait between runs (default 0)\n"
        "  --max-failures N   stop after N failing runs\n"
        "  --keep-all         keep the directories of passing runs too\n"
        "  --keep-frames N    keep the frames of the first N failing runs that left\n"
        "                     frames (default 20); later ones keep their lines and\n"
        "                     trace alone\n"
        "  --json             one JSON document instead of the summary\n"
        "  --program PATH     the capture program (default: dual_mipi_min beside this\n"
        "                     program, else on the PATH)\n"
        "  --tracer PATH      the call tracer (default: libspcdev_trace.so where the\n"
        "                     install or the build tree puts it)\n"
        "  -h, --help         this text\n"
        "  --version          the version, and the commit it was built from\n"
        "\n"
        "SIGINT, SIGTERM or SIGHUP ends the current run, prints the summary of the\n"
        "runs so far and exits with 128 + the signal. Exit status: 0 when every run\n"
        "passed, 1 when one failed, 2 for a usage error, a directory it cannot make\n"
        "or a summary it cannot write.\n",
        program_name);
}

// In this program's name, with its status for trouble.
[[noreturn]] void usage_error(const char *problem, const char *argument)
{
    ::usage_error(program_name, problem, argument, status_trouble);
}

// A whole decimal number from low to high.
bool parse_count(const char *text, long low, long high, long *value)
{
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '+' || parsed < low ||
        parsed > high) {
        return false;
    }
    *value = parsed;
    return true;
}

// Seconds, 0 or more, a fraction allowed.
bool parse_seconds(const char *text, double *value)
{
    char *end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(parsed >= 0) || parsed > longest_timeout) {
        return false;
    }
    *value = parsed;
    return true;
}

soak_options parse_options(int argc, char **argv)
{
    soak_options options;
    options.invoked = argv[0];
    enum option_code : int {
        option_runs = 'r',
        option_timeout = 't',
        option_pause = 'p',
        option_max_failures = 'm',
        option_keep_all = 'a',
        option_keep_frames = 'k',
        option_json = 'j',
        option_program = 'P',
        option_tracer = 'T',
        option_help = 'h',
        option_version = 'V'
    };
    const std::array<option, 12> table = {
        {{"runs", required_argument, nullptr, option_runs},
         {"timeout", required_argument, nullptr, option_timeout},
         {"pause", required_argument, nullptr, option_pause},
         {"max-failures", required_argument, nullptr, option_max_failures},
         {"keep-all", no_argument, nullptr, option_keep_all},
         {"keep-frames", required_argument, nullptr, option_keep_frames},
         {"json", no_argument, nullptr, option_json},
         {"program", required_argument, nullptr, option_program},
         {"tracer", required_argument, nullptr, option_tracer},
         {"help", no_argument, nullptr, option_help},
         {"version", no_argument, nullptr, option_version},
         {nullptr, 0, nullptr, 0}}};
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv, "h", table.data(), nullptr);
        if (code == -1) {
            break;
        }
        switch (code) {
        case option_runs:
            if (!parse_count(optarg, 1, most_runs, &options.runs)) {
                usage_error("--runs takes a number of runs, 1 or more, not", optarg);
            }
            break;
        case option_timeout:
            if (!parse_count(optarg, 1, longest_timeout, &options.timeout_seconds)) {
                usage_error("--timeout takes whole seconds, 1 or more, not", optarg);
            }
            break;
        case option_pause:
            if (!parse_seconds(optarg, &options.pause_seconds)) {
                usage_error("--pause takes seconds, 0 or more, not", optarg);
            }
            break;
        case option_max_failures:
            if (!parse_count(optarg, 1, most_runs, &options.max_failures)) {
                usage_error("--max-failures takes a number of runs, 1 or more, not", optarg);
            }
            break;
        case option_keep_all:
            options.keep_all = true;
            break;
        case option_keep_frames:
            if (!parse_count(optarg, 0, most_runs, &options.keep_frames)) {
                usage_error("--keep-frames takes a number of runs, 0 or more, not", optarg);
            }
            break;
        case option_json:
            options.json = true;
            break;
        case option_program:
            options.program = optarg;
            break;
        case option_tracer:
            options.tracer = optarg;
            break;
        case option_help:
            print_usage();
            std::exit(std::fclose(stdout) == 0 ? status_pass : status_trouble);
        case option_version:
            print_formatted("%s %s (commit %s)\n", program_name, SOAK_VERSION, SOAK_COMMIT);
            std::exit(std::fclose(stdout) == 0 ? status_pass : status_trouble);
        default:
            usage_error("unknown option or missing argument:", argv[optind - 1]);
        }
    }
    if (optind < argc) {
        options.directory = argv[optind];
    }
    if (optind + 1 < argc) {
        usage_error("takes one DIRECTORY, not also", argv[optind + 1]);
    }
    return options;
}

time_text wall_clock_now()
{
    time_text text{};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) == nullptr ||
        std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) {
        static_cast<void>(std::snprintf(text.data(), text.size(), "unknown"));
    }
    return text;
}

// Everything the soak holds from one run to the next.
struct soak_state {
    soak_options options;
    path_text program{};
    path_text tracer{};
    bool traced{};
    char **environment{};
    // environment's entries and the run's number, rewritten each run
    char **run_environment{};
    std::array<char, 40> run_variable{};
    path_text directory{};
    std::FILE *log{};
    frame_buffers buffers{};
    soak_tally tally{};
    run_outcome outcome{};
    long kept_frames{}; // failing runs that left frames and kept them
    bool last_killed{};
    failure_text last_failure{};
    bool has_failed{};
    bool trouble{};
    soak_ending ending{};
    failure_text interrupted_call{};
    // The run before, kept on disk until this run is judged, and what is
    // then to go of it.
    long previous_run{};
    path_text previous_directory{};
    run_tidying previous_tidying{};
};

// The previous run's directory tidied as its judging decided.
void tidy_previous_run(soak_state *state)
{
    if (state->previous_tidying == run_tidying::whole) {
        remove_run_directory(state->previous_directory.data());
    } else if (state->previous_tidying == run_tidying::frames) {
        remove_frames(state->previous_directory.data());
    }
    state->previous_run = 0;
    state->previous_tidying = run_tidying::none;
}

// The runs' environment with the run's own number in it, so that the
// stand-in's noise differs from run to run as a sensor's does.
bool make_numbered_environment(soak_state *state)
{
    constexpr const char *prefix = "SPCDEV_SIM_RUN=";
    std::size_t count = 0;
    while (state->environment[count] != nullptr) {
        ++count;
    }
    state->run_environment = static_cast<char **>(std::calloc(count + 2, sizeof(char *)));
    if (state->run_environment == nullptr) {
        return false;
    }
    std::size_t kept = 0;
    for (std::size_t index = 0; index < count; ++index) {
        if (std::strncmp(state->environment[index], prefix, std::strlen(prefix)) != 0) {
            state->run_environment[kept++] = state->environment[index];
        }
    }
    state->run_environment[kept] = state->run_variable.data();
    return true;
}

void number_run(soak_state *state, long run)
{
    static_cast<void>(std::snprintf(state->run_variable.data(), state->run_variable.size(),
                                    "SPCDEV_SIM_RUN=%ld", run));
}

// One run: made, run, judged, logged and tidied. False when the soak stops
// here: a stop signal, a directory it could not make, no memory.
bool soak_one_run(soak_state *state, long run)
{
    path_text run_directory{};
    if (!make_run_directory(state->directory.data(), run, state->options.runs, &run_directory)) {
        state->trouble = true;
        return false;
    }
    draw_progress(run, state->options.runs, state->tally.passed, state->tally.failed,
                  state->has_failed ? state->last_failure.data() : nullptr);
    const time_text started = wall_clock_now();
    number_run(state, run);
    const capture_result ended =
        run_capture(state->program.data(), state->run_environment, run_directory.data(),
                    output_file_name, state->options.timeout_seconds);
    if (ended.interrupted_by != 0) {
        // The camera call the stop signal found the run in, as a timeout names it.
        if (state->traced && call_at_end_text(run_directory.data(), &state->interrupted_call)) {
            state->ending.interrupted_in = state->interrupted_call.data();
        }
        log_interrupted_run(state->log, run, started, ended.interrupted_by,
                            state->ending.interrupted_in);
        state->ending.interrupted_by = ended.interrupted_by;
        state->ending.interrupted_run = run;
        return false;
    }
    run_outcome &outcome = state->outcome;
    outcome = run_outcome{};
    outcome.after_killed_run = state->last_killed;
    const capture_lines lines = read_capture_lines(run_directory.data());
    const previous_run previous = {
        state->previous_run, state->previous_run != 0 ? state->previous_directory.data() : nullptr};
    // A run whose frames could not be checked is not judged: the soak stops
    // before its line would tell of frames it did not look at.
    if (!check_saved_frames(run_directory.data(), lines, previous, &state->buffers, &outcome)) {
        print_error("%s: not enough memory\n", program_name);
        state->trouble = true;
        return false;
    }
    tidy_previous_run(state);
    judge_run(lines, run_directory.data(), ended, state->traced, state->options.timeout_seconds,
              &outcome);
    const run_record record = make_record(run, started, ended, outcome);
    log_run(state->log, record, outcome);
    if (!tally_run(&state->tally, record, outcome)) {
        print_error("%s: not enough memory\n", program_name);
        state->trouble = true;
        return false;
    }
    state->last_killed = !ended.exited || ended.timed_out;
    // What is to go of this run goes once the next run is judged beside it.
    state->previous_run = run;
    state->previous_directory = run_directory;
    if (!outcome.pass) {
        state->has_failed = true;
        state->last_failure = outcome.kinds[0];
        // A run that left no frame (a failed open, a hang or a crash before
        // saving) keeps nothing, and counts for none of --keep-frames.
        const bool keep_frames = state->kept_frames < state->options.keep_frames;
        write_check_files(run_directory.data(), keep_frames, &state->buffers, &outcome);
        if (!keep_frames) {
            state->previous_tidying = run_tidying::frames;
        } else if (has_frames(run_directory.data())) {
            ++state->kept_frames;
        }
    } else if (!state->options.keep_all) {
        state->previous_tidying = run_tidying::whole;
    }
    draw_progress(run, state->options.runs, state->tally.passed, state->tally.failed,
                  state->has_failed ? state->last_failure.data() : nullptr);
    if (state->options.max_failures != 0 && state->tally.failed >= state->options.max_failures) {
        state->ending.failure_limit = run < state->options.runs;
        return false;
    }
    return true;
}

void soak_all_runs(soak_state *state)
{
    for (long run = 1; run <= state->options.runs; ++run) {
        int stop = take_stop_signal();
        if (stop == 0 && run > 1 && state->options.pause_seconds > 0) {
            stop = wait_between_runs(state->options.pause_seconds);
        }
        if (stop != 0) {
            state->ending.interrupted_by = stop;
            return;
        }
        if (!soak_one_run(state, run)) {
            return;
        }
    }
    // A signal during the last run's judging still ends the soak as a stop.
    const int stop = take_stop_signal();
    if (stop != 0) {
        state->ending.interrupted_by = stop;
    }
}

void soak_runs(soak_state *state)
{
    soak_all_runs(state);
    tidy_previous_run(state);
}

// Where the runs' program and tracer are, and the runs' environment.
bool prepare(soak_state *state)
{
    if (!find_program(state->options.invoked, state->options.program, &state->program)) {
        print_error("%s: cannot find the capture program %s%s\n", program_name,
                    state->options.program,
                    std::strchr(state->options.program, '/') != nullptr
                        ? ""
                        : " beside this program or on the PATH");
        return false;
    }
    state->traced = find_tracer(state->options.invoked, state->options.tracer, &state->tracer);
    if (!state->traced && state->options.tracer != nullptr) {
        print_error("%s: cannot read the tracer %s\n", program_name, state->options.tracer);
        return false;
    }
    if (!state->traced) {
        print_error("%s: no %s found beside this program: the runs go without a trace, and a "
                    "hang or a crash is not named by its call\n",
                    program_name, tracer_name);
    }
    state->environment =
        make_run_environment(state->traced ? state->tracer.data() : nullptr, trace_file_name);
    if (state->environment == nullptr || !make_numbered_environment(state) ||
        !allocate_frame_buffers(&state->buffers)) {
        print_error("%s: not enough memory\n", program_name);
        return false;
    }
    if (!make_soak_directory(state->options.directory, &state->directory)) {
        return false;
    }
    path_text log_path{};
    const int length =
        std::snprintf(log_path.data(), log_path.size(), "%s/soak.log", state->directory.data());
    if (length > 0 && static_cast<std::size_t>(length) < log_path.size()) {
        state->log = std::fopen(log_path.data(), "a");
    }
    if (state->log == nullptr) {
        print_error("%s: cannot write %s/soak.log: %s\n", program_name, state->directory.data(),
                    std::strerror(errno));
        return false;
    }
    return true;
}

void release(soak_state *state)
{
    std::free(static_cast<void *>(state->run_environment));
    free_environment(state->environment);
    free_frame_buffers(&state->buffers);
    free_tally(&state->tally);
    if (state->log != nullptr) {
        static_cast<void>(std::fclose(state->log));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Large enough for the buffers of a run's outcome, which stay out of the stack.
    static soak_state state{};
    state.options = parse_options(argc, argv);
    if (!prepare(&state)) {
        release(&state);
        return status_trouble;
    }
    hold_stop_signals();
    start_progress();
    state.ending.directory = state.directory.data();
    state.ending.runs_asked = state.options.runs;
    state.ending.started = wall_clock_now();
    const std::time_t soak_started = std::time(nullptr);
    soak_runs(&state);
    end_progress();
    state.ending.ended = wall_clock_now();
    state.ending.seconds = static_cast<long>(std::difftime(std::time(nullptr), soak_started));
    if (state.options.json) {
        print_json(stdout, state.tally, state.ending);
    } else {
        print_summary(stdout, state.tally, state.ending);
    }
    const bool failed = state.tally.failed > 0;
    const bool trouble = state.trouble;
    release(&state);
    // A summary that did not reach its reader is no pass.
    if (!close_output(program_name)) {
        return status_trouble;
    }
    if (state.ending.interrupted_by != 0) {
        return 128 + state.ending.interrupted_by;
    }
    if (trouble) {
        return status_trouble;
    }
    return failed ? status_fail : status_pass;
}
