// dual_mipi_min_soak: runs dual_mipi_min many times, one run after the
// other, each in a directory of its own under a time limit and with the call
// tracer preloaded, judges each run by its status, its lines and the
// checker's verdicts on its frames, writes each outcome to soak.log and its
// record to soak.jsonl as the run ends, and at the end tells how many runs
// passed and which failed how. Given a directory that holds a soak, it goes
// on from its last run; with --boot its runs are named by the boots they
// ran in, as the boot service runs one at each boot; --summary tells of a
// soak's directory and runs nothing. The exit status says all passed (0),
// one failed (1), or a usage or a directory it could not make or go on
// with (2); a stop signal ends it with 128 + the signal.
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
#include <unistd.h>

#include "../formatted_output.h"
#include "../program_exit.h"
#include "boot_facts.h"
#include "capture_run.h"
#include "progress_line.h"
#include "run_directories.h"
#include "run_outcome.h"
#include "saved_frames.h"
#include "soak_journal.h"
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
// Upper bound for --runs, --max-failures and --keep-frames alike. It fits even a 32-bit long, and
// its nine digits fit the variable that carries a run's number.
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
    bool boot = false;
    const char *summary = nullptr; // --summary's directory
    const char *program = capture_name;
    // Null means the tracer is looked for and the soak goes on without one. A path given here must
    // be readable, or prepare() fails.
    const char *tracer = nullptr;
    const char *directory = nullptr;
    const char *invoked = nullptr; // argv[0]
};

void print_usage()
{
    print_formatted("Usage: %s [--runs N] [--timeout SECONDS] [--pause SECONDS]\n"
                    "                          [--max-failures N] [--keep-all] [--keep-frames N]\n"
                    "                          [--json] [--program PATH] [--tracer PATH] [--boot]\n"
                    "                          [DIRECTORY]\n"
                    "       %s --summary DIRECTORY [--json]\n"
                    "Runs dual_mipi_min N times, one run after the other, each in a directory of\n"
                    "its own under DIRECTORY (default: a new soak-YYYYMMDD-HHMMSS here) with the\n"
                    "call tracer preloaded, and judges each run by its status, its lines and the\n"
                    "checker's verdicts on its frames. Each outcome goes to DIRECTORY/soak.log as\n"
                    "the run ends; at the end a summary of what failed in which runs. A DIRECTORY\n"
                    "that holds a soak goes on from its last run, with the same --program,\n"
                    "--tracer, --timeout and --boot.\n"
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
                    "  --boot             a boot soak: each run named by the boot it ran in, as\n"
                    "                     the boot service runs one at each boot\n"
                    "  --summary DIRECTORY  the summary of the soak in DIRECTORY, running nothing\n"
                    "  -h, --help         this text\n"
                    "  --version          the version, and the commit it was built from\n"
                    "\n"
                    "SIGINT, SIGTERM or SIGHUP ends the current run, prints the summary of the\n"
                    "runs so far and exits with 128 + the signal. Exit status: 0 when every run\n"
                    "passed, 1 when one failed, 2 for a usage error, a directory it cannot make\n"
                    "or go on with, or a summary it cannot write.\n",
                    program_name, program_name);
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
    // Each test catches another bad text: errno a number too large for long, end == text an empty
    // argument, *end a tail as in "12x". strtol would take "+5", so the sign is refused by hand;
    // "-5" parses and then falls below low.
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
    // Written as !(parsed >= 0) because strtod accepts "nan", for which every ordered comparison
    // is false: parsed < 0 would let it through. "inf" is stopped by the upper bound, which the
    // pause shares with the time limit.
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
        option_boot = 'b',
        option_summary = 's',
        option_help = 'h',
        option_version = 'V'
    };
    const std::array<option, 14> table = {
        {{"runs", required_argument, nullptr, option_runs},
         {"timeout", required_argument, nullptr, option_timeout},
         {"pause", required_argument, nullptr, option_pause},
         {"max-failures", required_argument, nullptr, option_max_failures},
         {"keep-all", no_argument, nullptr, option_keep_all},
         {"keep-frames", required_argument, nullptr, option_keep_frames},
         {"json", no_argument, nullptr, option_json},
         {"program", required_argument, nullptr, option_program},
         {"tracer", required_argument, nullptr, option_tracer},
         {"boot", no_argument, nullptr, option_boot},
         {"summary", required_argument, nullptr, option_summary},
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
        case option_boot:
            options.boot = true;
            break;
        case option_summary:
            options.summary = optarg;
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
    if (options.summary != nullptr && options.directory != nullptr) {
        usage_error("--summary takes its DIRECTORY alone, not also", options.directory);
    }
    return options;
}

time_text wall_clock_now()
{
    time_text text{};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The text takes 20 characters and a terminator. strftime returns 0 when that does not fit and
    // leaves the array's contents undefined, so the fallback overwrites it whole.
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
    // soak.jsonl, open and locked from before the first run to the end
    int journal = -1;
    soak_history history{};
    frame_buffers buffers{};
    soak_tally tally{};
    run_outcome outcome{};
    long kept_frames{}; // failing runs that left frames and kept them
    long failed_here{}; // the failing runs of this start, for --max-failures
    // Handed to the next run's outcome as after_killed_run, so that its judging can take into
    // account that the run before was cut off.
    bool last_killed{};
    failure_text last_failure{};
    bool has_failed{};
    bool trouble{};
    // Holds pointers into this same state, to the directory and to interrupted_call, and so is
    // valid only as long as the state is.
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
    // With run_tidying::none nothing is removed. That is the case before the first run is judged,
    // for a failing run whose frames are kept, and for passing runs under --keep-all.
    if (state->previous_tidying == run_tidying::whole) {
        remove_run_directory(state->previous_directory.data());
    } else if (state->previous_tidying == run_tidying::frames) {
        remove_frames(state->previous_directory.data());
    }
    // Runs count from 1, so 0 says there is no previous run. Resetting both fields makes a second
    // call harmless and gives the run being judged a clean start.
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
    // Two slots more than the entries: one for the number, one for the closing null that execve
    // needs, which calloc has already zeroed. With three entries, one of them an inherited
    // SPCDEV_SIM_RUN, five slots are made, two entries are kept, the number goes to index 2 and
    // the rest stay null.
    state->run_environment = static_cast<char **>(std::calloc(count + 2, sizeof(char *)));
    if (state->run_environment == nullptr) {
        return false;
    }
    std::size_t kept = 0;
    for (std::size_t index = 0; index < count; ++index) {
        // An inherited SPCDEV_SIM_RUN is dropped, since with two entries of one name a lookup
        // would normally find the first, the stale one. The prefix has to match the text
        // number_run writes.
        if (std::strncmp(state->environment[index], prefix, std::strlen(prefix)) != 0) {
            state->run_environment[kept++] = state->environment[index];
        }
    }
    state->run_environment[kept] = state->run_variable.data();
    return true;
}

// Has to come before run_capture: the child gets its copy of the text at the fork, so a later
// change would not reach it.
void number_run(soak_state *state, long run)
{
    static_cast<void>(std::snprintf(state->run_variable.data(), state->run_variable.size(),
                                    "SPCDEV_SIM_RUN=%ld", run));
}

// The journal could not take a line: the soak stops, as it could not go
// on from what it left.
bool journal_trouble(soak_state *state)
{
    print_error("%s: cannot write %s/%s: %s\n", program_name, state->directory.data(), journal_name,
                std::strerror(errno));
    state->trouble = true;
    return false;
}

// The run about to begin, in a boot soak with the boot it is in: the boot
// of the run before where the kernel's boot id is the same, else the next.
bool begin_run(soak_state *state, long run, begun_run *begun)
{
    *begun = begun_run{};
    begun->run = run;
    begun->started = wall_clock_now();
    if (state->options.boot) {
        if (!read_boot_id(&begun->boot_id)) {
            print_error("%s: cannot read the boot id in /proc/sys/kernel/random/boot_id\n",
                        program_name);
            state->trouble = true;
            return false;
        }
        const bool same_boot =
            state->history.last_boot != 0 &&
            std::strcmp(state->history.last_boot_id.data(), begun->boot_id.data()) == 0;
        begun->boot = same_boot ? state->history.last_boot : state->history.last_boot + 1;
        state->history.last_boot = begun->boot;
        state->history.last_boot_id = begun->boot_id;
    }
    return write_begun(state->journal, *begun) || journal_trouble(state);
}

// One run: made, run, judged, logged and tidied. False when the soak stops
// here: a stop signal, a directory it could not make, no memory.
bool soak_one_run(soak_state *state, long run, long index)
{
    begun_run begun{};
    if (!begin_run(state, run, &begun)) {
        return false;
    }
    path_text run_directory{};
    if (!make_run_directory(state->directory.data(), run, state->history.first_runs_asked,
                            &run_directory)) {
        state->trouble = true;
        return false;
    }
    draw_progress(index, state->options.runs, state->tally.passed, state->tally.failed,
                  state->has_failed ? state->last_failure.data() : nullptr);
    const time_text started = wall_clock_now();
    double seconds_from_boot = -1;
    if (state->options.boot && !read_uptime(&seconds_from_boot)) {
        seconds_from_boot = -1;
    }
    number_run(state, run);
    const capture_result ended =
        run_capture(state->program.data(), state->run_environment, run_directory.data(),
                    output_file_name, state->options.timeout_seconds);
    if (ended.interrupted_by != 0) {
        // The camera call the stop signal found the run in, as a timeout names it.
        if (state->traced && call_at_end_text(run_directory.data(), &state->interrupted_call)) {
            state->ending.interrupted_in = state->interrupted_call.data();
        }
        if (!write_interrupted(state->journal, run, ended.interrupted_by,
                               state->ending.interrupted_in)) {
            journal_trouble(state);
        }
        log_interrupted_run(state->log, run, begun.boot, started, ended.interrupted_by,
                            state->ending.interrupted_in);
        state->ending.interrupted_by = ended.interrupted_by;
        state->ending.interrupted_run = run;
        state->ending.interrupted_boot = begun.boot;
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
    run_record record = make_record(run, started, ended, outcome);
    record.boot = begun.boot;
    record.boot_id = begun.boot_id;
    record.seconds_from_boot = seconds_from_boot;
    if (!record_run(state->journal, record, outcome, &state->tally)) {
        if (errno == ENOMEM) {
            print_error("%s: not enough memory\n", program_name);
            state->trouble = true;
            return false;
        }
        return journal_trouble(state);
    }
    log_run(state->log, record, outcome);
    state->last_killed = record.killed;
    // What is to go of this run goes once the next run is judged beside it.
    state->previous_run = run;
    state->previous_directory = run_directory;
    if (!outcome.pass) {
        state->has_failed = true;
        state->last_failure = outcome.kinds[0];
        ++state->failed_here;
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
    draw_progress(index, state->options.runs, state->tally.passed, state->tally.failed,
                  state->has_failed ? state->last_failure.data() : nullptr);
    if (state->options.max_failures != 0 && state->failed_here >= state->options.max_failures) {
        state->ending.failure_limit = index < state->options.runs ? state->failed_here : 0;
        return false;
    }
    return true;
}

void soak_all_runs(soak_state *state)
{
    for (long index = 1; index <= state->options.runs; ++index) {
        int stop = take_stop_signal();
        if (stop == 0 && index > 1 && state->options.pause_seconds > 0) {
            stop = wait_between_runs(state->options.pause_seconds);
        }
        if (stop != 0) {
            state->ending.interrupted_by = stop;
            return;
        }
        if (!soak_one_run(state, state->history.last_run + 1, index)) {
            return;
        }
        state->history.last_run += 1;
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
    // No later run will tidy the last judged one, so it is done here, however the loop ended.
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
    return true;
}

// The settings this soak runs with, as its journal keeps them.
soak_settings settings_of(const soak_state &state)
{
    soak_settings settings{};
    settings.program = state.program;
    settings.traced = state.traced;
    settings.tracer = state.tracer;
    settings.timeout_seconds = state.options.timeout_seconds;
    settings.boot = state.options.boot;
    return settings;
}

// How each setting reads in a refusal: "of --timeout 10", "without a tracer".
using setting_text = std::array<char, sizeof(path_text) + 32>;
using setting_texts = std::array<setting_text, 4>;

void describe_settings(const soak_settings &settings, setting_texts *texts)
{
    static_cast<void>(std::snprintf((*texts)[0].data(), (*texts)[0].size(), "of --program %s",
                                    settings.program.data()));
    static_cast<void>(std::snprintf((*texts)[1].data(), (*texts)[1].size(), "%s%s",
                                    settings.traced ? "of --tracer " : "without a tracer",
                                    settings.traced ? settings.tracer.data() : ""));
    static_cast<void>(std::snprintf((*texts)[2].data(), (*texts)[2].size(), "of --timeout %ld",
                                    settings.timeout_seconds));
    static_cast<void>(std::snprintf((*texts)[3].data(), (*texts)[3].size(), "%s",
                                    settings.boot ? "of --boot" : "without --boot"));
}

// A soak of other settings is another soak: refused, naming the first that
// differs, "of --timeout 10, not of --timeout 5".
bool same_settings(const soak_state &state, const soak_settings &kept)
{
    static setting_texts kept_texts{};
    static setting_texts asked_texts{};
    describe_settings(kept, &kept_texts);
    describe_settings(settings_of(state), &asked_texts);
    for (std::size_t setting = 0; setting < kept_texts.size(); ++setting) {
        if (std::strcmp(kept_texts[setting].data(), asked_texts[setting].data()) != 0) {
            print_error("%s: %s holds a soak %s, not %s: go on with the same, or give another "
                        "directory\n",
                        program_name, state.directory.data(), kept_texts[setting].data(),
                        asked_texts[setting].data());
            return false;
        }
    }
    return true;
}

// A directory that holds a soak's runs or record but no soak.log, or a
// soak.log with no record to go on from, is no soak this one can go on.
bool can_hold_this_soak(const soak_state &state)
{
    soak_contents contents{};
    if (!read_soak_contents(state.directory.data(), "soak.log", journal_name, &contents)) {
        return false;
    }
    if (!contents.log && (contents.run_directories || contents.journal)) {
        print_error("%s: %s holds %s but no soak.log: no soak to go on\n", program_name,
                    state.directory.data(),
                    contents.run_directories ? "run directories" : journal_name);
        return false;
    }
    if (contents.log && !contents.journal) {
        print_error("%s: %s holds a soak.log but no %s, the record of its runs to go on from\n",
                    program_name, state.directory.data(), journal_name);
        return false;
    }
    return true;
}

bool read_history(soak_state *state)
{
    if (read_journal(state->journal, &state->history, &state->tally)) {
        return true;
    }
    if (state->history.bad_line == 0) {
        print_error("%s: not enough memory\n", program_name);
    } else {
        print_error("%s: %s/%s: line %ld is none of a soak's\n", program_name,
                    state->directory.data(), journal_name, state->history.bad_line);
    }
    return false;
}

// The soak's directory, made or gone on in, its journal locked and read,
// its log open: false, with the reason told, before the first run.
bool open_soak(soak_state *state)
{
    if (!make_soak_directory(state->options.directory, &state->directory) ||
        !can_hold_this_soak(*state)) {
        return false;
    }
    state->journal = open_journal(state->directory.data(), true);
    if (state->journal < 0) {
        print_error("%s: cannot write %s/%s: %s\n", program_name, state->directory.data(),
                    journal_name, std::strerror(errno));
        return false;
    }
    if (!lock_journal(state->journal)) {
        print_error("%s: another soak is running in %s\n", program_name, state->directory.data());
        return false;
    }
    state->tally.boot_soak = state->options.boot;
    if (!read_history(state)) {
        return false;
    }
    if (state->history.has_settings && !same_settings(*state, state->history.settings)) {
        return false;
    }
    if (!drop_cut_line(state->journal, state->history) ||
        (!state->history.has_settings && !write_settings(state->journal, settings_of(*state)))) {
        print_error("%s: cannot write %s/%s: %s\n", program_name, state->directory.data(),
                    journal_name, std::strerror(errno));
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

// The failing runs that kept their frames, as their directories show.
long runs_with_kept_frames(const soak_state &state)
{
    long kept = 0;
    for (std::size_t index = 0; index < state.tally.record_count; ++index) {
        const run_record &record = state.tally.records[index];
        path_text directory{};
        if (!record.pass &&
            name_run_directory(state.directory.data(), record.run, state.history.first_runs_asked,
                               &directory) &&
            has_frames(directory.data())) {
            ++kept;
        }
    }
    return kept;
}

// This start written down: in a soak that goes on, its run cut short
// recorded, the kept frames and the killed run before counted, and
// "resumed" in soak.log.
bool start_soak(soak_state *state, const time_text &started)
{
    soak_history &history = state->history;
    const bool resumed = history.runs_asked > 0;
    if (history.has_pending) {
        const begun_run &cut = history.pending;
        const run_record record = cut_short_run(cut, history.last_killed);
        if (!record_run(state->journal, record, cut_short_outcome(), &state->tally)) {
            return journal_trouble(state);
        }
        log_run(state->log, record, cut_short_outcome());
        history.has_pending = false;
        history.last_killed = false;
        state->has_failed = true;
        state->last_failure = cut_short_outcome().kinds[0];
        ++state->failed_here;
    }
    if (resumed) {
        log_resumed(state->log, started);
        state->kept_frames = runs_with_kept_frames(*state);
    } else {
        history.first_runs_asked = state->options.runs;
        history.first_start = started;
    }
    // A boot soak's run in a boot of its own comes after no killed run:
    // the cameras were powered off and on between them.
    boot_id_text now{};
    state->last_killed =
        history.last_killed &&
        (!state->options.boot ||
         (read_boot_id(&now) && std::strcmp(now.data(), history.last_boot_id.data()) == 0));
    history.runs_asked += state->options.runs;
    return write_start(state->journal, started, state->options.runs) || journal_trouble(state);
}

// --summary: the soak in the directory told of, nothing run. A run begun
// and never ended counts as cut short, unless a soak is running it now.
int print_soak_summary(soak_state *state)
{
    const int length = std::snprintf(state->directory.data(), state->directory.size(), "%s",
                                     state->options.summary);
    if (length < 0 || static_cast<std::size_t>(length) >= state->directory.size()) {
        print_error("%s: the directory's name is too long\n", program_name);
        return status_trouble;
    }
    state->journal = open_journal(state->directory.data(), false);
    if (state->journal < 0) {
        print_error("%s: %s holds no soak to tell of: cannot read %s/%s: %s\n", program_name,
                    state->directory.data(), state->directory.data(), journal_name,
                    std::strerror(errno));
        return status_trouble;
    }
    if (!read_history(state)) {
        return status_trouble;
    }
    if (!state->history.has_settings) {
        print_error("%s: %s/%s holds no soak\n", program_name, state->directory.data(),
                    journal_name);
        return status_trouble;
    }
    if (state->history.has_pending && !journal_in_use(state->journal) &&
        !tally_pending_cut_short(&state->history, &state->tally)) {
        print_error("%s: not enough memory\n", program_name);
        return status_trouble;
    }
    state->ending.directory = state->directory.data();
    state->ending.runs_asked = state->history.runs_asked;
    state->ending.started = state->history.first_start;
    state->ending.ended = state->history.last_time;
    state->ending.seconds =
        seconds_between_times(state->history.first_start, state->history.last_time);
    if (state->options.json) {
        print_json(stdout, state->tally, state->ending);
    } else {
        print_summary(stdout, state->tally, state->ending);
    }
    if (!close_output(program_name)) {
        return status_trouble;
    }
    return state->tally.failed > 0 ? status_fail : status_pass;
}

void release(soak_state *state)
{
    std::free(static_cast<void *>(state->run_environment));
    free_environment(state->environment);
    free_frame_buffers(&state->buffers);
    free_tally(&state->tally);
    if (state->log != nullptr) {
        static_cast<void>(std::fclose(state->log));
        state->log = nullptr;
    }
    if (state->journal >= 0) {
        // Closed once, then marked closed: cppcheck takes it for twice.
        // cppcheck-suppress doubleFree
        static_cast<void>(close(state->journal));
        state->journal = -1;
    }
}

// The soak's runs, its summary and its status.
int soak(soak_state *state)
{
    if (!prepare(state) || !open_soak(state)) {
        return status_trouble;
    }
    hold_stop_signals();
    start_progress();
    const time_text started = wall_clock_now();
    if (start_soak(state, started)) {
        soak_runs(state);
    }
    end_progress();
    state->ending.directory = state->directory.data();
    state->ending.runs_asked = state->history.runs_asked;
    state->ending.started = state->history.first_start;
    state->ending.ended = wall_clock_now();
    state->ending.seconds = seconds_between_times(state->ending.started, state->ending.ended);
    if (!write_end(state->journal, state->ending.ended) && !state->trouble) {
        journal_trouble(state);
    }
    if (state->options.json) {
        print_json(stdout, state->tally, state->ending);
    } else {
        print_summary(stdout, state->tally, state->ending);
    }
    // A summary that did not reach its reader is no pass.
    if (!close_output(program_name)) {
        return status_trouble;
    }
    if (state->ending.interrupted_by != 0) {
        return 128 + state->ending.interrupted_by;
    }
    if (state->trouble) {
        return status_trouble;
    }
    // This start's runs: a soak that goes on after a failing run passes
    // when its own runs pass.
    return state->failed_here > 0 ? status_fail : status_pass;
}

} // namespace

int main(int argc, char **argv)
{
    // Large enough for the buffers of a run's outcome, which stay out of the stack.
    static soak_state state{};
    state.options = parse_options(argc, argv);
    const int status = state.options.summary != nullptr ? print_soak_summary(&state) : soak(&state);
    release(&state);
    return status;
}
