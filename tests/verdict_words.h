// The verdicts' words as the checker's own table has them: which fail a
// frame and which warn, for the tests that sort a frame's verdicts.
#ifndef TESTS_VERDICT_WORDS_H
#define TESTS_VERDICT_WORDS_H

#include <string>
#include <vector>

#include "../checker/judge/verdict_table.h"

// Whether word is a verdict that fails a frame; false for a warning or a
// word that is none.
inline bool is_failing_word(const std::string &word)
{
    for (const verdict_row &row : verdict_table) {
        if (word == row.word) {
            return row.failing;
        }
    }
    return false;
}

// The failing ones among verdicts, in their order.
inline std::vector<std::string> failing_words_of(const std::vector<std::string> &verdicts)
{
    std::vector<std::string> failing;
    for (const std::string &verdict : verdicts) {
        if (is_failing_word(verdict)) {
            failing.push_back(verdict);
        }
    }
    return failing;
}

#endif
