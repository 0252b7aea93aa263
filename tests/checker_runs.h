// Runs of the frame checker and of this machine's own tools, what the
// tests make their frames from, and ffmpeg's test pictures, for the
// checker's black-box tests.
#ifndef TESTS_CHECKER_RUNS_H
#define TESTS_CHECKER_RUNS_H

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "program_runner.h"
#include "test_config.h"

// One run of the checker in dir, with args after the program's name.
inline program_result run_checker(const std::string &dir, std::vector<std::string> args)
{
    program_run request;
    request.program = checker_path;
    request.working_dir = dir;
    request.args = std::move(args);
    return run_program(request);
}

// A command of this machine (ffmpeg, python3, tmux), its output read back.
inline program_result run_native(const std::string &dir, const std::string &command,
                                 std::vector<std::string> args)
{
    program_run request;
    request.program = command;
    request.native = true;
    request.working_dir = dir;
    request.args = std::move(args);
    return run_program(request);
}

// The tools and photographs that the tests make frames with: where the
// build found them, or where FFMPEG, CJPEG and MATE_BACKGROUNDS say when the
// test runs; set empty, one is missing, as on a board without it.
inline std::string found_or_from_environment(const char *variable, const char *found)
{
    const char *given = std::getenv(variable);
    return given != nullptr ? given : found;
}
inline const std::string ffmpeg_path = found_or_from_environment("FFMPEG", found_ffmpeg);
inline const std::string cjpeg_path = found_or_from_environment("CJPEG", found_cjpeg);
// Debian's mate-backgrounds: its photographs in nature/, abstract/ and desktop/.
inline const std::string mate_backgrounds =
    found_or_from_environment("MATE_BACKGROUNDS", "/usr/share/backgrounds/mate");

inline bool have_ffmpeg()
{
    return !ffmpeg_path.empty();
}

// What a test's frames are made from, and so what it needs besides itself.
enum class made_from {
    test_program,   // the test's own code alone: it needs nothing
    ffmpeg,         // ffmpeg's own test sources
    photographs,    // mate-backgrounds' photographs, through ffmpeg
    libjpeg,        // those photographs compressed by libjpeg's cjpeg
    photograph_set, // tests/make_photographs.sh's frames of them, this build's
};

// What this machine lacks to make frames from source, each with the package
// that brings it, for the test's skip; "" when it lacks nothing.
inline std::string missing_for(made_from source)
{
    std::vector<std::string> missing;
    if (source == made_from::test_program) {
        return "";
    }
    if (!have_ffmpeg()) {
        missing.emplace_back("no ffmpeg on this machine (package ffmpeg)");
    }
    if (source != made_from::ffmpeg && !std::filesystem::is_directory(mate_backgrounds)) {
        missing.push_back(
            "no photographs in " +
            (mate_backgrounds.empty() ? "MATE_BACKGROUNDS, set empty" : mate_backgrounds) +
            " (package mate-backgrounds)");
    }
    if (source == made_from::libjpeg && cjpeg_path.empty()) {
        missing.emplace_back("no cjpeg on this machine (package libjpeg-turbo-progs)");
    }
    if (source == made_from::photograph_set && missing.empty() &&
        !std::filesystem::exists(std::string(photographs_dir) + "/done")) {
        missing.push_back(std::string("no photographs made in ") + photographs_dir +
                          " (the test photographs_made makes them)");
    }
    std::string joined;
    for (const std::string &one : missing) {
        joined += (joined.empty() ? "" : "; ") + one;
    }
    return joined;
}

// One NV12 frame from an ffmpeg source, "testsrc2" say, or "" if it failed.
inline std::string ffmpeg_frame(const std::string &dir, const std::string &source)
{
    const std::string file = dir + "/ffmpeg_source.yuv";
    const program_result result =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-f", "lavfi", "-i", source, "-frames:v", "1", "-pix_fmt",
                    "nv12", "-f", "rawvideo", "-y", file});
    return result.shell_status == 0 ? read_file(file) : "";
}

#endif
