// Measures what one capture costs, set beside a floor program that only
// obtains the two frame buffers and writes each with one write(2): write
// calls per file (under strace), peak resident memory, CPU time, and wall
// time beyond the program's half-second settle delay. Prints the figures and
// whether the targets are met. It exits 1 when a run failed, a figure is
// missing, or a write or memory target is missed; the CPU target is only
// reported, since a ratio of times moves with the machine's load.
//
// Usage: capture_cost PROGRAM FLOOR STANDIN_LIBRARY_DIR [RUNS]
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "process_cost.h"

namespace {

constexpr double settle_delay_ms = 500.0;
constexpr long frame_size = 1920L * 1080 * 3 / 2;
constexpr double memory_allowance_kib = 4096.0;
constexpr double cpu_allowance = 1.2;
constexpr std::array<const char *, 2> file_names = {"cam0_1920x1080_nv12.yuv",
                                                    "cam1_1920x1080_nv12.yuv"};

// The write(2) calls that reached each output file, and whether each wrote
// a whole frame, from one run under strace.
struct write_counts {
    std::vector<int> calls;
    bool whole = true;
};

write_counts count_writes(const std::string &binary, const std::string &dir)
{
    const std::string log = dir + "/writes.strace";
    run({"strace", "-f", "-qq", "-y", "-e", "trace=write", "-o", log, binary}, dir, 0);
    write_counts counts;
    counts.calls.assign(file_names.size(), 0);
    std::ifstream trace(log);
    if (!trace) {
        counts.whole = false;
        return counts;
    }
    const std::string whole_frame = ") = " + std::to_string(frame_size);
    for (std::string line; std::getline(trace, line);) {
        for (std::size_t i = 0; i < file_names.size(); ++i) {
            if (line.find(std::string("/") + file_names.at(i) + ">") != std::string::npos) {
                ++counts.calls.at(i);
                counts.whole = counts.whole && line.find(whole_frame) != std::string::npos;
            }
        }
    }
    return counts;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        static_cast<void>(
            std::fputs("usage: capture_cost PROGRAM FLOOR STANDIN_LIBRARY_DIR [RUNS]\n", stderr));
        return 2;
    }
    // The runs happen in a scratch directory, so relative paths are resolved first.
    const std::string program = std::filesystem::absolute(argv[1]).string();
    const std::string floor = std::filesystem::absolute(argv[2]).string();
    const long runs = argc > 4 ? std::max(1L, std::strtol(argv[4], nullptr, 10)) : 41;
    setenv("LD_LIBRARY_PATH", std::filesystem::absolute(argv[3]).c_str(), 1);

    std::string dir = (std::filesystem::temp_directory_path() / "capture_cost.XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }

    // Alternate the two so that drift in the machine's load touches both alike.
    std::vector<run_cost> program_runs;
    std::vector<run_cost> floor_runs;
    bool all_succeeded = true;
    for (long i = 0; i < runs; ++i) {
        program_runs.push_back(run({program}, dir, 0));
        floor_runs.push_back(run({floor}, dir, 0));
        all_succeeded =
            all_succeeded && program_runs.back().succeeded && floor_runs.back().succeeded;
    }
    const write_counts program_writes = count_writes(program, dir);
    const write_counts floor_writes = count_writes(floor, dir);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);

    const summary program_cost = summarise(program_runs);
    const summary floor_cost = summarise(floor_runs);
    std::printf("capture cost, medians of %ld runs each\n", runs);
    std::printf("%-34s %12s %12s\n", "", "program", "floor");
    std::printf("%-34s %8d / %d %8d / %d\n", "write(2) calls per file (cam0/cam1)",
                program_writes.calls[0], program_writes.calls[1], floor_writes.calls[0],
                floor_writes.calls[1]);
    std::printf("%-34s %12.0f %12.0f\n", "peak resident memory (KiB)", program_cost.peak_kib,
                floor_cost.peak_kib);
    std::printf("%-34s %12.2f %12.2f\n", "CPU time, user + system (ms)", program_cost.cpu_ms,
                floor_cost.cpu_ms);
    std::printf("%-34s %12.2f %12.2f\n", "wall time beyond settle delay (ms)",
                program_cost.wall_ms - settle_delay_ms, floor_cost.wall_ms);

    const bool one_write =
        program_writes.whole && program_writes.calls[0] == 1 && program_writes.calls[1] == 1;
    const bool memory = program_cost.peak_kib <= floor_cost.peak_kib + memory_allowance_kib;
    const bool cpu = program_cost.cpu_ms <= floor_cost.cpu_ms * cpu_allowance;
    const bool figures = measured({program_cost.peak_kib, floor_cost.peak_kib, program_cost.cpu_ms,
                                   floor_cost.cpu_ms, program_cost.wall_ms, floor_cost.wall_ms});
    std::printf("targets:\n");
    std::printf("  every run completed:                 %s\n", verdict(all_succeeded));
    std::printf("  one whole-frame write(2) per file:   %s\n", verdict(one_write));
    std::printf("  peak memory <= floor + 4 MiB:        %s (%+.0f KiB)\n", verdict(memory),
                program_cost.peak_kib - floor_cost.peak_kib);
    std::printf("  CPU time <= 1.2 x floor:             %s (%.2f x)\n", verdict(cpu),
                program_cost.cpu_ms / floor_cost.cpu_ms);
    std::printf("  every figure measured:               %s\n", verdict(figures));
    return all_succeeded && one_write && memory && figures ? 0 : 1;
}
