// Runs a command as a whole process and measures it: CPU time, peak
// resident memory and wall time, with medians over many runs. Shared by the
// benchmarks.
#ifndef BENCH_PROCESS_COST_H
#define BENCH_PROCESS_COST_H

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

struct run_cost {
    double cpu_ms = 0;
    double peak_kib = 0;
    double wall_ms = 0;
    bool succeeded = false;
};

// Runs command in dir with its standard output discarded; succeeded when it
// exits with expected_status, the status it must end with. A run that ends
// with any other, or is killed by a signal, gets its line on standard error.
// The peak resident memory that the kernel reports includes this small
// runner's own pages from before the exec, alike for every command measured.
run_cost run(const std::vector<std::string> &command, const std::string &dir, int expected_status);

struct summary {
    double cpu_ms;
    double peak_kib;
    double wall_ms;
};

// The medians of each figure.
summary summarise(const std::vector<run_cost> &runs);

// Every figure was taken: a positive, finite number.
inline bool measured(std::initializer_list<double> figures)
{
    for (const double figure : figures) {
        if (!std::isfinite(figure) || figure <= 0) {
            return false;
        }
    }
    return true;
}

inline const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

#endif
