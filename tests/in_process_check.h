// The checker's check of frame files run in the test's own process, through
// the library the checker is built from: the same report, status and lines
// on standard error as `dual_mipi_min_check ARGS` gives in dir, without a
// process a case. For --json, --size and file names alone: statuses of
// the program's own (usage, --help, a closed output), --png and --show run
// the program (checker_runs.h).
#ifndef TESTS_IN_PROCESS_CHECK_H
#define TESTS_IN_PROCESS_CHECK_H

#include <string>
#include <vector>

#include "program_runner.h"

program_result check_in_process(const std::string &dir, const std::vector<std::string> &args);

#endif
