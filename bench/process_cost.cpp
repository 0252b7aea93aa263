/*
 * Forks and execs a command, waits for that one child, and turns its exit status and the kernel's
 * usage record into a run_cost. A list of such costs is then reduced to a median for each figure
 * separately, so the three medians may come from different runs. Failed runs are not filtered out
 * there, so callers check succeeded themselves.
 */
#include "process_cost.h"

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // Of 41 values this takes index 20; of 1, 2, 3 and 10 it averages the middle two to 2.5.
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

run_cost run(const std::vector<std::string> &command, const std::string &dir, int expected_status)
{
    // exec takes char *const[] for strings it does not change.
    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (const std::string &part : command) {
        argv.push_back(const_cast<char *>(part.c_str())); // NOLINT(*-pro-type-const-cast)
    }
    argv.push_back(nullptr);
    run_cost cost;
    const double started = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        // The directory changes in the child alone, so the caller's relative paths keep their
        // meaning.
        if (chdir(dir.c_str()) != 0 || std::freopen("/dev/null", "w", stdout) == nullptr) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        // Reached only when execvp failed.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports this child with the descendants it waited for, whereas getrusage's
    // RUSAGE_CHILDREN would mix in earlier runs.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        static_cast<void>(std::fprintf(stderr, "%s: could not be run\n", argv[0]));
        // The figures stay zero here, which measured() rejects.
        return cost;
    }
    cost.wall_ms = now_ms() - started;
    cost.cpu_ms = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    cost.peak_kib = static_cast<double>(usage.ru_maxrss); // NOLINT(*-union-access): glibc's layout
    cost.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == expected_status;
    if (WIFSIGNALED(status)) {
        static_cast<void>(
            std::fprintf(stderr, "%s: killed by signal %d\n", argv[0], WTERMSIG(status)));
    } else if (!cost.succeeded) {
        static_cast<void>(std::fprintf(stderr, "%s: status %d, not %d\n", argv[0],
                                       WEXITSTATUS(status), expected_status));
    }
    return cost;
}

summary summarise(const std::vector<run_cost> &runs)
{
    std::vector<double> cpu;
    std::vector<double> peak;
    std::vector<double> wall;
    cpu.reserve(runs.size());
    peak.reserve(runs.size());
    wall.reserve(runs.size());
    for (const run_cost &cost : runs) {
        cpu.push_back(cost.cpu_ms);
        peak.push_back(cost.peak_kib);
        wall.push_back(cost.wall_ms);
    }
    return {median(cpu), median(peak), median(wall)};
}
