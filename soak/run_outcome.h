// What one run of the capture showed: from its status, the lines it printed,
// the tracer's record of its calls and the checker's verdicts on its frames,
// the kinds of failure it counts under, each with what varied in this run.
#ifndef SOAK_RUN_OUTCOME_H
#define SOAK_RUN_OUTCOME_H

#include <array>
#include <cstddef>

#include "../checker/reports/report.h"
#include "capture_run.h"

constexpr std::size_t camera_count = 2;
constexpr std::array<const char *, camera_count> camera_names = {"cam0", "cam1"};

constexpr std::size_t failure_text_size = 96;
using failure_text = std::array<char, failure_text_size>;
// More than a run shows in practice; past it a run's further failures are
// left out, and those kept keep their own details.
constexpr std::size_t max_run_failures = 24;

// One camera's frame, as the checker saw it.
struct frame_result {
    bool asked;   // the capture asked the library for it
    bool saved;   // the capture said it saved it
    bool checked; // and the checker could read it
    // Grabbed (its grab returned 0, in the trace) but not saved: a later
    // call hung or crashed and the run was killed.
    bool lost;
    checked_frame frame;
};

// What a failure showed, as values, for the JSON: each field is given
// where it is set.
struct failure_facts {
    int camera;       // its camera's index, or -1
    const char *call; // the camera call it names, or null
    bool has_status;  // the capture's status, 0 to 255
    int status;
    bool has_result; // the call's result
    int result;
    int signal;           // the signal that ended the run, or 0
    long timeout_seconds; // hung: the time limit that ended it, or 0
    bool names_call;      // a hang or a crash: call and camera are given, null where unknown
    bool has_reason;      // the capture's own line, or why it could not be run: run_outcome::reason
    unsigned verdict;     // a frame's failing verdict's bit, or 0
    unsigned not_judged;  // a frame not judged: the verdicts not looked for
};

struct run_outcome {
    bool pass;
    bool after_killed_run; // the run before was killed or crashed
    std::array<frame_result, camera_count> frames;
    std::size_t failure_count;
    // The kinds, as the summary counts them ("cam1 frame unfilled"), what
    // each showed in this run alone (" (rows 540-1079)"), or "", and its
    // facts as values.
    std::array<failure_text, max_run_failures> kinds;
    std::array<failure_text, max_run_failures> details;
    std::array<failure_facts, max_run_failures> facts;
    failure_text reason; // the capture's line a failure gives, as capture_lines has it
};

// The names of a run's files in its directory.
constexpr const char *output_file_name = "output.txt";
constexpr const char *trace_file_name = "trace.log";
constexpr std::array<const char *, camera_count> frame_file_names = {"cam0_1920x1080_nv12.yuv",
                                                                     "cam1_1920x1080_nv12.yuv"};

// What the capture printed, as far as the soak reads it.
struct capture_lines {
    bool init_failed;                      // "[Error] sp_init_vio_module failed! ..."
    bool no_buffers;                       // "[Error] malloc failed!"
    bool not_run;                          // the soak's own line: the program could not be started
    std::array<bool, camera_count> opened; // an open's line, with its result
    std::array<int, camera_count> open_result;
    std::array<bool, camera_count> grabbed; // a grab's line, with its result
    std::array<int, camera_count> grab_result;
    std::array<bool, camera_count> saved;
    // The first line that is none of the capture's own, such as the
    // loader's "error while loading shared libraries", or the reason the
    // program could not be run; empty where there is none.
    failure_text reason;
};

// Reads the run's output file in directory.
capture_lines read_capture_lines(const char *directory);

// The outcome of the run whose lines these are, from how it ended, its trace
// in directory (when traced) and the checker's verdicts already in
// outcome->frames.
void judge_run(const capture_lines &lines, const char *directory, const capture_result &ended,
               bool traced, long timeout_seconds, run_outcome *outcome);

// The camera call the run in directory was in as it ended, from its trace
// ("sp_vio_get_frame cam0"); false where it was in none.
bool call_at_end_text(const char *directory, failure_text *call);

#endif
