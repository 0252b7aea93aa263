// A case of the checker's verdicts, judged in the test's own process: the
// frames it makes, how they are checked, and what the checker must say of
// them. Every case is a row of one property's table (layout_cases.cpp,
// rows_cases.cpp, chroma_cases.cpp, pair_cases.cpp, history_cases.cpp,
// real_frame_cases.cpp); judged_frames_test.cpp runs them all. Most rows are
// written in one of the short forms of row_forms.h, which fill one of these.
#ifndef TESTS_VERDICT_CASES_VERDICT_CASE_H
#define TESTS_VERDICT_CASES_VERDICT_CASE_H

#include <functional>
#include <string>
#include <vector>

#include "checker_json.h"
#include "checker_runs.h"
#include "program_runner.h"

// A file a case checks: its name (a path under the case's directory) and
// its bytes, or the path of a file to link to in place of bytes.
struct frame_file {
    std::string name;
    std::string bytes;
    std::string link_to{};
};

// Which of a frame's verdicts a case compares: all of them, the failing
// ones, or all but test-pattern (which a drawn picture's faults keep).
enum class verdicts_compared { all, failing, but_test_pattern };

// How the files are given to the checker: all at once in their order, each
// in a check of its own (every one then judged alike), or none named, as
// after a capture (the files then cam0's and cam1's).
enum class files_checked { together, each_alone, as_capture };

// The status a case expects where it gives none: 1 where the judged frame
// has a failing verdict, else 0.
constexpr int status_of_its_verdicts = -1;

// What a case's checks saw, for the checks a row makes beyond its fields.
struct case_outcome {
    std::string dir;
    std::vector<frame_file> files;
    program_result json;
    std::vector<json_frame> frames; // of the JSON report, in order
    program_result text;            // the text report, where the case made one
};

struct verdict_case {
    std::string name;
    made_from source = made_from::test_program; // skipped, naming it, where it is missing
    // Seconds a case under valgrind or qemu: labelled photograph_table,
    // which those runs leave out (tests/verdict_case_labels.cmake).
    bool slow = false;
    // The files in the order they are checked; none where making them failed.
    std::function<std::vector<frame_file>(const std::string &dir)> make;
    std::vector<std::string> options = {}; // before the files: --size WxH
    files_checked checked = files_checked::together;

    // The judged frame, the last one (with each_alone, every one): its
    // verdicts as compared, those it must have and those it must not.
    verdicts_compared compared = verdicts_compared::all;
    bool verdicts_given = true; // false: only present and absent are looked at
    std::vector<std::string> verdicts = {};
    std::vector<std::string> present = {};
    std::vector<std::string> absent = {};
    std::string json{}; // in its JSON line
    // Each earlier frame's verdicts, from the first, as compared there.
    std::vector<std::pair<verdicts_compared, std::vector<std::string>>> earlier = {};
    std::string json_report{}; // anywhere in the JSON report
    int status = 0;
    std::string error{}; // standard error, exactly

    // The text report, made where any of these is given: what it holds,
    // and how its lines begin, from the first.
    bool text_checked = false;
    std::vector<std::string> text = {};
    std::vector<std::string> text_starts = {};

    // Checks a row makes beyond these.
    std::function<void(const case_outcome &)> also = nullptr;
};

#endif
