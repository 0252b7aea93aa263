// Measures what checking two frames costs with dual_mipi_min_check, set
// beside the floor (a program that reads both files and sums every byte) and
// beside ffmpeg's signalstats on the same two frames: the wall time of each,
// as whole processes, run in turn, and the medians of the checker's time
// over each other's in those runs. Then the peak memory of one check of 400
// files, and --png on the two frames against ffmpeg making PNG pictures of
// them. The frames are a capture's against the stand-in, and the times are
// measured again on two real photographs where they are given (made by
// tests/make_photographs.sh). Prints the figures and whether the targets
// are met (at most 2 x the floor's time, 1.8 x on a quiet machine, and 0.1 x
// ffmpeg's, on both pairs, memory under two frames and 16 MiB, --png at most
// 0.5 x ffmpeg's pictures). It exits 1 when a run failed, a figure is
// missing or the memory target is missed; the time targets are only
// reported, since a ratio of times moves with the machine's load.
//
// Usage: check_cost CHECKER CAPTURE_PROGRAM FLOOR FFMPEG [RUNS [PHOTOGRAPH PHOTOGRAPH]]
// A photograph that does not exist leaves the photographs' figures out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process_cost.h"

namespace {

constexpr double floor_share = 2.0;
constexpr double quiet_floor_share = 1.8;
constexpr double ffmpeg_share = 0.1;
constexpr double memory_margin_kib = 16 * 1024;
constexpr double png_share = 0.5;

// Both frames one after the other, as ffmpeg reads a raw video of two frames.
bool join_frames(const std::string &dir, const std::string &first, const std::string &second,
                 const std::string &joined)
{
    const std::filesystem::path frames = dir;
    std::ofstream both(frames / joined, std::ios::binary);
    for (const std::string &name : {first, second}) {
        std::ifstream frame(frames / name, std::ios::binary);
        both << frame.rdbuf();
    }
    return static_cast<bool>(both);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The checker, the floor and ffmpeg's signalstats on one pair of frames.
struct pair_cost {
    summary checker{};
    summary floor{};
    summary ffmpeg{};
    double over_floor = 0;
    double over_ffmpeg = 0;
    bool all_succeeded = true;
};

pair_cost measure_pair(const std::string &checker, const std::string &floor,
                       const std::string &ffmpeg, const std::string &dir, const std::string &first,
                       const std::string &second, const std::string &joined, long runs)
{
    const std::vector<std::string> check_command = {checker, first, second};
    const std::vector<std::string> floor_command = {floor, first, second};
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
                                                     joined,
                                                     "-vf",
                                                     "signalstats,metadata=print:file=-",
                                                     "-f",
                                                     "null",
                                                     "-"};
    std::vector<run_cost> check_runs;
    std::vector<run_cost> floor_runs;
    std::vector<run_cost> ffmpeg_runs;
    std::vector<double> over_floor;
    std::vector<double> over_ffmpeg;
    pair_cost cost;
    // In turn, so that drift in the machine's load touches all three alike,
    // and each ratio is of runs made side by side.
    for (long i = 0; i < runs; ++i) {
        check_runs.push_back(run(check_command, dir, 0));
        floor_runs.push_back(run(floor_command, dir, 0));
        ffmpeg_runs.push_back(run(ffmpeg_command, dir, 0));
        cost.all_succeeded = cost.all_succeeded && check_runs.back().succeeded &&
                             floor_runs.back().succeeded && ffmpeg_runs.back().succeeded;
        over_floor.push_back(check_runs.back().wall_ms / floor_runs.back().wall_ms);
        over_ffmpeg.push_back(check_runs.back().wall_ms / ffmpeg_runs.back().wall_ms);
    }
    cost.checker = summarise(check_runs);
    cost.floor = summarise(floor_runs);
    cost.ffmpeg = summarise(ffmpeg_runs);
    cost.over_floor = median(over_floor);
    cost.over_ffmpeg = median(over_ffmpeg);
    return cost;
}

void print_pair_cost(const char *frames, const pair_cost &cost, long runs)
{
    std::printf("check cost of two frames (%s), medians of %ld runs each\n", frames, runs);
    std::printf("%-34s %12s %12s %12s\n", "", "checker", "floor", "ffmpeg");
    std::printf("%-34s %12.2f %12.2f %12.2f\n", "wall time (ms)", cost.checker.wall_ms,
                cost.floor.wall_ms, cost.ffmpeg.wall_ms);
    std::printf("%-34s %12.2f %12.2f %12.2f\n", "CPU time, user + system (ms)", cost.checker.cpu_ms,
                cost.floor.cpu_ms, cost.ffmpeg.cpu_ms);
    std::printf("%-34s %12.0f %12.0f %12.0f\n", "peak resident memory (KiB)", cost.checker.peak_kib,
                cost.floor.peak_kib, cost.ffmpeg.peak_kib);
    std::printf("checker's wall time over each other's, median of the runs side by side:\n");
    std::printf("  over the floor's: %.2f x   over ffmpeg's: %.3f x\n", cost.over_floor,
                cost.over_ffmpeg);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5 || argc == 7 || argc > 8) {
        static_cast<void>(std::fputs("usage: check_cost CHECKER CAPTURE_PROGRAM FLOOR FFMPEG [RUNS "
                                     "[PHOTOGRAPH PHOTOGRAPH]]\n",
                                     stderr));
        return 2;
    }
    const std::string checker = std::filesystem::absolute(argv[1]).string();
    const std::string capture = std::filesystem::absolute(argv[2]).string();
    const std::string floor = std::filesystem::absolute(argv[3]).string();
    const std::string ffmpeg = argv[4];
    const long runs = argc > 5 ? std::max(1L, std::strtol(argv[5], nullptr, 10)) : 61;

    std::string dir = (std::filesystem::temp_directory_path() / "check_cost.XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const bool captured =
        run({capture}, dir, 0).succeeded &&
        join_frames(dir, "cam0_1920x1080_nv12.yuv", "cam1_1920x1080_nv12.yuv", "both_frames.yuv");
    // The photographs beside the capture's frames, under names of their own.
    bool photographs = argc == 8 && captured;
    for (int index = 6; index < 8 && photographs; ++index) {
        std::error_code copy_error;
        photographs = std::filesystem::copy_file(
            argv[index], dir + "/photograph" + std::to_string(index - 6) + ".yuv", copy_error);
    }
    photographs = photographs &&
                  join_frames(dir, "photograph0.yuv", "photograph1.yuv", "both_photographs.yuv");

    const std::vector<std::string> check_command = {checker, "cam0_1920x1080_nv12.yuv",
                                                    "cam1_1920x1080_nv12.yuv"};
    pair_cost stand_in_cost;
    pair_cost photograph_cost;
    if (captured) {
        stand_in_cost = measure_pair(checker, floor, ffmpeg, dir, "cam0_1920x1080_nv12.yuv",
                                     "cam1_1920x1080_nv12.yuv", "both_frames.yuv", runs);
    }
    if (photographs) {
        photograph_cost = measure_pair(checker, floor, ffmpeg, dir, "photograph0.yuv",
                                       "photograph1.yuv", "both_photographs.yuv", runs);
    }
    bool all_succeeded = captured && stand_in_cost.all_succeeded && photograph_cost.all_succeeded;

    // Pictures: --png on the two frames against one ffmpeg process turning
    // the same two frames into PNG pictures, where this checker has --png.
    std::vector<std::string> png_command = check_command;
    png_command.insert(png_command.begin() + 1, "--png");
    const std::vector<std::string> ffmpeg_png_command = {ffmpeg,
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
                                                         "-y",
                                                         "ffmpeg_picture%d.png"};
    const bool has_png = captured && run(png_command, dir, 0).succeeded;
    std::vector<double> png_over_ffmpeg;
    std::vector<run_cost> png_runs;
    std::vector<run_cost> ffmpeg_png_runs;
    for (long i = 0; i < runs / 2 + 1 && has_png; ++i) {
        png_runs.push_back(run(png_command, dir, 0));
        ffmpeg_png_runs.push_back(run(ffmpeg_png_command, dir, 0));
        all_succeeded =
            all_succeeded && png_runs.back().succeeded && ffmpeg_png_runs.back().succeeded;
        png_over_ffmpeg.push_back(png_runs.back().wall_ms / ffmpeg_png_runs.back().wall_ms);
    }

    // Many files: names of the two frames, again and again, so that every
    // file from the third on is a copy of an earlier one.
    constexpr int many_files = 400;
    std::vector<std::string> many_command = {checker};
    for (int index = 0; index < many_files && captured; ++index) {
        const std::string name = "frame" + std::to_string(index) + ".yuv";
        std::error_code link_error;
        const std::filesystem::path frames = dir;
        std::filesystem::create_hard_link(
            frames / (index % 2 == 0 ? "cam0_1920x1080_nv12.yuv" : "cam1_1920x1080_nv12.yuv"),
            frames / name, link_error);
        many_command.push_back(name);
    }
    // Every file from the third on is identical to an earlier one, so the
    // run must end with status 1; any other, or a signal, is a fault.
    const run_cost many = captured ? run(many_command, dir, 1) : run_cost{};
    all_succeeded = all_succeeded && many.succeeded;

    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (!captured) {
        static_cast<void>(std::fputs("check_cost: the capture made no two frames\n", stderr));
        return 1;
    }

    print_pair_cost("a capture against the stand-in", stand_in_cost, runs);
    if (photographs) {
        std::printf("\n");
        print_pair_cost("photographs", photograph_cost, runs);
        std::printf("  (%s and %s)\n\n", std::filesystem::path(argv[6]).filename().c_str(),
                    std::filesystem::path(argv[7]).filename().c_str());
    } else {
        std::printf("photographs: none given or found, so no figures of them\n");
    }
    std::printf("peak resident memory checking %d files: %.0f KiB\n", many_files, many.peak_kib);
    if (has_png) {
        std::printf("--png on both frames, medians of %zu runs: %.2f ms, ffmpeg's PNG pictures "
                    "%.2f ms: %.2f x\n",
                    png_runs.size(), summarise(png_runs).wall_ms,
                    summarise(ffmpeg_png_runs).wall_ms, median(png_over_ffmpeg));
    } else {
        std::printf("--png: this checker was built without libpng\n");
    }

    constexpr double frame_kib = 1920.0 * 1080 * 3 / 2 / 1024;
    const bool near_floor = stand_in_cost.over_floor <= floor_share &&
                            (!photographs || photograph_cost.over_floor <= floor_share);
    const bool near_floor_quiet = stand_in_cost.over_floor <= quiet_floor_share &&
                                  (!photographs || photograph_cost.over_floor <= quiet_floor_share);
    const bool below_ffmpeg = stand_in_cost.over_ffmpeg <= ffmpeg_share &&
                              (!photographs || photograph_cost.over_ffmpeg <= ffmpeg_share);
    const bool bounded = many.peak_kib > 0 && many.peak_kib < 2 * frame_kib + memory_margin_kib;
    const bool pictures_fast = !has_png || median(png_over_ffmpeg) <= png_share;
    const bool figures =
        measured({stand_in_cost.over_floor, stand_in_cost.over_ffmpeg, many.peak_kib}) &&
        (!photographs || measured({photograph_cost.over_floor, photograph_cost.over_ffmpeg})) &&
        (!has_png || measured({median(png_over_ffmpeg)}));
    std::printf("targets:\n");
    std::printf("  every run completed:                      %s\n", verdict(all_succeeded));
    std::printf("  wall time <= 2 x the floor's:             %s\n", verdict(near_floor));
    std::printf("  wall time <= 1.8 x the floor's (quiet):   %s\n", verdict(near_floor_quiet));
    std::printf("  wall time <= 0.1 x ffmpeg's:              %s\n", verdict(below_ffmpeg));
    std::printf("  400 files in < two frames + 16 MiB:       %s\n", verdict(bounded));
    std::printf("  --png <= 0.5 x ffmpeg's PNG pictures:     %s\n",
                has_png ? verdict(pictures_fast) : "not built");
    std::printf("  every figure measured:                    %s\n", verdict(figures));
    return all_succeeded && bounded && figures ? 0 : 1;
}
