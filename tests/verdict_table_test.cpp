// The manual page says of the verdicts what the checker's table of them
// holds: which warn, the steps they are looked for in, what each rules out
// (in whole or in part), and the reports' order.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../checker/judge/verdict_table.h"

namespace {

std::string manual_page()
{
    std::ifstream file(MANUAL_PAGE);
    std::stringstream text;
    text << file.rdbuf();
    // roff's minus signs as the words have them.
    return std::regex_replace(text.str(), std::regex(R"(\\-)"), "-");
}

const verdict_row *row_of(const std::string &word)
{
    for (const verdict_row &row : verdict_table) {
        if (word == row.word) {
            return &row;
        }
    }
    return nullptr;
}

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
    const std::string separated = std::regex_replace(text, std::regex(" and |, "), ",");
    std::stringstream parts(separated);
    for (std::string word; std::getline(parts, word, ',');) {
        word = std::regex_replace(word, std::regex("^ +| +$"), "");
        if (!word.empty()) {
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
    std::set<std::string> whole;
    std::set<std::string> in_part;
};

std::vector<page_row> page_table(const std::string &page)
{
    const std::size_t section = page.find(".SS \"Which verdicts a frame gets\"");
    const std::size_t start = page.find(".TS", section);
    const std::size_t end = page.find(".TE", start);
    EXPECT_NE(section, std::string::npos);
    const std::string table = page.substr(start, end - start);
    std::vector<page_row> rows;
    const std::regex row_pattern(R"((\d+);([^;\n]+);T\{\n([^]*?)\nT\})");
    for (std::sregex_iterator at(table.begin(), table.end(), row_pattern), last; at != last; ++at) {
        page_row row{std::stoi((*at)[1]), word_list((*at)[2]), {}, {}};
        const std::string cell = std::regex_replace((*at)[3].str(), std::regex("\n"), " ");
        const std::string bare = std::regex_replace(cell, std::regex(R"( ?\([^)]*\))"), "");
        std::smatch partial;
        for (std::string rest = cell;
             std::regex_search(rest, partial, std::regex(R"(([a-z0-9-]+) \(in part:)"));
             rest = partial.suffix()) {
            EXPECT_NE(row_of(partial[1]), nullptr) << partial[1];
            row.in_part.insert(partial[1]);
        }
        std::smatch any_other;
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
    int last_step = 0;
    for (const page_row &row : rows) {
        // Verdicts of one step that rule out different ones have rows of their own.
        EXPECT_GE(row.step, last_step);
        last_step = row.step;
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
    EXPECT_EQ(word_list(std::regex_replace(order[1].str(), std::regex("\n"), " ")), table_order);
    // Each verdict's entry says "(warns)" exactly when the table's verdict warns.
    for (const verdict_row &row : verdict_table) {
        std::smatch entry;
        const std::string word = std::regex_replace(row.word, std::regex("-"), "\\-");
        ASSERT_TRUE(std::regex_search(page, entry, std::regex("\n\\.TP\n\\.B " + word + "\n(.*)")))
            << row.word;
        EXPECT_EQ(entry[1].str().rfind("(warns)", 0) == 0, !row.failing) << row.word;
        EXPECT_EQ(row.failing, (failing_verdicts & row.bit) != 0) << row.word;
    }
}

} // namespace
