// The checker's verdicts, every case of every property's table judged
// through the checker's library in this process (check_in_process): each
// case a test of its own, so that ctest runs them side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "in_process_check.h"
#include "verdict_case.h"
#include "verdict_tables.h"
#include "verdict_words.h"

// Turns rows of verdict_case into gtest tests, with the checker run inside the test process. A
// test has the row make its frames, lays them in a scratch directory as files or symlinks, and
// only then hands their names to check, either together or one at a time. There the checker runs
// for JSON and, where the row asks, again for text; the exit status, the last frame's verdicts and
// those of the frames before it are held against the row. PrintTo stands outside the unnamed
// namespace, beside the row's type, so that gtest finds it and shows a row by its name.
void PrintTo(const verdict_case &row, std::ostream *out)
{
    *out << row.name;
}

namespace {

namespace fs = std::filesystem;

// Takes its own copy of the verdicts, so the caller's frame keeps the full list for later checks.
// A mode other than the two tested here leaves the list as it was.
std::vector<std::string> compared(verdicts_compared how, std::vector<std::string> verdicts)
{
    if (how == verdicts_compared::failing) {
        return failing_words_of(verdicts);
    }
    if (how == verdicts_compared::but_test_pattern) {
        // remove only moves the kept words forward, and erase then cuts off the tail. The order of
        // the rest stays, which matters because the lists are compared element by element.
        verdicts.erase(std::remove(verdicts.begin(), verdicts.end(), "test-pattern"),
                       verdicts.end());
    }
    return verdicts;
}

bool has(const std::vector<std::string> &verdicts, const std::string &verdict)
{
    return std::find(verdicts.begin(), verdicts.end(), verdict) != verdicts.end();
}

// What a case says of the frame it judges, the last of a report.
void expect_judged(const verdict_case &row, const json_frame &seen)
{
    // An empty list of expected verdicts is a demand of its own, that none be given, so a flag
    // tells it from a row that expects nothing in particular.
    if (row.verdicts_given) {
        EXPECT_EQ(compared(row.compared, seen.verdicts), row.verdicts) << seen.line;
    }
    for (const std::string &verdict : row.present) {
        EXPECT_TRUE(has(seen.verdicts, verdict)) << verdict << " missing: " << seen.line;
    }
    for (const std::string &verdict : row.absent) {
        EXPECT_FALSE(has(seen.verdicts, verdict)) << verdict << " given: " << seen.line;
    }
    // An empty string is found at position 0 of every line, so a row without a JSON piece passes
    // here.
    EXPECT_NE(seen.line.find(row.json), std::string::npos) << seen.line;
}

// One check of names (none: the capture's files), in JSON and, where the
// case looks at it, as text.
case_outcome check(const verdict_case &row, const std::string &dir,
                   const std::vector<frame_file> &files, const std::vector<std::string> &names)
{
    case_outcome outcome;
    outcome.dir = dir;
    outcome.files = files;
    std::vector<std::string> args = row.options;
    args.insert(args.end(), names.begin(), names.end());
    std::vector<std::string> json_args = args;
    // Only the copy gets --json; args stays as it is for the text run further down.
    json_args.insert(json_args.begin(), "--json");
    outcome.json = check_in_process(dir, json_args);
    outcome.frames = frames_in_json(outcome.json.out);
    const std::size_t expected_frames = row.checked == files_checked::as_capture ? 2 : names.size();
    EXPECT_EQ(outcome.frames.size(), expected_frames) << outcome.json.out << outcome.json.err;
    // EXPECT_EQ does not stop the function, so it returns here before back() could be called on an
    // empty list or the wrong frame judged.
    if (outcome.frames.size() != expected_frames || outcome.frames.empty()) {
        return outcome;
    }
    const json_frame &judged = outcome.frames.back();
    // A row may fix its status; otherwise it follows from the last frame's verdicts alone: 0 where
    // none of them is a failing one, 1 where at least one is.
    const int status = row.status != status_of_its_verdicts
                           ? row.status
                           : (failing_words_of(judged.verdicts).empty() ? 0 : 1);
    EXPECT_EQ(outcome.json.shell_status, status) << outcome.json.out << outcome.json.err;
    EXPECT_EQ(outcome.json.err, row.error);
    expect_judged(row, judged);
    // Stops short of the last frame, which expect_judged has dealt with: of two frames only the
    // first is compared here, however many entries the row has.
    for (std::size_t index = 0; index < row.earlier.size() && index + 1 < outcome.frames.size();
         ++index) {
        EXPECT_EQ(compared(row.earlier[index].first, outcome.frames[index].verdicts),
                  row.earlier[index].second)
            << outcome.frames[index].line;
    }
    EXPECT_NE(outcome.json.out.find(row.json_report), std::string::npos) << outcome.json.out;
    if (row.text_checked || !row.text.empty() || !row.text_starts.empty()) {
        outcome.text = check_in_process(dir, args);
        EXPECT_EQ(outcome.text.shell_status, status) << outcome.text.out;
        for (const std::string &said : row.text) {
            EXPECT_NE(outcome.text.out.find(said), std::string::npos) << outcome.text.out;
        }
        std::istringstream lines(outcome.text.out);
        std::string line;
        for (const std::string &start : row.text_starts) {
            // The starts are matched in order from the top of the text, the first against line
            // one, the second against line two, with no line skipped.
            std::getline(lines, line);
            EXPECT_EQ(line.rfind(start, 0), 0U) << start << "\n" << outcome.text.out;
        }
    }
    if (row.also) {
        row.also(outcome);
    }
    return outcome;
}

class judged_frames : public testing::TestWithParam<verdict_case> {};

TEST_P(judged_frames, get_their_verdicts)
{
    const verdict_case &row = GetParam();
    // A source this machine lacks skips the case; a source that is there but yields no files fails
    // it below.
    if (const std::string missing = missing_for(row.source); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    scratch_dir scratch;
    const std::vector<frame_file> files = row.make(scratch.path);
    ASSERT_FALSE(files.empty()) << "the case's frames were not made";
    std::vector<std::string> names;
    for (const frame_file &file : files) {
        const fs::path path = fs::path(scratch.path) / file.name;
        // A frame's name may hold directories of its own, which must exist before the file or link
        // is made.
        fs::create_directories(path.parent_path());
        if (file.link_to.empty()) {
            write_file(path.string(), file.bytes);
        } else {
            fs::create_symlink(file.link_to, path);
        }
        names.push_back(file.name);
    }
    // Alone, a frame has no neighbour to be compared with: three names give three runs of one
    // frame each.
    if (row.checked == files_checked::each_alone) {
        for (const std::string &name : names) {
            check(row, scratch.path, files, {name});
        }
    } else {
        check(row, scratch.path, files,
              row.checked == files_checked::as_capture ? std::vector<std::string>{} : names);
    }
}

std::string name_of(const testing::TestParamInfo<verdict_case> &info)
{
    return info.param.name;
}

// Each property's table, in two parts: the cases every run takes, and the
// slow ones (their names' prefix ends in _slow, and so their label).
INSTANTIATE_TEST_SUITE_P(layout, judged_frames, testing::ValuesIn(quick_cases(layout_cases())),
                         name_of);
INSTANTIATE_TEST_SUITE_P(layout_slow, judged_frames, testing::ValuesIn(slow_cases(layout_cases())),
                         name_of);
INSTANTIATE_TEST_SUITE_P(rows, judged_frames, testing::ValuesIn(quick_cases(rows_cases())),
                         name_of);
INSTANTIATE_TEST_SUITE_P(rows_slow, judged_frames, testing::ValuesIn(slow_cases(rows_cases())),
                         name_of);
INSTANTIATE_TEST_SUITE_P(chroma, judged_frames, testing::ValuesIn(quick_cases(chroma_cases())),
                         name_of);
INSTANTIATE_TEST_SUITE_P(chroma_slow, judged_frames, testing::ValuesIn(slow_cases(chroma_cases())),
                         name_of);
INSTANTIATE_TEST_SUITE_P(pairs, judged_frames, testing::ValuesIn(quick_cases(pair_cases())),
                         name_of);
INSTANTIATE_TEST_SUITE_P(pairs_slow, judged_frames, testing::ValuesIn(slow_cases(pair_cases())),
                         name_of);
INSTANTIATE_TEST_SUITE_P(history, judged_frames, testing::ValuesIn(quick_cases(history_cases())),
                         name_of);
INSTANTIATE_TEST_SUITE_P(history_slow, judged_frames,
                         testing::ValuesIn(slow_cases(history_cases())), name_of);
INSTANTIATE_TEST_SUITE_P(real_frames, judged_frames,
                         testing::ValuesIn(quick_cases(real_frame_cases())), name_of);
INSTANTIATE_TEST_SUITE_P(real_frames_slow, judged_frames,
                         testing::ValuesIn(slow_cases(real_frame_cases())), name_of);

} // namespace
