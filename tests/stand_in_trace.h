// The stand-in's own trace, SPCDEV_SIM_TRACE: one line per call, stamped
// with when the call came in.
#ifndef TESTS_STAND_IN_TRACE_H
#define TESTS_STAND_IN_TRACE_H

#include <regex>
#include <sstream>
#include <string>
#include <vector>

// The calls in a trace, each without its time stamp.
inline std::vector<std::string> traced_calls(const std::string &trace)
{
    static const std::regex time_stamp(" @[0-9]+us$");
    std::vector<std::string> calls;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        calls.push_back(std::regex_replace(line, time_stamp, ""));
    }
    return calls;
}

// When each call in a trace came in, in microseconds; -1 for a line without a stamp.
inline std::vector<long long> traced_times(const std::string &trace)
{
    static const std::regex time_stamp(" @([0-9]+)us$");
    std::vector<long long> times;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        times.push_back(std::regex_search(line, match, time_stamp) ? std::stoll(match[1].str())
                                                                   : -1);
    }
    return times;
}

#endif
