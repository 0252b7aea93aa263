// The one reader of the checker's JSON for the tests: a frame a line, its
// figures, its verdicts and the fields the tests look at.
#ifndef TESTS_CHECKER_JSON_H
#define TESTS_CHECKER_JSON_H

#include <regex>
#include <sstream>
#include <string>
#include <vector>

struct figures {
    int y_min = -1;
    int y_max = -1;
    double y_mean = -1;
    double u_mean = -1;
    double v_mean = -1;
};

struct json_frame {
    bool found = false;
    bool has_figures = false;
    figures seen;
    std::vector<std::string> verdicts;
    std::string stride;
    std::string identical_to;
    std::string line; // the whole of it
};

// The words of a frame's "verdicts" list, in its order.
inline std::vector<std::string> verdicts_in(const std::string &json_line)
{
    std::vector<std::string> verdicts;
    static const std::regex verdicts_pattern(R"re("verdicts": \[([^\]]*)\])re");
    static const std::regex word("\"([a-z0-9-]+)\"");
    std::smatch match;
    if (std::regex_search(json_line, match, verdicts_pattern)) {
        const std::string list = match[1];
        for (std::sregex_iterator at(list.begin(), list.end(), word), end; at != end; ++at) {
            verdicts.push_back((*at)[1]);
        }
    }
    return verdicts;
}

inline json_frame frame_of_line(const std::string &line)
{
    json_frame frame;
    frame.found = true;
    frame.line = line;
    static const std::regex figure_pattern(
        R"re("y": \{"min": ([0-9]+), "max": ([0-9]+), "mean": ([0-9.]+)\}, "u": \{"mean": ([0-9.]+)\}, "v": \{"mean": ([0-9.]+)\})re");
    std::smatch match;
    if (std::regex_search(line, match, figure_pattern)) {
        frame.has_figures = true;
        frame.seen = {std::stoi(match[1]), std::stoi(match[2]), std::stod(match[3]),
                      std::stod(match[4]), std::stod(match[5])};
    }
    frame.verdicts = verdicts_in(line);
    static const std::regex sheared_stride(R"re(\], "stride": ([0-9]+))re");
    if (std::regex_search(line, match, sheared_stride)) {
        frame.stride = match[1];
    }
    static const std::regex identical_pattern(R"re("identical_to": "([^"]*)")re");
    if (std::regex_search(line, match, identical_pattern)) {
        frame.identical_to = match[1];
    }
    return frame;
}

// Every frame of a document, in order.
inline std::vector<json_frame> frames_in_json(const std::string &json)
{
    std::vector<json_frame> frames;
    std::istringstream lines(json);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  {\"file\": ", 0) == 0) {
            frames.push_back(frame_of_line(line));
        }
    }
    return frames;
}

// The frame at index, or one not found.
inline json_frame frame_in_json(const std::string &json, std::size_t index)
{
    const std::vector<json_frame> frames = frames_in_json(json);
    return index < frames.size() ? frames[index] : json_frame{};
}

// Its line alone, "" where there is none.
inline std::string frame_line(const std::string &json, std::size_t index)
{
    return frame_in_json(json, index).line;
}

#endif
