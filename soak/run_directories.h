// The soak's directory, a directory of its own for each run inside it, and
// what is left of a run once it is judged.
#ifndef SOAK_RUN_DIRECTORIES_H
#define SOAK_RUN_DIRECTORIES_H

#include "soak_paths.h"

// given, made unless it is a directory already, or a new
// soak-YYYYMMDD-HHMMSS here, named by the local time. False, with the
// reason on standard error, when it cannot be made.
bool make_soak_directory(const char *given, path_text *directory);

// DIRECTORY/run-001 and so on, as many digits as runs has (at least 3),
// or run has where it has more: a soak that goes on past run 999 names
// run 1000 so, and renames none before it. False, with the reason on
// standard error, when the name is too long.
bool name_run_directory(const char *soak_directory, long run, long runs, path_text *directory);

// The run's directory, named so, made. False, with the reason on standard
// error, when it cannot be made.
bool make_run_directory(const char *soak_directory, long run, long runs, path_text *directory);

// What a soak's directory holds of a soak: its log, a journal with a line
// in it, and directories named as runs' are.
struct soak_contents {
    bool log;
    bool journal;
    bool run_directories;
};

// False, with the reason on standard error, where it cannot be read.
bool read_soak_contents(const char *directory, const char *log_name, const char *journal_name,
                        soak_contents *contents);

// What goes of a run's directory once it is judged: nothing, the frames
// and pictures, or all of it.
enum class run_tidying { none, frames, whole };

// The run's directory and every file in it.
void remove_run_directory(const char *directory);

// The frames and pictures alone, for a failing run past --keep-frames.
void remove_frames(const char *directory);

// Whether the run's directory holds a frame, whole or not, to keep.
bool has_frames(const char *directory);

#endif
