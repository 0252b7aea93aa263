// Runs of the frame checker and of this machine's own tools, and ffmpeg's
// test pictures, for the checker's black-box tests.
#ifndef TESTS_CHECKER_RUNS_H
#define TESTS_CHECKER_RUNS_H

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

inline bool have_ffmpeg()
{
    return *ffmpeg_path != '\0';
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
