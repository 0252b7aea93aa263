// Measures what checking two frames costs with dual_mipi_min_check, set
// beside the floor (a program that reads both files and sums every byte) and
// beside ffmpeg's signalstats on the same two frames: the wall time of each,
// as whole processes, run in turn, and the medians of the checker's time
// over each other's in those runs. Then the peak memory of one check of 400
// files, and --png on the two frames against ffmpeg making PNG pictures of
// them. The frames are a capture's against the stand-in, and the times (of
// the check and of --png) are measured again on two real photographs with
// a sensor's noise where they are given (made by tests/make_photographs.sh).
// Prints the figures and whether the targets are met (at most 2 x the
// floor's time, 1.8 x on a quiet machine, and 0.1 x ffmpeg's, memory under
// two frames and 16 MiB, --png at most 0.5 x ffmpeg's pictures, the times
// on both pairs). It exits 1 when a run failed, a figure is missing or the
// memory target is missed; the time targets are only reported, since a
// ratio of times moves with the machine's load.
//
// Usage: check_cost CHECKER CAPTURE_PROGRAM FLOOR FFMPEG [RUNS [PHOTOGRAPH PHOTOGRAPH]]
// A photograph that does not exist (no ffmpeg or mate-backgrounds to make
// it) leaves the photographs' figures not measured, and says so: the time
// targets are then the stand-in's frames' alone.
#include <algorithm>
#include <array>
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

// A ratio as the figures give it, or "not measured" where no two runs side
// by side both completed (ffmpeg missing, say).
std::string ratio_text(double ratio, int decimals)
{
    if (!measured({ratio})) {
        return "not measured";
    }
    std::array<char, 32> text{};
    static_cast<void>(std::snprintf(text.data(), text.size(), "%.*f x", decimals, ratio));
    return text.data();
}

// A ratio's target is met only where the ratio was measured.
bool within(double ratio, double share)
{
    return measured({ratio}) && ratio <= share;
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
        // A ratio only of two runs that both completed.
        if (check_runs.back().succeeded && floor_runs.back().succeeded) {
            over_floor.push_back(check_runs.back().wall_ms / floor_runs.back().wall_ms);
        }
        if (check_runs.back().succeeded && ffmpeg_runs.back().succeeded) {
            over_ffmpeg.push_back(check_runs.back().wall_ms / ffmpeg_runs.back().wall_ms);
        }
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
    std::printf("  over the floor's: %s   over ffmpeg's: %s\n",
                ratio_text(cost.over_floor, 2).c_str(), ratio_text(cost.over_ffmpeg, 3).c_str());
}

// --png on two frames against one ffmpeg process turning the same two frames
// into PNG pictures, in turn.
struct png_cost {
    summary checker{};
    summary ffmpeg{};
    double over_ffmpeg = 0;
    bool all_succeeded = true;
};

png_cost measure_png(const std::string &checker, const std::string &ffmpeg, const std::string &dir,
                     const std::string &first, const std::string &second, const std::string &joined,
                     long runs)
{
    const std::vector<std::string> png_command = {checker, "--png", first, second};
    const std::vector<std::string> ffmpeg_command = {
        ffmpeg,        "-v",        "error", "-f",   "rawvideo", "-pixel_format",       "nv12",
        "-video_size", "1920x1080", "-i",    joined, "-y",       "ffmpeg_picture%d.png"};
    std::vector<run_cost> png_runs;
    std::vector<run_cost> ffmpeg_runs;
    std::vector<double> over_ffmpeg;
    png_cost cost;
    for (long i = 0; i < runs; ++i) {
        png_runs.push_back(run(png_command, dir, 0));
        ffmpeg_runs.push_back(run(ffmpeg_command, dir, 0));
        cost.all_succeeded =
            cost.all_succeeded && png_runs.back().succeeded && ffmpeg_runs.back().succeeded;
        if (png_runs.back().succeeded && ffmpeg_runs.back().succeeded) {
            over_ffmpeg.push_back(png_runs.back().wall_ms / ffmpeg_runs.back().wall_ms);
        }
    }
    cost.checker = summarise(png_runs);
    cost.ffmpeg = summarise(ffmpeg_runs);
    cost.over_ffmpeg = median(over_ffmpeg);
    return cost;
}

void print_png_cost(const char *frames, const png_cost &cost, long runs)
{
    std::printf("--png on both frames (%s), medians of %ld runs: %.2f ms, ffmpeg's PNG pictures "
                "%.2f ms: %s\n",
                frames, runs, cost.checker.wall_ms, cost.ffmpeg.wall_ms,
                ratio_text(cost.over_ffmpeg, 2).c_str());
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

    // Pictures, where this checker has --png: on the capture's frames, which
    // a drawn picture makes quick to deflate, and on the photographs, whose
    // noise makes it slow.
    const bool has_png =
        captured && run({checker, "--png", "cam0_1920x1080_nv12.yuv"}, dir, 0).succeeded;
    const long png_runs = runs / 2 + 1;
    png_cost stand_in_png;
    png_cost photograph_png;
    if (has_png) {
        stand_in_png = measure_png(checker, ffmpeg, dir, "cam0_1920x1080_nv12.yuv",
                                   "cam1_1920x1080_nv12.yuv", "both_frames.yuv", png_runs);
    }
    if (has_png && photographs) {
        photograph_png = measure_png(checker, ffmpeg, dir, "photograph0.yuv", "photograph1.yuv",
                                     "both_photographs.yuv", png_runs);
    }
    all_succeeded = all_succeeded && stand_in_png.all_succeeded && photograph_png.all_succeeded;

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
    std::printf("\n");
    if (photographs) {
        print_pair_cost("photographs", photograph_cost, runs);
        std::printf("  (%s and %s)\n\n", std::filesystem::path(argv[6]).filename().c_str(),
                    std::filesystem::path(argv[7]).filename().c_str());
    } else if (argc == 8) {
        const char *missing = std::filesystem::exists(argv[6]) ? argv[7] : argv[6];
        std::printf("photographs: not measured: no %s (tests/make_photographs.sh makes it with "
                    "ffmpeg from mate-backgrounds)\n\n",
                    missing);
    } else {
        std::printf("photographs: not measured: none given\n\n");
    }
    std::printf("peak resident memory checking %d files: %.0f KiB\n", many_files, many.peak_kib);
    if (has_png) {
        print_png_cost("a capture against the stand-in", stand_in_png, png_runs);
        if (photographs) {
            print_png_cost("photographs", photograph_png, png_runs);
        }
    } else {
        std::printf("--png: this checker was built without libpng\n");
    }

    constexpr double frame_kib = 1920.0 * 1080 * 3 / 2 / 1024;
    const bool near_floor = within(stand_in_cost.over_floor, floor_share) &&
                            (!photographs || within(photograph_cost.over_floor, floor_share));
    const bool near_floor_quiet =
        within(stand_in_cost.over_floor, quiet_floor_share) &&
        (!photographs || within(photograph_cost.over_floor, quiet_floor_share));
    const bool below_ffmpeg = within(stand_in_cost.over_ffmpeg, ffmpeg_share) &&
                              (!photographs || within(photograph_cost.over_ffmpeg, ffmpeg_share));
    const bool bounded = many.peak_kib > 0 && many.peak_kib < 2 * frame_kib + memory_margin_kib;
    const bool pictures_fast = within(stand_in_png.over_ffmpeg, png_share) &&
                               (!photographs || within(photograph_png.over_ffmpeg, png_share));
    const bool figures =
        measured({stand_in_cost.over_floor, stand_in_cost.over_ffmpeg, many.peak_kib}) &&
        (!photographs || measured({photograph_cost.over_floor, photograph_cost.over_ffmpeg})) &&
        (!has_png || measured({stand_in_png.over_ffmpeg})) &&
        (!has_png || !photographs || measured({photograph_png.over_ffmpeg}));
    // A time target met on the stand-in's frames alone says so.
    const char *pairs = photographs ? "" : " (the stand-in's frames alone)";
    std::printf("targets:\n");
    std::printf("  every run completed:                      %s\n", verdict(all_succeeded));
    std::printf("  wall time <= 2 x the floor's:             %s%s\n", verdict(near_floor), pairs);
    std::printf("  wall time <= 1.8 x the floor's (quiet):   %s%s\n", verdict(near_floor_quiet),
                pairs);
    std::printf("  wall time <= 0.1 x ffmpeg's:              %s%s\n", verdict(below_ffmpeg), pairs);
    std::printf("  400 files in < two frames + 16 MiB:       %s\n", verdict(bounded));
    std::printf("  --png <= 0.5 x ffmpeg's PNG pictures:     %s%s\n",
                has_png ? verdict(pictures_fast) : "not built", has_png ? pairs : "");
    std::printf("  every figure measured:                    %s\n", verdict(figures));
    return all_succeeded && bounded && figures ? 0 : 1;
}
