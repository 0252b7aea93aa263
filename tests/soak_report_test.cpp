// The soak's judging and reports of runs made up in memory: what the
// summary, soak.log and the JSON say of them where a soak of real runs
// would take too long (an hour's duration, a dozen runs of each kind) or
// cannot show it (a run of more failures than the soak keeps).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "../soak/run_directories.h"
#include "../soak/run_outcome.h"
#include "../soak/soak_report.h"

namespace {

// What print wrote to the stream it was given.
template <typename writer> std::string printed(writer print)
{
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&text, &size);
    if (out == nullptr) {
        ADD_FAILURE() << "no memory stream";
        return {};
    }
    print(out);
    static_cast<void>(std::fclose(out));
    std::string result(text, size);
    std::free(text);
    return result;
}

struct made_failure {
    std::string kind;
    std::string detail; // as soak.log gives it after the kind, or ""
};

// A run that ended with status 0, both its frames saved and checked with
// the verdicts given, and that showed the failures given.
struct made_run {
    long run;
    std::vector<made_failure> failures;
    bool after_killed_run;
    std::array<unsigned, camera_count> verdicts;
};

run_outcome outcome_of(const made_run &made)
{
    run_outcome outcome{};
    outcome.after_killed_run = made.after_killed_run;
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        frame_result &frame = outcome.frames.at(camera);
        frame.asked = true;
        frame.saved = true;
        frame.checked = true;
        frame.frame.name = frame_file_names.at(camera);
        frame.frame.inspection.verdicts = made.verdicts.at(camera);
    }
    for (const made_failure &failure : made.failures) {
        const std::size_t index = outcome.failure_count++;
        static_cast<void>(std::snprintf(outcome.kinds.at(index).data(), failure_text_size, "%s",
                                        failure.kind.c_str()));
        static_cast<void>(std::snprintf(outcome.details.at(index).data(), failure_text_size, "%s",
                                        failure.detail.c_str()));
        outcome.facts.at(index).camera = -1;
    }
    outcome.pass = made.failures.empty();
    return outcome;
}

const time_text started = {"2026-12-21T01:02:03Z"};
constexpr capture_result ended_well = {true, true, 0, 0, false, 0, 0.5};

// The runs, tallied as the soak tallies them, and how the soak ended.
struct made_soak {
    soak_tally tally{};
    soak_ending ending{};
    std::string log; // soak.log's lines of the runs

    explicit made_soak(const std::vector<made_run> &runs)
    {
        ending.directory = "night";
        ending.runs_asked = static_cast<long>(runs.size());
        ending.started = started;
        ending.ended = started;
        for (const made_run &made : runs) {
            const run_outcome outcome = outcome_of(made);
            const run_record record = make_record(made.run, started, ended_well, outcome);
            log += printed([&](std::FILE *out) { log_run(out, record, outcome); });
            tally_as_the_soak_does(record, outcome);
        }
    }
    ~made_soak() { free_tally(&tally); }

    // Through the run's line in soak.jsonl, read back, as the soak counts
    // each run.
    void tally_as_the_soak_does(const run_record &record, const run_outcome &outcome)
    {
        char *line = record_line(record, outcome);
        ASSERT_NE(line, nullptr);
        run_record read{};
        run_failures failures{};
        EXPECT_TRUE(read_record(line, std::strlen(line), &read, &failures)) << line;
        EXPECT_TRUE(tally_run(&tally, read, failures));
        std::free(line);
    }
    made_soak(const made_soak &) = delete;
    made_soak &operator=(const made_soak &) = delete;
    made_soak(made_soak &&) = delete;
    made_soak &operator=(made_soak &&) = delete;

    std::string summary() const
    {
        return printed([&](std::FILE *out) { print_summary(out, tally, ending); });
    }
    std::string json() const
    {
        return printed([&](std::FILE *out) { print_json(out, tally, ending); });
    }
};

// "1, 2, 3" up to last.
std::string run_list(long last)
{
    std::string list;
    for (long run = 1; run <= last; ++run) {
        list += (run == 1 ? "" : ", ") + std::to_string(run);
    }
    return list;
}

// A kind's runs, and the runs after a killed run, each listed up to the
// tenth, then how many more.
TEST(soak_summary, lists_the_first_ten_runs_of_a_kind_then_how_many_more)
{
    const std::vector<std::pair<long, std::string>> cases = {
        {9, "(" + run_list(9) + ")"},
        {10, "(" + run_list(10) + ")"},
        {11, "(" + run_list(10) + ", and 1 more: soak.log has each)"},
        {12, "(" + run_list(10) + ", and 2 more: soak.log has each)"},
    };
    for (const auto &[count, listed] : cases) {
        std::vector<made_run> runs;
        for (long run = 1; run <= count; ++run) {
            runs.push_back({run, {{"cam1 frame zero", ""}}, true, {}});
        }
        const made_soak soak(runs);
        const std::string summary = soak.summary();
        EXPECT_NE(summary.find("\n  cam1 frame zero: " + std::to_string(count) + " runs " + listed +
                               "\n"),
                  std::string::npos)
            << summary;
        EXPECT_NE(summary.find("\nRuns after a killed run: " + std::to_string(count) + " " +
                               listed + "\n"),
                  std::string::npos)
            << summary;
    }
}

// What the first run of a kind showed, not what a later one did.
TEST(soak_summary, gives_the_first_run_of_a_kind_and_what_it_showed)
{
    const made_soak soak({{3, {{"cam1 frame torn", " at row 540"}}, false, {}},
                          {4, {{"cam0 frame zero", ""}}, false, {}},
                          {5, {{"cam1 frame torn", " at row 100"}}, false, {}}});
    const std::string summary = soak.summary();
    EXPECT_NE(summary.find("\n  cam1 frame torn: 2 runs (3, 5), run 3 at row 540\n"
                           "  cam0 frame zero: 1 run (4)\n"),
              std::string::npos)
        << summary;
}

TEST(soak_summary, tells_the_soaks_time_in_hours_minutes_and_seconds)
{
    const std::vector<std::pair<long, std::string>> cases = {
        {0, "0h 00m 00s"},    {59, "0h 00m 59s"},   {61, "0h 01m 01s"},
        {3599, "0h 59m 59s"}, {3900, "1h 05m 00s"}, {90061, "25h 01m 01s"},
    };
    for (const auto &[seconds, text] : cases) {
        made_soak soak({{1, {}, false, {}}});
        soak.ending.seconds = seconds;
        const std::string summary = soak.summary();
        EXPECT_NE(summary.find(": " + text + "\n"), std::string::npos) << seconds << "\n"
                                                                       << summary;
    }
}

// A frame's warning is counted, and named in its run's line; a failing
// verdict beside it is no warning.
TEST(soak_report, counts_and_names_the_warnings_alone)
{
    const unsigned torn_and_dark = verdict_torn | verdict_dark;
    const made_soak soak({{1, {}, false, {0, verdict_dark}},
                          {2, {{"cam1 frame torn", " at row 540"}}, false, {0, torn_and_dark}},
                          {3, {}, true, {verdict_planar, 0}}});
    EXPECT_NE(soak.summary().find("\nWarnings: cam0 planar 1 run; cam1 dark 2 runs\n"),
              std::string::npos)
        << soak.summary();
    EXPECT_NE(soak.json().find("\n \"warnings\": {\"cam0\": {\"planar\": 1}, "
                               "\"cam1\": {\"dark\": 2}},\n"),
              std::string::npos)
        << soak.json();
    EXPECT_EQ(soak.log, "run 1 started 2026-12-21T01:02:03Z, 0.50 s: pass; warnings: cam1 dark\n"
                        "run 2 started 2026-12-21T01:02:03Z, 0.50 s: FAIL: cam1 frame torn at "
                        "row 540; warnings: cam1 dark\n"
                        "run 3 started 2026-12-21T01:02:03Z, 0.50 s: pass, after a killed run; "
                        "warnings: cam0 planar\n");
}

// The runs asked for, not those made, where --max-failures stopped the
// soak; texts that hold quotes as JSON strings.
TEST(soak_json, tells_the_runs_asked_for_and_the_limit_reached)
{
    made_soak soak({{1, {}, false, {}}, {2, {{"status 3: said \"no\"", ""}}, false, {}}});
    soak.ending.runs_asked = 5;
    soak.ending.failure_limit = 1;
    const std::string json = soak.json();
    EXPECT_NE(json.find("\n \"runs_asked\": 5, \"passed\": 1, \"failed\": 1, "
                        "\"max_failures_reached\": true,\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"failures\": [{\"failure\": \"status 3: said \\\"no\\\"\"}]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\n  {\"failure\": \"status 3: said \\\"no\\\"\", \"runs\": [2]}"),
              std::string::npos)
        << json;
}

// Past the most failures a run keeps, the later ones are left out and
// those kept keep their own details: both frames with every failing
// verdict are more than it keeps.
TEST(soak_judging, keeps_each_failures_own_detail_past_the_most_a_run_keeps)
{
    run_outcome outcome{};
    unsigned failing = 0;
    for (const verdict_row &row : verdict_table) {
        failing |= row.failing ? row.bit : 0;
    }
    capture_lines lines{};
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        lines.grabbed.at(camera) = true;
        lines.saved.at(camera) = true;
        frame_result &frame = outcome.frames.at(camera);
        frame.checked = true;
        frame.frame.name = frame_file_names.at(camera);
        frame.frame.copied_from = "run 1's cam1";
        frame.frame.inspection.verdicts = failing;
        frame.frame.inspection.torn_row = 540;
        frame.frame.inspection.stride = 2048;
    }
    // What each failure is, and shows, as the verdict table writes it.
    std::vector<std::pair<std::string, std::string>> expected;
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        for (const verdict_row &row : verdict_table) {
            if (!row.failing) {
                continue;
            }
            failure_text detail{};
            if (row.behaviour->detail != nullptr) {
                static_cast<void>(row.behaviour->detail(detail.data(), detail.size(),
                                                        outcome.frames.at(camera).frame));
            }
            expected.emplace_back(std::string(camera_names.at(camera)) + " frame " + row.word,
                                  detail.data());
        }
    }
    ASSERT_GT(expected.size(), max_run_failures);
    judge_run(lines, "/nonexistent", ended_well, false, 10, &outcome);
    ASSERT_EQ(outcome.failure_count, max_run_failures);
    for (std::size_t index = 0; index < outcome.failure_count; ++index) {
        EXPECT_EQ(outcome.kinds.at(index).data(), expected[index].first) << index;
        EXPECT_EQ(outcome.details.at(index).data(), expected[index].second) << index;
    }
}

// A run's directory has as many digits as the soak's first start asked for
// runs (at least 3), or as its own number has where that has more: a soak
// that goes on past run 999 names run 1000 so, and renames none before it.
TEST(soak_directories, name_runs_on_past_999_without_renaming_any)
{
    const std::vector<std::tuple<long, long, std::string>> cases = {
        {7, 5, "night/run-007"},
        {999, 5, "night/run-999"},
        {1000, 5, "night/run-1000"},
        {7, 5000, "night/run-0007"},
        {12345, 100, "night/run-12345"}};
    for (const auto &[run, runs, name] : cases) {
        path_text directory{};
        ASSERT_TRUE(name_run_directory("night", run, runs, &directory)) << run;
        EXPECT_EQ(directory.data(), name) << run << " of " << runs;
    }
}

// A run's record read back from its line in soak.jsonl is the record the
// soak made: its boot, its frames' counts, its failures and a run cut short.
TEST(soak_record, reads_back_as_it_was_written)
{
    run_outcome outcome =
        outcome_of({4, {{"cam1 frame torn", " at row 540"}}, true, {0, verdict_torn}});
    outcome.frames.at(0).lost = true;
    run_record record = make_record(4, started, ended_well, outcome);
    record.boot = 3;
    static_cast<void>(std::snprintf(record.boot_id.data(), record.boot_id.size(), "%s",
                                    "0d5e2b6a-0000-4000-8000-000000000003"));
    record.seconds_from_boot = 9.4;
    for (const bool cut : {false, true}) {
        const run_record written = cut ? cut_short_record(5, started, true) : record;
        const run_outcome &written_outcome = cut ? cut_short_outcome() : outcome;
        char *line = record_line(written, written_outcome);
        ASSERT_NE(line, nullptr);
        run_record read{};
        run_failures failures{};
        ASSERT_TRUE(read_record(line, std::strlen(line), &read, &failures)) << line;
        EXPECT_EQ(read.run, written.run) << line;
        EXPECT_EQ(read.cut_short, cut) << line;
        EXPECT_EQ(read.pass, false) << line;
        EXPECT_EQ(read.after_killed_run, written.after_killed_run) << line;
        EXPECT_EQ(read.boot, written.boot) << line;
        EXPECT_STREQ(read.boot_id.data(), written.boot_id.data()) << line;
        EXPECT_DOUBLE_EQ(read.seconds_from_boot, cut ? -1 : 9.4) << line;
        EXPECT_EQ(read.frames, written.frames) << line;
        EXPECT_EQ(read.verdicts, written.verdicts) << line;
        ASSERT_EQ(failures.count, 1U) << line;
        EXPECT_STREQ(failures.kinds.at(0).data(), cut ? "cut short" : "cam1 frame torn");
        EXPECT_STREQ(failures.details.at(0).data(), cut ? "" : " at row 540");
        std::free(read.failures_json);
        std::free(line);
    }
    // A line cut in the middle is no record.
    char *line = record_line(record, outcome);
    ASSERT_NE(line, nullptr);
    run_record read{};
    run_failures failures{};
    EXPECT_FALSE(read_record(line, std::strlen(line) / 2, &read, &failures));
    std::free(line);
}

} // namespace
