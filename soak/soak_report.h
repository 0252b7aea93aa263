// The soak's record of its runs: a line in soak.log as each run ends, and at
// the end the summary for a person or one JSON document for a script.
#ifndef SOAK_SOAK_REPORT_H
#define SOAK_SOAK_REPORT_H

#include <cstdio>

#include "run_outcome.h"

// "2026-12-21T01:02:03Z"
using time_text = std::array<char, 24>;

// What the summary keeps of each run.
struct run_record {
    long run;
    time_text started;
    bool pass;
    bool after_killed_run;
    bool exited; // else ended by signal
    int status;
    int signal;
    double seconds;
    std::array<bool, camera_count> checked;
    std::array<unsigned, camera_count> verdicts;
    // The run's failures as the JSON lists them, each with its facts:
    // allocated by tally_run, null for none.
    char *failures_json;
};

// A kind of failure and every run that showed it.
struct failure_kind {
    failure_text text;
    failure_text first_detail; // what the first run of it showed, or ""
    long first_run;
    long *runs;
    std::size_t run_count;
    std::size_t run_capacity;
};

struct soak_tally {
    run_record *records;
    std::size_t record_count;
    std::size_t record_capacity;
    failure_kind *kinds;
    std::size_t kind_count;
    std::size_t kind_capacity;
    long passed;
    long failed;
    std::array<long, camera_count> frames_passed;
    std::array<long, camera_count> frames_asked; // but those lost
    std::array<long, camera_count> frames_lost;  // grabbed, not saved: the run was killed
};

// How the soak ended, for the summary.
struct soak_ending {
    const char *directory;
    long runs_asked;
    int interrupted_by;         // the stop signal, or 0
    long interrupted_run;       // the run it ended, or 0 between runs
    const char *interrupted_in; // the camera call that run was in, or null
    time_text started;
    time_text ended;
    long seconds;       // from start to end
    bool failure_limit; // --max-failures was reached
};

// The run's record, made from its outcome.
run_record make_record(long run, const time_text &started, const capture_result &ended,
                       const run_outcome &outcome);

// Counts the run under each of its kinds, and keeps its failures' facts,
// read from outcome. False when there is no memory.
bool tally_run(soak_tally *tally, run_record record, const run_outcome &outcome);
void free_tally(soak_tally *tally);

// "run 3 started 2026-12-21T01:02:03Z, 0.61 s: FAIL: ...", and the
// warnings of its frames, flushed.
void log_run(std::FILE *log, const run_record &record, const run_outcome &outcome);
// A run that a stop signal ended, counted under no outcome.
void log_interrupted_run(std::FILE *log, long run, const time_text &started, int signal,
                         const char *call);

void print_summary(std::FILE *out, const soak_tally &tally, const soak_ending &ending);
void print_json(std::FILE *out, const soak_tally &tally, const soak_ending &ending);

#endif
