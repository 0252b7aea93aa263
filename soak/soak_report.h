// The soak's record of its runs: a line in soak.log as each run ends, and at
// the end the summary for a person or one JSON document for a script.
#ifndef SOAK_SOAK_REPORT_H
#define SOAK_SOAK_REPORT_H

#include <cstdio>

#include "boot_facts.h"
#include "run_outcome.h"

// "2026-12-21T01:02:03Z"
using time_text = std::array<char, 24>;

// How a run's frame of a camera counts in "Frames passed": checked and
// passed, asked for and not passed, grabbed but lost with a killed run, or
// never asked for.
enum class frame_count { passed, failed, lost, not_asked };

// What the summary keeps of each run, as its record in soak.jsonl holds it.
struct run_record {
    long run;
    time_text started;
    bool pass;
    // Begun and never recorded: power went, or the soak was killed, before
    // the run ended. A failing run, of the kind "cut short".
    bool cut_short;
    bool after_killed_run;
    bool killed; // hung or crashed: the run after it comes after a killed run
    bool exited; // else ended by signal
    int status;
    int signal;
    double seconds;
    std::array<bool, camera_count> checked;
    std::array<unsigned, camera_count> verdicts;
    std::array<frame_count, camera_count> frames;
    // In a boot soak: the boot's number in the soak (from 1), its id and the
    // seconds from it to the capture's start (< 0 where unknown). 0 in a
    // plain soak.
    long boot;
    boot_id_text boot_id;
    double seconds_from_boot;
    // The run's failures as the JSON lists them, each with its facts:
    // allocated by read_record, null for none.
    char *failures_json;
};

// The kinds a run failed under and what each showed in it, as its record
// gives them back.
struct run_failures {
    std::size_t count;
    std::array<failure_text, max_run_failures> kinds;
    std::array<failure_text, max_run_failures> details;
};

// A kind of failure and every run that showed it.
struct failure_kind {
    failure_text text;
    failure_text first_detail; // what the first run of it showed, or ""
    long first_run;
    long first_boot;
    long *runs;
    std::size_t run_count;
    std::size_t run_capacity;
    long *boots; // in a boot soak, each boot once
    std::size_t boot_count;
    std::size_t boot_capacity;
};

struct soak_tally {
    bool boot_soak; // its runs named by their boots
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
    long runs_asked;            // by every start of the soak
    int interrupted_by;         // the stop signal, or 0
    long interrupted_run;       // the run it ended, or 0 between runs
    long interrupted_boot;      // that run's boot in a boot soak, or 0
    const char *interrupted_in; // the camera call that run was in, or null
    time_text started;          // the soak's first start
    time_text ended;
    long seconds; // from start to end
    // The failing runs of this start that reached --max-failures before
    // the runs asked for were made, or 0.
    long failure_limit;
};

// The run's record, made from its outcome; the caller adds a boot soak's
// boot.
run_record make_record(long run, const time_text &started, const capture_result &ended,
                       const run_outcome &outcome);

// A run begun and never recorded: its record and the outcome that its
// lines are written from, its one failure "cut short".
run_record cut_short_record(long run, const time_text &started, bool after_killed_run);
run_outcome cut_short_outcome();

// The run's record as its line in soak.jsonl: the run as the JSON gives
// it, and what the summary counts of it beyond that, with a newline.
// Allocated; null without memory.
char *record_line(const run_record &record, const run_outcome &outcome);

// The record and the failures of a run from its line; the record's
// failures_json allocated. False where the line is no run's record, or
// there is no memory.
bool read_record(const char *line, std::size_t length, run_record *record, run_failures *failures);

// Counts the run under each of its kinds, and keeps the record (and its
// failures_json). False when there is no memory.
bool tally_run(soak_tally *tally, run_record record, const run_failures &failures);
void free_tally(soak_tally *tally);

// "run 3 started 2026-12-21T01:02:03Z, 0.61 s: FAIL: ...", in a boot soak
// "boot 17 started ..., 9.40 s after boot, 0.61 s: ...", and the warnings
// of its frames, synced to disk.
void log_run(std::FILE *log, const run_record &record, const run_outcome &outcome);
// A run that a stop signal ended, counted under no outcome; boot 0 in a
// plain soak.
void log_interrupted_run(std::FILE *log, long run, long boot, const time_text &started, int signal,
                         const char *call);
// "resumed 2026-12-21T01:02:03Z": the soak going on in a directory of its own.
void log_resumed(std::FILE *log, const time_text &resumed);

void print_summary(std::FILE *out, const soak_tally &tally, const soak_ending &ending);
void print_json(std::FILE *out, const soak_tally &tally, const soak_ending &ending);

#endif
