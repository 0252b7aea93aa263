// What a run against the stand-in leaves: its frames, which the tests know
// from its test pattern and its sensor's noise, and its own trace, SPCDEV_SIM_TRACE, one line per
// call stamped with when the call came in.
#ifndef TESTS_STAND_IN_H
#define TESTS_STAND_IN_H

#include <cstddef>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sensor_noise.h"
#include "test_pattern.h"

constexpr int stand_in_width = 1920;
constexpr int stand_in_height = 1080;
constexpr std::size_t frame_bytes = std::size_t{stand_in_width} * stand_in_height * 3 / 2;
inline const std::string cam0_file = "cam0_1920x1080_nv12.yuv";
inline const std::string cam1_file = "cam1_1920x1080_nv12.yuv";

// The picture that the stand-in's camera on this host draws, before its
// sensor's noise: what it delivers with SPCDEV_SIM_GRAB_NOISE_HOSTn=0.
inline std::string stand_in_frame(int host)
{
    std::string frame(frame_bytes, '\0');
    fill_test_pattern(frame.data(), stand_in_width, stand_in_height, host);
    return frame;
}

// The frame that the stand-in's camera on this host delivers unless told
// otherwise: its picture with its sensor's noise in run `run`
// (SPCDEV_SIM_RUN, 0 where unset).
inline std::string camera_frame(int host, long run = 0)
{
    std::string frame = stand_in_frame(host);
    add_sensor_noise(frame.data(), stand_in_width, stand_in_height, noise_seed(host, run),
                     default_noise_sigma);
    return frame;
}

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
