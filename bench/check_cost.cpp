// Measures what checking two frames costs with dual_mipi_min_check, set
// beside ffmpeg's signalstats on the same two frames: the wall and CPU time
// of each, as whole processes, alternating. The frames are a capture's
// against the stand-in. Prints the figures and whether the targets are met
// (the check at most half of ffmpeg's time, and far inside the capture's
// half-second settle), and exits 1 when one is not.
//
// Usage: check_cost CHECKER CAPTURE_PROGRAM FFMPEG [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process_cost.h"

namespace {

constexpr double ffmpeg_share = 0.5;
constexpr double settle_delay_ms = 500.0;

// Both frames one after the other, as ffmpeg reads a raw video of two frames.
bool join_frames(const std::string &dir)
{
    std::ofstream both(dir + "/both_frames.yuv", std::ios::binary);
    for (const char *name : {"cam0_1920x1080_nv12.yuv", "cam1_1920x1080_nv12.yuv"}) {
        std::ifstream frame(dir + "/" + name, std::ios::binary);
        both << frame.rdbuf();
    }
    return static_cast<bool>(both);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        static_cast<void>(
            std::fputs("usage: check_cost CHECKER CAPTURE_PROGRAM FFMPEG [RUNS]\n", stderr));
        return 2;
    }
    const std::string checker = std::filesystem::absolute(argv[1]).string();
    const std::string capture = std::filesystem::absolute(argv[2]).string();
    const std::string ffmpeg = argv[3];
    const long runs = argc > 4 ? std::max(1L, std::strtol(argv[4], nullptr, 10)) : 21;

    std::string dir = (std::filesystem::temp_directory_path() / "check_cost.XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const bool captured = run({capture}, dir).succeeded && join_frames(dir);

    const std::vector<std::string> check_command = {checker, "cam0_1920x1080_nv12.yuv",
                                                    "cam1_1920x1080_nv12.yuv"};
    const std::vector<std::string> ffmpeg_command = {ffmpeg,
                                                     "-v",
                                                     "error",
                                                     "-f",
                                                     "rawvideo",
                                                     "-pixel_format",
                                                     "nv12",
                                                     "-video_size",
                                                     "1920x1080",
                                                     "-i",
                                                     "both_frames.yuv",
                                                     "-vf",
                                                     "signalstats,metadata=print:file=-",
                                                     "-f",
                                                     "null",
                                                     "-"};
    std::vector<run_cost> check_runs;
    std::vector<run_cost> ffmpeg_runs;
    bool all_succeeded = captured;
    // Alternate the two so that drift in the machine's load touches both alike.
    for (long i = 0; i < runs && captured; ++i) {
        check_runs.push_back(run(check_command, dir));
        ffmpeg_runs.push_back(run(ffmpeg_command, dir));
        all_succeeded =
            all_succeeded && check_runs.back().succeeded && ffmpeg_runs.back().succeeded;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (!captured) {
        static_cast<void>(std::fputs("check_cost: the capture made no two frames\n", stderr));
        return 1;
    }

    const summary check_cost = summarise(check_runs);
    const summary ffmpeg_cost = summarise(ffmpeg_runs);
    std::printf("check cost of two frames, medians of %ld runs each\n", runs);
    std::printf("%-34s %12s %12s\n", "", "checker", "ffmpeg");
    std::printf("%-34s %12.2f %12.2f\n", "wall time (ms)", check_cost.wall_ms, ffmpeg_cost.wall_ms);
    std::printf("%-34s %12.2f %12.2f\n", "CPU time, user + system (ms)", check_cost.cpu_ms,
                ffmpeg_cost.cpu_ms);
    std::printf("%-34s %12.0f %12.0f\n", "peak resident memory (KiB)", check_cost.peak_kib,
                ffmpeg_cost.peak_kib);

    const bool half = check_cost.wall_ms <= ffmpeg_cost.wall_ms * ffmpeg_share;
    const bool inside_settle = check_cost.wall_ms <= settle_delay_ms * ffmpeg_share;
    std::printf("targets:\n");
    std::printf("  every run completed:                 %s\n", verdict(all_succeeded));
    std::printf("  wall time <= 0.5 x ffmpeg's:         %s (%.2f x)\n", verdict(half),
                check_cost.wall_ms / ffmpeg_cost.wall_ms);
    std::printf("  wall time <= half the 500 ms settle: %s\n", verdict(inside_settle));
    return all_succeeded && half && inside_settle ? 0 : 1;
}
