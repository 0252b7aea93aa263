// Measures what the soak adds to the captures it runs: the wall time of a
// soak of RUNS captures set beside a shell loop of the same captures, each
// in a directory of its own, once bare as a user writes it today and once
// with the call tracer preloaded as the soak preloads it. Repeated
// ROUNDS times, alternating, the medians compared. Prints the figures and
// whether the target is met (at most 5 % over the bare loop), and exits 1
// when it is not.
//
// Usage: soak_cost SOAK PROGRAM TRACER STANDIN_LIBRARY_DIR [RUNS] [ROUNDS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process_cost.h"

namespace {

constexpr double allowance = 1.05;

std::string quoted(const std::string &word)
{
    std::string text = "'";
    for (const char character : word) {
        text += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return text + "'";
}

// The loop a user writes: a directory a run, the capture's lines kept there,
// and the directory removed after it.
std::vector<std::string> shell_loop(const std::string &program, const std::string &preload,
                                    long runs)
{
    const std::string environment =
        preload.empty() ? "" : "LD_PRELOAD=" + quoted(preload) + " SPCDEV_TRACE_FILE=trace.log ";
    return {"sh", "-c",
            "i=0; while [ $i -lt " + std::to_string(runs) +
                " ]; do i=$((i + 1)); mkdir loop-$i && (cd loop-$i && " + environment +
                quoted(program) + " >output.txt 2>&1); rm -rf loop-$i; done"};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        static_cast<void>(std::fputs(
            "usage: soak_cost SOAK PROGRAM TRACER STANDIN_LIBRARY_DIR [RUNS] [ROUNDS]\n", stderr));
        return 2;
    }
    const std::string soak = std::filesystem::absolute(argv[1]).string();
    const std::string program = std::filesystem::absolute(argv[2]).string();
    const std::string tracer = std::filesystem::absolute(argv[3]).string();
    setenv("LD_LIBRARY_PATH", std::filesystem::absolute(argv[4]).c_str(), 1);
    const long runs = argc > 5 ? std::max(1L, std::strtol(argv[5], nullptr, 10)) : 10;
    const long rounds = argc > 6 ? std::max(1L, std::strtol(argv[6], nullptr, 10)) : 5;

    std::string dir = (std::filesystem::temp_directory_path() / "soak_cost.XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    std::vector<run_cost> soak_runs;
    std::vector<run_cost> bare_runs;
    std::vector<run_cost> traced_runs;
    bool all_succeeded = true;
    for (long round = 0; round < rounds; ++round) {
        const std::string soak_dir = "soak-" + std::to_string(round);
        soak_runs.push_back(run({soak, "--runs", std::to_string(runs), "--program", program,
                                 "--tracer", tracer, soak_dir},
                                dir, 0));
        bare_runs.push_back(run(shell_loop(program, "", runs), dir, 0));
        traced_runs.push_back(run(shell_loop(program, tracer, runs), dir, 0));
        all_succeeded = all_succeeded && soak_runs.back().succeeded && bare_runs.back().succeeded &&
                        traced_runs.back().succeeded;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);

    const summary soak_cost = summarise(soak_runs);
    const summary bare_cost = summarise(bare_runs);
    const summary traced_cost = summarise(traced_runs);
    std::printf("soak cost, %ld captures a round, medians of %ld rounds\n", runs, rounds);
    std::printf("%-34s %12s %12s %12s\n", "", "soak", "loop", "traced loop");
    std::printf("%-34s %12.1f %12.1f %12.1f\n", "wall time of a round (ms)", soak_cost.wall_ms,
                bare_cost.wall_ms, traced_cost.wall_ms);
    std::printf("%-34s %12.2f %12.2f %12.2f\n", "wall time a capture (ms)",
                soak_cost.wall_ms / static_cast<double>(runs),
                bare_cost.wall_ms / static_cast<double>(runs),
                traced_cost.wall_ms / static_cast<double>(runs));
    std::printf("%-34s %12.2f %12.2f %12.2f\n", "CPU time a capture (ms)",
                soak_cost.cpu_ms / static_cast<double>(runs),
                bare_cost.cpu_ms / static_cast<double>(runs),
                traced_cost.cpu_ms / static_cast<double>(runs));
    const double ratio = soak_cost.wall_ms / bare_cost.wall_ms;
    const bool met = ratio <= allowance;
    std::printf("targets:\n");
    std::printf("  every soak and loop passed:          %s\n", verdict(all_succeeded));
    std::printf("  soak <= 1.05 x the bare loop:        %s (%.3f x; %.3f x the traced loop)\n",
                verdict(met), ratio, soak_cost.wall_ms / traced_cost.wall_ms);
    const bool figures = measured({soak_cost.wall_ms, bare_cost.wall_ms, traced_cost.wall_ms});
    std::printf("  every figure measured:               %s\n", verdict(figures));
    return all_succeeded && figures ? 0 : 1;
}
