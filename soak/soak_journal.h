// soak.jsonl, the soak's own record of itself in its directory, from which
// a soak goes on and its summary is rebuilt: one JSON object a line, each
// synced to disk as it is written. In order: the soak's settings, then for
// each start {"start": TIME, "runs_asked": N}, for each run
// {"begun": RUN, ...} before its directory is made and its record (the
// run as the JSON gives it) once it is judged, {"interrupted": RUN, ...}
// for a run a stop signal ended, and {"end": TIME} at each end. A run
// begun and never recorded was cut short.
#ifndef SOAK_SOAK_JOURNAL_H
#define SOAK_SOAK_JOURNAL_H

#include <sys/types.h>

#include "boot_facts.h"
#include "soak_paths.h"
#include "soak_report.h"

constexpr const char *journal_name = "soak.jsonl";

// What a soak must keep from start to start: a soak of other settings is
// another soak.
struct soak_settings {
    path_text program;
    bool traced;
    path_text tracer; // with traced
    long timeout_seconds;
    bool boot; // a boot soak: its runs named by their boots
};

// A run begun: the line written before its directory is made.
struct begun_run {
    long run;
    time_text started;
    long boot; // in a boot soak, else 0
    boot_id_text boot_id;
};

// What the journal told, beyond the runs' records that it tallied.
struct soak_history {
    bool has_settings;
    soak_settings settings;
    long runs_asked;       // by every start
    long first_runs_asked; // the first start's, which sets the run directories' digits
    time_text first_start;
    time_text last_time; // the last start, end or run's start it names
    long last_run;       // the last run begun, or 0
    bool last_killed;    // that run was killed: the next comes after a killed run
    long last_boot;      // in a boot soak, the last run's boot and its id
    boot_id_text last_boot_id;
    bool has_pending; // the last run begun was neither recorded nor interrupted
    begun_run pending;
    long bad_line;      // where reading stopped: the first line that is none of the soak's, or 0
    off_t whole_length; // the bytes up to the end of the last whole line
};

// The journal in directory opened for reading and writing (create: made
// where missing), or -1 with errno.
int open_journal(const char *directory, bool create);

// Whether this process now holds the soak's lock, for as long as the
// journal stays open; false where another holds it.
bool lock_journal(int journal);

// Whether a soak holds the lock on the journal now.
bool journal_in_use(int journal);

// Reads the journal into history, and each run's record into tally, in
// order. A last line cut off in the middle, as a power cut leaves it, is
// left out. False without memory or where a line is none of the soak's
// (history->bad_line, 0 without memory).
bool read_journal(int journal, soak_history *history, soak_tally *tally);

// The journal cut back to its last whole line, so that a new line starts
// a line of its own.
bool drop_cut_line(int journal, const soak_history &history);

// The lines, each written whole and synced to disk. False, with errno,
// where it could not be written, or there was no memory.
bool write_settings(int journal, const soak_settings &settings);
bool write_start(int journal, const time_text &started, long runs_asked);
bool write_begun(int journal, const begun_run &begun);
// The run's record, and the tally counts it as read back from the line.
bool record_run(int journal, const run_record &record, const run_outcome &outcome,
                soak_tally *tally);
bool write_interrupted(int journal, long run, int signal, const char *call);
bool write_end(int journal, const time_text &ended);

// The record of a run begun and never recorded: cut short.
run_record cut_short_run(const begun_run &begun, bool after_killed_run);

// The last run begun, never ended, counted as cut short in the tally
// alone, where no soak is there to record it. False without memory.
bool tally_pending_cut_short(soak_history *history, soak_tally *tally);

// The seconds from one time as the soak writes it to another; 0 where
// either is unknown.
long seconds_between_times(const time_text &from, const time_text &to);

#endif
