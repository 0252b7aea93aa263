// Every property's table of verdict cases (its own file), as the driver
// judged_frames_test.cpp instantiates them.
#ifndef TESTS_VERDICT_CASES_VERDICT_TABLES_H
#define TESTS_VERDICT_CASES_VERDICT_TABLES_H

#include <string>
#include <vector>

#include "verdict_case.h"

std::vector<verdict_case> layout_cases();
std::vector<verdict_case> rows_cases();
std::vector<verdict_case> chroma_cases();
std::vector<verdict_case> pair_cases();
std::vector<verdict_case> history_cases();
std::vector<verdict_case> real_frame_cases();

// The photographs of tests/make_photographs.sh's set, by name.
inline const std::vector<std::string> set_photograph_names = {
    "Aqua",     "Blinds",    "Dune",  "FreshFlower", "Garden", "GreenMeadow",
    "LadyBird", "RainDrops", "Storm", "TwoWings",    "Wood",   "YellowFlower"};

// A table's cases that every run takes, and its slow ones.
inline std::vector<verdict_case> quick_cases(const std::vector<verdict_case> &table)
{
    std::vector<verdict_case> quick;
    for (const verdict_case &row : table) {
        if (!row.slow) {
            quick.push_back(row);
        }
    }
    return quick;
}

inline std::vector<verdict_case> slow_cases(const std::vector<verdict_case> &table)
{
    std::vector<verdict_case> slow;
    for (const verdict_case &row : table) {
        if (row.slow) {
            slow.push_back(row);
        }
    }
    return slow;
}

#endif
