// The manual page says of the verdicts what the checker's table of them
// holds: which warn, the steps they are looked for in, what each rules out
// (in whole or in part), and the reports' order; and the judge keeps to the
// table where memory runs short: what a verdict not judged might rule out is
// not judged either, and a frame it could not measure is judged against no
// earlier frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../checker/judge/judge.h"
#include "../checker/judge/verdict_table.h"

namespace {

std::string manual_page()
{
    // A page that cannot be opened gives an empty string here, so the failure shows up later, when
    // the searches in it find nothing.
    std::ifstream file(MANUAL_PAGE);
    std::stringstream text;
    text << file.rdbuf();
    // roff's minus signs as the words have them.
    return std::regex_replace(text.str(), std::regex(R"(\\-)"), "-");
}

// Returns a pointer into the table itself, or nullptr for an unknown word, so callers check it
// before reading the row.
const verdict_row *row_of(const std::string &word)
{
    for (const verdict_row &row : verdict_table) {
        if (word == row.word) {
            return &row;
        }
    }
    return nullptr;
}

// Expands a bit mask into words, so that the table's masks compare with the page's lists whatever
// order the page names them in.
std::set<std::string> words_of(unsigned verdicts)
{
    std::set<std::string> words;
    for (const verdict_row &row : verdict_table) {
        if ((verdicts & row.bit) != 0) {
            words.insert(row.word);
        }
    }
    return words;
}

// "a, b and c" as words, each checked to be a verdict's.
std::vector<std::string> word_list(const std::string &text)
{
    std::vector<std::string> words;
    // Both separators become commas: "a, b and c" turns into "a,b,c". With a comma before the
    // "and", the last piece would be "and c", which fails the check below.
    const std::string separated = std::regex_replace(text, std::regex(" and |, "), ",");
    std::stringstream parts(separated);
    for (std::string word; std::getline(parts, word, ',');) {
        word = std::regex_replace(word, std::regex("^ +| +$"), "");
        if (!word.empty()) {
            // An unknown word is recorded as a failure but still kept, so the caller's comparison
            // sees the list as the page has it.
            EXPECT_NE(row_of(word), nullptr) << "no verdict '" << word << "' in: " << text;
            words.push_back(word);
        }
    }
    return words;
}

// One row of the page's table: its step, its verdicts, and those it rules
// out in whole and in part (a verdict followed by "(in part: ...)").
struct page_row {
    int step;
    std::vector<std::string> verdicts;
    // Holds no verdict that is also in in_part; page_table removes those last.
    std::set<std::string> whole;
    std::set<std::string> in_part;
};

std::vector<page_row> page_table(const std::string &page)
{
    // Searching from the heading onwards picks this section's table rather than an earlier one on
    // the page.
    const std::size_t section = page.find(".SS \"Which verdicts a frame gets\"");
    const std::size_t start = page.find(".TS", section);
    const std::size_t end = page.find(".TE", start);
    EXPECT_NE(section, std::string::npos);
    const std::string table = page.substr(start, end - start);
    std::vector<page_row> rows;
    // A row reads "3;a, b;T{", then the cell's lines, then "T}". The lazy [^]*? crosses newlines
    // but stops at the first closing "T}", so one match cannot swallow the next row.
    const std::regex row_pattern(R"((\d+);([^;\n]+);T\{\n([^]*?)\nT\})");
    for (std::sregex_iterator at(table.begin(), table.end(), row_pattern), last; at != last; ++at) {
        page_row row{std::stoi((*at)[1]), word_list((*at)[2]), {}, {}};
        const std::string cell = std::regex_replace((*at)[3].str(), std::regex("\n"), " ");
        // Dropping the brackets keeps commas inside them from splitting the list: "a (in part: x,
        // y), b" becomes "a, b".
        const std::string bare = std::regex_replace(cell, std::regex(R"( ?\([^)]*\))"), "");
        std::smatch partial;
        // Each pass goes on with the text after the last match. The match points into rest, so its
        // word is used before rest is replaced.
        for (std::string rest = cell;
             std::regex_search(rest, partial, std::regex(R"(([a-z0-9-]+) \(in part:)"));
             rest = partial.suffix()) {
            EXPECT_NE(row_of(partial[1]), nullptr) << partial[1];
            row.in_part.insert(partial[1]);
        }
        std::smatch any_other;
        // Without a "but" the group is unmatched and reads as empty, so word_list returns no
        // exceptions.
        if (std::regex_match(bare, any_other, std::regex("any other(?: but (.*))?"))) {
            // Every verdict of a later step, but those named.
            const std::vector<std::string> but = word_list(any_other[1]);
            for (const verdict_row &verdict : verdict_table) {
                if (verdict.step > row.step &&
                    std::find(but.begin(), but.end(), verdict.word) == but.end()) {
                    row.whole.insert(verdict.word);
                }
            }
        } else if (bare != "-") {
            for (const std::string &word : word_list(bare)) {
                row.whole.insert(word);
            }
        }
        // The bare text still names the partly ruled out verdicts: "a (in part: x), b" first gives
        // whole {a, b}, and removing a leaves {b}.
        for (const std::string &word : row.in_part) {
            row.whole.erase(word);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(verdict_table, manual_page_table_is_the_code_table)
{
    const std::vector<page_row> rows = page_table(manual_page());
    std::set<std::string> seen;
    int previous_step = 0;
    for (const page_row &row : rows) {
        // Verdicts of one step that rule out different ones have rows of their own.
        EXPECT_GE(row.step, previous_step);
        previous_step = row.step;
        for (const std::string &word : row.verdicts) {
            const verdict_row *verdict = row_of(word);
            ASSERT_NE(verdict, nullptr) << word;
            EXPECT_TRUE(seen.insert(word).second) << word << " twice";
            EXPECT_EQ(verdict->step, row.step) << word;
            EXPECT_EQ(words_of(verdict->rules_out), row.whole) << word;
            EXPECT_EQ(words_of(verdict->rules_out_in_part), row.in_part) << word;
        }
    }
    EXPECT_EQ(seen.size(), verdict_table.size());
}

TEST(verdict_table, manual_page_gives_the_reports_order_and_the_warnings)
{
    const std::string page = manual_page();
    std::smatch order;
    ASSERT_TRUE(std::regex_search(
        page, order, std::regex(R"(The reports give the verdicts in this order: ([^.]*)\.)")));
    std::vector<std::string> table_order;
    table_order.reserve(verdict_table.size());
    for (const verdict_row &row : verdict_table) {
        table_order.emplace_back(row.word);
    }
    // Compared as vectors, so order counts. Line breaks become spaces first because the separators
    // are matched with spaces.
    EXPECT_EQ(word_list(std::regex_replace(order[1].str(), std::regex("\n"), " ")), table_order);
    // Each verdict's entry says "(warns)" exactly when the table's verdict warns.
    for (const verdict_row &row : verdict_table) {
        std::smatch entry;
        // The page's hyphens are already plain here; the backslash only escapes the hyphen within
        // the pattern.
        const std::string word = std::regex_replace(row.word, std::regex("-"), "\\-");
        ASSERT_TRUE(std::regex_search(page, entry, std::regex("\n\\.TP\n\\.B " + word + "\n(.*)")))
            << row.word;
        // Searching backwards from position 0 tests for a prefix, so "(warns)" later in the line
        // does not count.
        EXPECT_EQ(entry[1].str().rfind("(warns)", 0) == 0, !row.failing) << row.word;
        // The mask and the row's own flag state the same fact twice and must agree.
        EXPECT_EQ(row.failing, (failing_verdicts & row.bit) != 0) << row.word;
    }
}

// A small frame with detail and noise in both planes, as a camera's.
using frame_bytes = std::vector<unsigned char>;

frame_bytes noisy_frame(frame_geometry geometry, unsigned seed)
{
    const auto luma = static_cast<std::size_t>(geometry.width * geometry.height);
    frame_bytes frame(luma * 3 / 2);
    unsigned state = 2654435761U * seed;
    const auto noise = [&state](unsigned range) {
        state = state * 1103515245U + 12345U;
        return (state >> 16U) % range;
    };
    for (std::size_t at = 0; at < frame.size(); ++at) {
        const std::size_t row = at / static_cast<std::size_t>(geometry.width);
        const std::size_t level = at < luma ? 40 + (row + at % 64) % 128 : 100;
        frame[at] = static_cast<unsigned char>(level + noise(56));
    }
    return frame;
}

// The frame's first rows those of another.
frame_bytes with_rows_of(frame_bytes frame, const frame_bytes &other, std::size_t bytes)
{
    std::copy(other.begin(), other.begin() + static_cast<std::ptrdiff_t>(bytes), frame.begin());
    return frame;
}

void write_frame(const std::string &path, const frame_bytes &frame)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(std::fwrite(frame.data(), 1, frame.size(), file), frame.size());
    EXPECT_EQ(std::fclose(file), 0);
}

// However little working memory there is, a verdict that was not judged
// leaves each later one it rules out not judged, never silently absent.
TEST(judge, leaves_unjudged_what_an_unjudged_verdict_might_rule_out)
{
    const frame_geometry geometry = {64, 64};
    const frame_bytes frame = noisy_frame(geometry, 1);
    const std::size_t full = work_memory_size(geometry);
    std::vector<unsigned char> memory(full);
    std::set<std::string> unjudged_rulers;
    for (std::size_t size = 0; size <= full; size += 16) {
        work_memory work = {memory.data(), size, 0, false};
        frame_inspection inspection{};
        const bool judged =
            inspect_frame_rows(frame.data(), geometry, &inspection, nullptr, nullptr, &work);
        EXPECT_EQ(judged, inspection.not_judged == 0) << size;
        for (const verdict_row &ruler : verdict_table) {
            if ((inspection.not_judged & ruler.bit) == 0 || !inspection.measured) {
                continue;
            }
            for (const verdict_row &later : verdict_table) {
                if (later.step > ruler.step && later.step <= last_step_alone &&
                    (ruler.rules_out & later.bit) != 0) {
                    unjudged_rulers.insert(ruler.word);
                    EXPECT_NE(inspection.not_judged & later.bit, 0U)
                        << later.word << " after " << ruler.word << " in " << size << " bytes";
                }
            }
        }
    }
    // Some memory measures the frame but leaves a verdict that rules out others unjudged.
    EXPECT_FALSE(unjudged_rulers.empty());
}

// A frame the judge could not measure gets none of the verdicts that read
// its rows or its picture beside the earlier frames, though it holds rows
// of one: every verdict but wrong-size is not judged.
TEST(judge, judges_an_unmeasured_frame_against_no_earlier_frame)
{
    const frame_geometry geometry = {64, 64};
    const frame_bytes first_frame = noisy_frame(geometry, 1);
    // The first frame's top half over another's bottom half.
    const std::size_t top_half = std::size_t{32} * 64;
    const frame_bytes second_frame = with_rows_of(noisy_frame(geometry, 2), first_frame, top_half);
    const std::string dir = testing::TempDir();
    const std::string first_path = dir + "/judge_first.yuv";
    const std::string second_path = dir + "/judge_second.yuv";
    write_frame(first_path, first_frame);
    write_frame(second_path, second_frame);
    const unsigned char *first_bytes = first_frame.data();
    const unsigned char *second_bytes = second_frame.data();
    judge_history history{};
    ASSERT_TRUE(start_history(&history, geometry));
    const auto judged = [&](const char *name, const unsigned char *bytes, const char *path,
                            frame_pair pair) {
        checked_frame frame{};
        frame.name = name;
        frame.bytes = second_frame.size();
        frame.has_figures = true;
        static_cast<void>(judge_frame(bytes, path, pair, &history, &frame));
        return frame;
    };
    EXPECT_EQ(
        judged("first", first_bytes, first_path.c_str(), {nullptr, nullptr}).inspection.not_judged,
        0U);
    // Judged with room for none of its figures.
    const std::size_t full = history.work.size;
    history.work.size = 0;
    const checked_frame unmeasured =
        judged("second", second_bytes, second_path.c_str(), {first_bytes, "first"});
    EXPECT_FALSE(unmeasured.inspection.measured);
    EXPECT_EQ(unmeasured.inspection.verdicts, 0U);
    EXPECT_EQ(unmeasured.inspection.not_judged, all_verdicts & ~verdict_wrong_size);
    // With its memory back, a frame made as it was holds the first's rows.
    history.work.size = full;
    const frame_bytes third_frame = with_rows_of(noisy_frame(geometry, 3), first_frame, top_half);
    const checked_frame measured =
        judged("third", third_frame.data(), second_path.c_str(), {first_bytes, "first"});
    EXPECT_TRUE(measured.inspection.measured);
    EXPECT_NE(measured.inspection.verdicts & verdict_copied, 0U) << measured.inspection.verdicts;
    end_history(&history);
    std::filesystem::remove(first_path);
    std::filesystem::remove(second_path);
}

} // namespace
