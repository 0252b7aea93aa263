// Black-box soaks of a few runs against the stand-in, whose faults act in
// every second run (SPCDEV_SIM_RUN_COUNTER, SPCDEV_SIM_ONLY_EVERY): each
// kind of failure reported with the runs that showed it, in the summary, in
// soak.log and in the JSON; a stop signal in the middle; a directory that
// cannot be made; the cap on kept frames; the progress line in a terminal;
// a soak that goes on in its directory, a run cut short, the directories
// refused; and the boot service's command over simulated boots.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program_runner.h"
#include "test_config.h"

namespace {

namespace fs = std::filesystem;
using environment = std::vector<std::pair<std::string, std::string>>;

std::string shell_quoted(const std::string &word)
{
    std::string quoted = "'";
    for (const char character : word) {
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return quoted + "'";
}

// The arguments that name the capture program: none on the host, where the
// soak finds it beside itself; under an emulator a script that runs it
// through the emulator, since the soak's own exec cannot.
std::vector<std::string> program_args(const std::string &dir)
{
    std::istringstream emulator(test_emulator);
    std::string command = "exec";
    bool emulated = false;
    for (std::string part; std::getline(emulator, part, ';');) {
        command += ' ' + shell_quoted(part);
        emulated = true;
    }
    if (!emulated) {
        return {};
    }
    const std::string script = dir + "/emulated_capture";
    write_file(script, "#!/bin/sh\n" + command + ' ' + shell_quoted(program_path) + " \"$@\"\n");
    chmod(script.c_str(), 0755);
    return {"--program", script};
}

// The tracer preloaded in front of a sanitized program too.
std::pair<std::string, std::string> sanitizer_options()
{
    const char *inherited = std::getenv("ASAN_OPTIONS");
    return {"ASAN_OPTIONS",
            (inherited != nullptr && *inherited != '\0' ? std::string(inherited) + ":"
                                                        : std::string()) +
                "verify_asan_link_order=0"};
}

// The stand-in's faults in every second run, counted in dir. Its cameras'
// frames carry a sensor's noise, as a camera's do, unless faults says
// otherwise.
environment soak_environment(const std::string &dir, const environment &faults)
{
    environment env = {{"SPCDEV_SIM_RUN_COUNTER", dir + "/counter"},
                       {"SPCDEV_SIM_ONLY_EVERY", "2"},
                       {"SPCDEV_SIM_GRAB_NOISE_HOST0", "3"},
                       {"SPCDEV_SIM_GRAB_NOISE_HOST1", "3"},
                       sanitizer_options()};
    env.insert(env.end(), faults.begin(), faults.end());
    return env;
}

program_run soak_run(const std::string &dir, const std::vector<std::string> &args,
                     const environment &faults)
{
    program_run soak;
    soak.program = soak_path;
    soak.working_dir = dir;
    soak.args = program_args(dir);
    soak.args.insert(soak.args.end(), args.begin(), args.end());
    soak.env = soak_environment(dir, faults);
    return soak;
}

std::vector<std::string> directory_listing(const std::string &dir)
{
    std::vector<std::string> names;
    if (fs::is_directory(dir)) {
        for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::string summary_tail =
    "Time of a run: median [0-9]+\\.[0-9]{2} s, longest [0-9]+\\.[0-9]{2} s\n";
const std::string time_stamp = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z";
// A soak of a few seconds.
const std::string summary_times =
    "From " + time_stamp + " to " + time_stamp + ": 0h 00m [0-9]{2}s\n";

// A fault in run 2 of 3: the kind in the summary with its run, run 2's line
// in soak.log with what varied, run 2's directory kept and the others gone.
struct intermittent_case {
    const char *name;
    environment faults;
    std::vector<std::string> args;
    std::string kind;
    std::string detail; // after the kind in soak.log
    std::string frames_passed;
    bool run_3_after_killed;
};

void PrintTo(const intermittent_case &row, std::ostream *out)
{
    *out << row.name;
}

class intermittent : public testing::TestWithParam<intermittent_case> {};

TEST_P(intermittent, fault_is_reported_with_the_run_that_showed_it)
{
    const intermittent_case &row = GetParam();
    scratch_dir scratch;
    std::vector<std::string> args = {"--runs", "3"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.emplace_back("soak");
    const program_result result = run_program(soak_run(scratch.path, args, row.faults));
    EXPECT_EQ(result.shell_status, 1) << result.out << result.err;
    EXPECT_TRUE(std::regex_match(
        result.out,
        std::regex("2 of 3 runs passed, 1 failed \\(of 3 asked for\\), in "
                   "soak\n  " +
                   std::regex_replace(row.kind, std::regex("[().]"), "\\$&") + ": 1 run \\(2\\)" +
                   (row.detail.empty()
                        ? ""
                        : ", run 2" + std::regex_replace(row.detail, std::regex("[().]"), "\\$&")) +
                   "\nFrames passed: " +
                   std::regex_replace(row.frames_passed, std::regex("[()]"), "\\$&") + "\n" +
                   summary_tail +
                   (row.run_3_after_killed ? "Runs after a killed run: 1 \\(3\\)\n" : "") +
                   summary_times)))
        << result.out;
    // Standard error is no terminal here: no progress line, no word at all.
    EXPECT_EQ(result.err, "");
    const std::string log = read_file(scratch.path + "/soak/soak.log");
    const std::string stamp = "started [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z, "
                              "[0-9]+\\.[0-9]{2} s: ";
    const std::string quoted_line =
        std::regex_replace(row.kind + row.detail, std::regex("[().]"), "\\$&");
    EXPECT_TRUE(std::regex_match(
        log,
        std::regex("run 1 " + stamp + "pass\nrun 2 " + stamp + "FAIL: " + quoted_line + "\nrun 3 " +
                   stamp + "pass" + (row.run_3_after_killed ? ", after a killed run" : "") + "\n")))
        << log;
    EXPECT_EQ(directory_listing(scratch.path + "/soak"),
              (std::vector<std::string>{"run-002", "soak.jsonl", "soak.log"}));
    const std::vector<std::string> kept = directory_listing(scratch.path + "/soak/run-002");
    EXPECT_NE(std::find(kept.begin(), kept.end(), "output.txt"), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), "trace.log"), kept.end());
}

const std::vector<intermittent_case> intermittent_cases = {
    {"open_failure",
     {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "-16"}},
     {},
     "status 254, sp_open_camera_v2 cam1 ret=-16",
     "",
     "cam0 2 of 2 (1 not asked), cam1 2 of 2 (1 not asked)",
     false},
    {"grab_failure",
     {{"SPCDEV_SIM_GRAB_RESULT_HOST0", "-5"}},
     {},
     "sp_vio_get_frame cam0 ret=-5",
     "",
     "cam0 2 of 3, cam1 3 of 3",
     false},
    {"hang",
     {{"SPCDEV_SIM_OPEN_FAULT_HOST1", "hang"}},
     // A clean run takes 0.5 s of settle, 0.8 s on the emulated board: 2 s
     // leaves it room under a loaded machine.
     {"--timeout", "2"},
     "hung in sp_open_camera_v2 cam1",
     " after 2 s",
     "cam0 2 of 2 (1 not asked), cam1 2 of 2 (1 not asked)",
     true},
    // cam1's module is the second that the capture makes.
    {"init_hang",
     {{"SPCDEV_SIM_INIT_FAULT_HOST1", "hang"}},
     {"--timeout", "2"},
     "hung in sp_init_vio_module cam1",
     " after 2 s",
     "cam0 2 of 2 (1 not asked), cam1 2 of 2 (1 not asked)",
     true},
    {"crash",
     {{"SPCDEV_SIM_GRAB_FAULT_HOST0", "crash"}},
     {},
     "SIGSEGV in sp_vio_get_frame cam0",
     "",
     "cam0 2 of 3, cam1 2 of 2 (1 not asked)",
     true},
    // cam0's grab returned before cam1's hung or crashed: its frame was
    // asked for and lost with the run, not "not asked".
    {"second_grab_hang",
     {{"SPCDEV_SIM_GRAB_FAULT_HOST1", "hang"}},
     {"--timeout", "2"},
     "hung in sp_vio_get_frame cam1",
     " after 2 s",
     "cam0 2 of 2 (1 grabbed but not saved in a killed run), cam1 2 of 3",
     true},
    {"second_grab_crash",
     {{"SPCDEV_SIM_GRAB_FAULT_HOST1", "crash"}},
     {},
     "SIGSEGV in sp_vio_get_frame cam1",
     "",
     "cam0 2 of 2 (1 grabbed but not saved in a killed run), cam1 2 of 3",
     true},
    {"frame_fault",
     {{"SPCDEV_SIM_GRAB_ROWS_HOST1", "540"}},
     {},
     "cam1 frame unfilled",
     " (rows 540-1079)",
     "cam0 3 of 3, cam1 2 of 3",
     false},
};

INSTANTIATE_TEST_SUITE_P(soak, intermittent, testing::ValuesIn(intermittent_cases),
                         [](const testing::TestParamInfo<intermittent_case> &info) {
                             return std::string(info.param.name);
                         });

// The same facts for a script: every run with each of its failures' facts
// as fields (a tear's row, a hang's time limit), each failing kind with all
// its runs, and each camera's frames. cam1 tears in run 2 and hangs in
// run 3, after cam0's grab returned.
TEST(soak, json_holds_every_run_and_each_kind_with_its_runs)
{
    if (*python_path == '\0') {
        GTEST_SKIP() << "no python3 on this machine to parse the JSON";
    }
    scratch_dir scratch;
    const program_result result = run_program(soak_run(
        scratch.path, {"--runs", "3", "--timeout", "2", "--json", "soak"},
        {{"SPCDEV_SIM_GRAB_TORN_ROW_HOST1", "540"}, {"SPCDEV_SIM_GRAB_FAULT_HOST1", "hang@3"}}));
    EXPECT_EQ(result.shell_status, 1) << result.err;
    write_file(scratch.path + "/soak.json", result.out);
    program_run parse;
    parse.program = python_path;
    parse.native = true;
    parse.working_dir = scratch.path;
    parse.args = {"-c",
                  "import json, sys\n"
                  "soak = json.load(open('soak.json'))\n"
                  "for run in soak['runs']:\n"
                  "    print(run['run'], run['pass'], run['status'],\n"
                  "          run['failures'], run['frames']['cam0'], run['frames']['cam1'],\n"
                  "          type(run['seconds']).__name__, len(run['started']))\n"
                  "print(soak['runs_asked'], soak['passed'], soak['failed'],\n"
                  "      soak['max_failures_reached'], sorted(soak['seconds']),\n"
                  "      soak['interrupted_by'], soak['interrupted_in'], soak['interrupted_run'],\n"
                  "      len(soak['started']), len(soak['ended']), soak['seconds_in_all'] >= 0)\n"
                  "print(soak['cameras'])\n"
                  "print(soak['failures'])\n"};
    const program_result parsed = run_program(parse);
    ASSERT_EQ(parsed.shell_status, 0) << parsed.err << result.out;
    EXPECT_EQ(parsed.out,
              "1 True 0 [] [] [] float 20\n"
              "2 False 0 [{'failure': 'cam1 frame torn', 'detail': 'at row 540', "
              "'camera': 'cam1', 'verdict': 'torn', 'torn': 540}] [] ['torn'] float 20\n"
              "3 False None [{'failure': 'hung in sp_vio_get_frame cam1', 'detail': 'after 2 s', "
              "'call': 'sp_vio_get_frame', 'camera': 'cam1', 'timeout_seconds': 2}] None None "
              "float 20\n"
              "3 1 2 False ['max', 'median'] None None None 20 20 True\n"
              "{'cam0': {'passed': 2, 'asked': 2, 'not_asked': 0, 'grabbed_not_saved': 1}, "
              "'cam1': {'passed': 1, 'asked': 3, 'not_asked': 0, 'grabbed_not_saved': 0}}\n"
              "[{'failure': 'cam1 frame torn', 'runs': [2]}, "
              "{'failure': 'hung in sp_vio_get_frame cam1', 'runs': [3]}]\n")
        << result.out;
}

// Two noisy frames of one capture, from the stand-in, as its run number
// (SPCDEV_SIM_RUN, unset for 0) seeds their noise.
std::pair<std::string, std::string> noisy_frames(const std::string &dir, int run = 0)
{
    program_run capture;
    capture.working_dir = dir;
    capture.env = {{"SPCDEV_SIM_GRAB_NOISE_HOST0", "8"}, {"SPCDEV_SIM_GRAB_NOISE_HOST1", "8"}};
    if (run != 0) {
        capture.env.emplace_back("SPCDEV_SIM_RUN", std::to_string(run));
    }
    const program_result ran = run_program(capture);
    EXPECT_EQ(ran.shell_status, 0) << ran.out << ran.err;
    return {read_file(dir + "/cam0_1920x1080_nv12.yuv"),
            read_file(dir + "/cam1_1920x1080_nv12.yuv")};
}

// cam1's bottom half, luma and chroma, holding cam0's rows.
std::string bottom_half_of(const std::string &cam0, const std::string &cam1)
{
    const std::size_t width = 1920;
    const std::size_t luma = width * 1080;
    std::string mixed = cam1;
    mixed.replace(luma / 2, luma / 2, cam0, luma / 2, luma / 2);
    mixed.replace(luma + luma / 4, luma / 4, cam0, luma + luma / 4, luma / 4);
    return mixed;
}

// A capture that says it saved both frames and leaves the files it is
// given: the soak's words for them, and the checker's for the same files.
struct saved_case {
    const char *name;
    bool cam1_left; // else the capture leaves no cam1 file
    // cam1's file from the capture's two frames.
    std::string (*cam1_file)(const std::string &cam0, const std::string &cam1);
    std::string kind;  // with its detail, as soak.log gives it
    std::string check; // the checker's line for cam1, up to its first ';'
};

void PrintTo(const saved_case &row, std::ostream *out)
{
    *out << row.name;
}

class saved_frames : public testing::TestWithParam<saved_case> {};

TEST_P(saved_frames, soak_says_what_the_checker_says)
{
    const saved_case &row = GetParam();
    scratch_dir scratch;
    const std::string frames = scratch.path + "/frames";
    fs::create_directory(frames);
    const auto [cam0, cam1] = noisy_frames(frames);
    write_file(frames + "/cam1_1920x1080_nv12.yuv", row.cam1_file(cam0, cam1));
    const std::string script = scratch.path + "/capture";
    write_file(script,
               "#!/bin/sh\ncp " + shell_quoted(frames) + "/cam0_1920x1080_nv12.yuv . || exit 1\n" +
                   (row.cam1_left
                        ? "cp " + shell_quoted(frames) + "/cam1_1920x1080_nv12.yuv . || exit 1\n"
                        : std::string()) +
                   "echo saved cam0_1920x1080_nv12.yuv\n"
                   "echo saved cam1_1920x1080_nv12.yuv\n");
    chmod(script.c_str(), 0755);
    program_run soak;
    soak.program = soak_path;
    soak.working_dir = scratch.path;
    soak.args = {"--program", script, "--runs", "1", "soak"};
    soak.env = soak_environment(scratch.path, {});
    const program_result result = run_program(soak);
    EXPECT_EQ(result.shell_status, 1) << result.out << result.err;
    const std::string log = read_file(scratch.path + "/soak/soak.log");
    EXPECT_NE(log.find(": FAIL: " + row.kind + "\n"), std::string::npos) << log;

    program_run check;
    check.program = checker_path;
    check.working_dir = frames;
    check.args = {"cam0_1920x1080_nv12.yuv", "cam1_1920x1080_nv12.yuv"};
    const program_result checked = run_program(check);
    EXPECT_NE(checked.out.find("\ncam1_1920x1080_nv12.yuv: " + row.check + ";"), std::string::npos)
        << checked.out;
}

const std::vector<saved_case> saved_cases = {
    {"bottom_half_of_cam0", true, bottom_half_of,
     "cam1 frame copied (rows 540-1079 of cam0_1920x1080_nv12.yuv)", "FAIL: copied"},
    {"cam1_missing", false, [](const std::string &, const std::string &cam1) { return cam1; },
     "cam1 frame missing", "pass"},
    {"cam1_a_720p_frame", true,
     [](const std::string &, const std::string &cam1) {
         return cam1.substr(0, 1280 * 720 * 3 / 2);
     },
     "cam1 frame wrong-size (1382400 bytes, a 1280x720 NV12 frame's)", "FAIL: wrong-size"},
};

INSTANTIATE_TEST_SUITE_P(soak, saved_frames, testing::ValuesIn(saved_cases),
                         [](const testing::TestParamInfo<saved_case> &info) {
                             return std::string(info.param.name);
                         });

// Each allocation of a soak of one run made to fail in turn: the soak
// either goes as it would have, or stops with status 2 and "not enough
// memory", or, where the judge had not the memory to judge a frame in
// full, fails the run as "camN frame not judged"; never a line in soak.log
// of a failure the run did not have.
TEST(soak, frame_the_judge_had_no_memory_for_fails_its_run)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator cannot be failed from a preloaded library";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator cannot be failed from a preloaded library";
#endif
#endif
#ifdef SOAK_WRITES_COVERAGE
    GTEST_SKIP() << "gcov's own writing of the counts at exit fails with the allocation";
#endif
    if (std::getenv("CAPTURE_TEST_WRAPPER") != nullptr) {
        GTEST_SKIP() << "the wrapper's allocator cannot be failed from a preloaded library";
    }
    if (*test_emulator != '\0') {
        GTEST_SKIP() << "a soak a request under the emulator is more than a test's time";
    }
    scratch_dir scratch;
    const std::string frames = scratch.path + "/frames";
    fs::create_directory(frames);
    noisy_frames(frames);
    const std::string script = scratch.path + "/capture";
    write_file(script, "#!/bin/sh\ncp " + shell_quoted(frames) +
                           "/cam*.yuv . || exit 1\n"
                           "echo saved cam0_1920x1080_nv12.yuv\n"
                           "echo saved cam1_1920x1080_nv12.yuv\n");
    chmod(script.c_str(), 0755);
    const auto soak_failing = [&](long failing, const std::string &directory, bool json = false) {
        program_run soak;
        soak.program = soak_path;
        soak.working_dir = scratch.path;
        soak.args = {"--program", script, "--runs", "1", directory};
        if (json) {
            soak.args.insert(soak.args.begin(), "--json");
        }
        soak.env = soak_environment(scratch.path, {});
        soak.preload = alloc_shim_path;
        soak.env.emplace_back(failing == 0 ? "ALLOC_COUNT" : "ALLOC_FAIL",
                              failing == 0 ? scratch.path + "/count" : std::to_string(failing));
        return run_program(soak);
    };
    const program_result clean = soak_failing(0, "clean");
    ASSERT_EQ(clean.shell_status, 0) << clean.out << clean.err;
    const long requests = std::stol(read_file(scratch.path + "/count"));
    ASSERT_GT(requests, 0);
    const std::regex passed("run 1 started [^\n]*: pass\n");
    const std::regex not_judged("run 1 started [^\n]*: FAIL: (cam[01]) frame not judged "
                                "\\(not enough memory\\)\n");
    long judged_without_memory = 0;
    for (long failing = 1; failing <= requests; ++failing) {
        const std::string directory = "soak-" + std::to_string(failing);
        const program_result result = soak_failing(failing, directory);
        const std::string log = read_file(scratch.path + "/" + directory + "/soak.log");
        std::smatch camera;
        if (result.shell_status == 0) {
            EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
                      "1 of 1 run passed, 0 failed (of 1 asked for), in " + directory)
                << failing;
            EXPECT_TRUE(std::regex_match(log, passed)) << failing << ": " << log;
        } else if (result.shell_status == 1) {
            ASSERT_TRUE(std::regex_match(log, camera, not_judged)) << failing << ": " << log;
            EXPECT_NE(result.out.find("\n  " + camera[1].str() +
                                      " frame not judged: 1 run (1), run 1 (not enough memory)\n"),
                      std::string::npos)
                << failing << ": " << result.out;
            // The same request failed again: the JSON names the verdicts not looked for.
            const program_result json = soak_failing(failing, directory + "-json", true);
            EXPECT_NE(json.out.find("\"failures\": [{\"failure\": \"" + camera[1].str() +
                                    " frame not judged\", \"detail\": \"(not enough memory)\", "
                                    "\"camera\": \"" +
                                    camera[1].str() + "\", \"not_judged\": [\""),
                      std::string::npos)
                << failing << ": " << json.out;
            ++judged_without_memory;
        } else {
            EXPECT_EQ(result.shell_status, 2) << failing << result.out << result.err;
            EXPECT_TRUE(result.err.find("not enough memory") != std::string::npos ||
                        result.err.find("Cannot allocate memory") != std::string::npos)
                << failing << ": " << result.err;
            EXPECT_TRUE(log.empty() || std::regex_match(log, passed) ||
                        std::regex_match(log, not_judged))
                << failing << ": " << log;
        }
    }
    // Some of the requests are the judge's own, for the frames after the first.
    EXPECT_GT(judged_without_memory, 0);
}

// A capture that hands back run 1's cam1 in run 2, whole or in part (a
// stale buffer): run 2 fails beside the run it repeats, runs 1 and 3 pass.
struct stale_case {
    const char *name;
    // cam1's file of run 2, from run 1's cam1 and run 2's own
    std::string (*run_2_cam1)(const std::string &run_1, const std::string &run_2);
    std::string kind;  // as soak.log gives it
    std::string check; // in run 2's check.txt
};

void PrintTo(const stale_case &row, std::ostream *out)
{
    *out << row.name;
}

class stale_buffer : public testing::TestWithParam<stale_case> {};

TEST_P(stale_buffer, fails_the_run_beside_the_one_it_repeats)
{
    const stale_case &row = GetParam();
    scratch_dir scratch;
    std::array<std::pair<std::string, std::string>, 3> runs;
    for (int run = 1; run <= 3; ++run) {
        const std::string frames = scratch.path + "/frames-" + std::to_string(run);
        fs::create_directory(frames);
        runs.at(run - 1) = noisy_frames(frames, run);
    }
    write_file(scratch.path + "/frames-2/cam1_1920x1080_nv12.yuv",
               row.run_2_cam1(runs[0].second, runs[1].second));
    const std::string script = scratch.path + "/capture";
    write_file(script, "#!/bin/sh\ncp " + shell_quoted(scratch.path) +
                           "/frames-\"$SPCDEV_SIM_RUN\"/cam*.yuv . || exit 1\n"
                           "echo saved cam0_1920x1080_nv12.yuv\n"
                           "echo saved cam1_1920x1080_nv12.yuv\n");
    chmod(script.c_str(), 0755);
    program_run soak;
    soak.program = soak_path;
    soak.working_dir = scratch.path;
    soak.args = {"--program", script, "--runs", "3", "soak"};
    soak.env = soak_environment(scratch.path, {});
    const program_result result = run_program(soak);
    EXPECT_EQ(result.shell_status, 1) << result.out << result.err;
    const std::string log = read_file(scratch.path + "/soak/soak.log");
    EXPECT_TRUE(
        std::regex_match(log, std::regex("run 1 [^\n]*: pass\nrun 2 [^\n]*: FAIL: " +
                                         std::regex_replace(row.kind, std::regex("[().]"), "\\$&") +
                                         "\nrun 3 [^\n]*: pass\n")))
        << log;
    EXPECT_EQ(directory_listing(scratch.path + "/soak"),
              (std::vector<std::string>{"run-002", "soak.jsonl", "soak.log"}));
    const std::string check = read_file(scratch.path + "/soak/run-002/check.txt");
    EXPECT_NE(check.find(row.check), std::string::npos) << check;
}

const std::vector<stale_case> stale_cases = {
    {"whole_frame", [](const std::string &run_1, const std::string &) { return run_1; },
     "cam1 frame identical", "identical: the same bytes as run 1's cam1"},
    {"bottom_half",
     [](const std::string &run_1, const std::string &run_2) {
         return bottom_half_of(run_1, run_2);
     },
     "cam1 frame copied (rows 540-1079 of run 1's cam1)",
     "rows 540-1079 the same bytes as rows of run 1's cam1"},
};

INSTANTIATE_TEST_SUITE_P(soak, stale_buffer, testing::ValuesIn(stale_cases),
                         [](const testing::TestParamInfo<stale_case> &info) {
                             return std::string(info.param.name);
                         });

// Frames that differ from run to run, as the stand-in's noise does, or a
// drawn picture that is the same every run: no run is judged beside the
// one before as a stale buffer.
struct fresh_case {
    const char *name;
    environment noise;
};

void PrintTo(const fresh_case &row, std::ostream *out)
{
    *out << row.name;
}

class fresh_frames : public testing::TestWithParam<fresh_case> {};

TEST_P(fresh_frames, pass_every_run)
{
    const fresh_case &row = GetParam();
    scratch_dir scratch;
    const program_result result =
        run_program(soak_run(scratch.path, {"--runs", "3", "soak"}, row.noise));
    EXPECT_EQ(result.shell_status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              "3 of 3 runs passed, 0 failed (of 3 asked for), in soak");
    EXPECT_EQ(directory_listing(scratch.path + "/soak"),
              (std::vector<std::string>{"soak.jsonl", "soak.log"}));
}

const std::vector<fresh_case> fresh_cases = {
    {"stand_in_noise",
     {{"SPCDEV_SIM_GRAB_NOISE_HOST0", "8"}, {"SPCDEV_SIM_GRAB_NOISE_HOST1", "8"}}},
    {"camera_noise", {}},
    {"drawn_picture", {{"SPCDEV_SIM_GRAB_NOISE_HOST0", "0"}, {"SPCDEV_SIM_GRAB_NOISE_HOST1", "0"}}},
};

INSTANTIATE_TEST_SUITE_P(soak, fresh_frames, testing::ValuesIn(fresh_cases),
                         [](const testing::TestParamInfo<fresh_case> &info) {
                             return std::string(info.param.name);
                         });

// A stop signal in the middle ends the run under way, which is not counted,
// and the soak with the summary so far and 128 + the signal.
struct stop_case {
    const char *name;
    int signal;
    int status;
    const char *signal_name;
};

void PrintTo(const stop_case &row, std::ostream *out)
{
    *out << row.name;
}

class stopped : public testing::TestWithParam<stop_case> {};

TEST_P(stopped, soak_ends_with_the_summary_so_far)
{
    const stop_case &row = GetParam();
    scratch_dir scratch;
    program_run soak = soak_run(scratch.path, {"--runs", "50", "soak"}, {});
    soak.kill_when_path = scratch.path + "/soak/soak.log";
    soak.kill_when_text = "run 1 started";
    soak.kill_signal = row.signal;
    const program_result result = run_program(soak);
    EXPECT_EQ(result.shell_status, row.status) << result.out << result.err;
    EXPECT_FALSE(result.kill_deadline_passed);
    EXPECT_TRUE(std::regex_search(
        result.out, std::regex(std::string("^Interrupted by ") + row.signal_name +
                               // The run it stopped, and the call it stopped in, where it
                               // came in one.
                               "( in run [0-9]+(, in [a-z_0-9]+ cam[01])?, which is not "
                               "counted)?\\.\n([0-9]+) of \\3 "
                               "runs? passed, 0 failed \\(of 50 asked for\\), in soak\n")))
        << result.out;
    const std::string log = read_file(scratch.path + "/soak/soak.log");
    EXPECT_NE(log.find("run 1 started"), std::string::npos) << log;
    EXPECT_EQ(log.find("run 50 started"), std::string::npos) << log;
}

// A frame that only warns passes its run, and the warning is counted by
// kind and camera, in the summary and the JSON, and named in its run's line.
TEST(soak, counts_the_warnings_of_passing_frames)
{
    scratch_dir scratch;
    const environment planar = {{"SPCDEV_SIM_GRAB_I420_HOST1", "1"}};
    const program_result result =
        run_program(soak_run(scratch.path, {"--runs", "3", "soak"}, planar));
    EXPECT_EQ(result.shell_status, 0) << result.out << result.err;
    EXPECT_TRUE(
        std::regex_search(result.out, std::regex("^3 of 3 runs passed, 0 failed .*\n"
                                                 "Frames passed: cam0 3 of 3, cam1 3 of 3\n" +
                                                 summary_tail + "Warnings: cam1 planar 1 run\n")))
        << result.out;
    // The run that warned names its warning in soak.log.
    const std::string log = read_file(scratch.path + "/soak/soak.log");
    EXPECT_TRUE(std::regex_match(log, std::regex("run 1 [^\n]*: pass\n"
                                                 "run 2 [^\n]*: pass; warnings: cam1 planar\n"
                                                 "run 3 [^\n]*: pass\n")))
        << log;
    fs::remove(scratch.path + "/counter");
    const program_result json =
        run_program(soak_run(scratch.path, {"--runs", "3", "--json", "again"}, planar));
    EXPECT_NE(json.out.find("\n \"warnings\": {\"cam0\": {}, \"cam1\": {\"planar\": 1}},\n"),
              std::string::npos)
        << json.out;
}

// A capture that cannot start tells why in the summary: the loader's line
// for a program that finds no libspcdev.so, the first line of another's.
// A libspcdev.so in the loader's own directories, as a board's is
// installed, or "" for none.
std::string system_libspcdev()
{
    for (const char *directory :
         {"/lib", "/usr/lib", "/usr/local/lib", "/lib/aarch64-linux-gnu",
          "/usr/lib/aarch64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu"}) {
        std::string library = std::string(directory) + "/libspcdev.so";
        if (fs::exists(library)) {
            return library;
        }
    }
    return "";
}

TEST(soak, failed_status_gives_the_captures_reason)
{
    scratch_dir scratch;
    // Away from the build tree its run path finds no stand-in.
    const std::string moved = scratch.path + "/dual_mipi_min";
    fs::copy_file(program_path, moved);
    std::string command = "exec";
    std::istringstream emulator(test_emulator);
    for (std::string part; std::getline(emulator, part, ';');) {
        command += ' ' + shell_quoted(part);
    }
    const std::string no_library = scratch.path + "/no_library";
    write_file(no_library,
               "#!/bin/sh\nunset LD_LIBRARY_PATH\n" + command + ' ' + shell_quoted(moved) + "\n");
    const std::string own_words = scratch.path + "/own_words";
    write_file(own_words, "#!/bin/sh\necho 'sp_open_camera_v2 cam0(host0) ret=0'\n"
                          "echo 'the board said no' >&2\nexit 3\n");
    chmod(no_library.c_str(), 0755);
    chmod(own_words.c_str(), 0755);
    std::vector<std::pair<std::string, std::string>> cases = {
        {own_words, "  status 3: the board said no: 1 run (1)\n"},
    };
    // On a board whose library is installed, the loader finds it there.
    if (system_libspcdev().empty()) {
        cases.emplace_back(no_library,
                           "  status 127: libspcdev.so: cannot open shared object file: "
                           "No such file or directory: 1 run (1)\n");
    } else {
        std::cout << "not run without a library: the loader finds " << system_libspcdev() << "\n";
    }
    for (const auto &[script, line] : cases) {
        // Its own --program, so not soak_run's, which runs the emulated capture.
        program_run soak = soak_run(scratch.path, {}, {});
        soak.args = {"--program", script, "--runs", "1",
                     fs::path(script).filename().string() + "_soak"};
        const program_result result = run_program(soak);
        EXPECT_EQ(result.shell_status, 1) << result.out << result.err;
        EXPECT_NE(result.out.find("\n" + line), std::string::npos) << result.out;
    }
}

// A stop signal in a hung run names the call it hung in, as a time limit
// does: in the summary, in soak.log and in the JSON. cam0's grab, the
// first, hangs, so that the signal cannot find the run in another call.
TEST(soak, stop_signal_in_a_hung_run_names_the_call)
{
    scratch_dir scratch;
    program_run soak = soak_run(scratch.path, {"--runs", "3", "--timeout", "30", "--json", "soak"},
                                {{"SPCDEV_SIM_GRAB_FAULT_HOST0", "hang"}});
    soak.kill_when_path = scratch.path + "/soak/run-002/trace.log";
    soak.kill_when_text = "start sp_vio_get_frame";
    soak.kill_signal = SIGINT;
    const program_result result = run_program(soak);
    EXPECT_EQ(result.shell_status, 130) << result.out << result.err;
    EXPECT_FALSE(result.kill_deadline_passed);
    const std::string log = read_file(scratch.path + "/soak/soak.log");
    EXPECT_TRUE(std::regex_search(
        log, std::regex("\nrun 2 started [^:]+:[^:]+:[^:]+: interrupted by SIGINT in "
                        "sp_vio_get_frame cam0, not counted\n$")))
        << log;
    EXPECT_NE(result.out.find("\"interrupted_by\": \"SIGINT\", "
                              "\"interrupted_in\": \"sp_vio_get_frame cam0\""),
              std::string::npos)
        << result.out;

    program_run text = soak_run(scratch.path, {"--runs", "3", "--timeout", "30", "again"},
                                {{"SPCDEV_SIM_GRAB_FAULT_HOST0", "hang"}});
    fs::remove(scratch.path + "/counter");
    text.kill_when_path = scratch.path + "/again/run-002/trace.log";
    text.kill_when_text = "start sp_vio_get_frame";
    text.kill_signal = SIGINT;
    const program_result summary = run_program(text);
    EXPECT_EQ(summary.out.rfind("Interrupted by SIGINT in run 2, in sp_vio_get_frame cam0, which "
                                "is not counted.\n1 of 1 ",
                                0),
              0U)
        << summary.out;
}

const std::vector<stop_case> stop_cases = {
    {"interrupt", SIGINT, 130, "SIGINT"},
    {"terminate", SIGTERM, 143, "SIGTERM"},
    {"hangup", SIGHUP, 129, "SIGHUP"},
};

INSTANTIATE_TEST_SUITE_P(soak, stopped, testing::ValuesIn(stop_cases),
                         [](const testing::TestParamInfo<stop_case> &info) {
                             return std::string(info.param.name);
                         });

// Nothing is run where the soak has no directory to run in.
TEST(soak, directory_that_cannot_be_made_is_status_2)
{
    scratch_dir scratch;
    write_file(scratch.path + "/a_file", "");
    const program_result result =
        run_program(soak_run(scratch.path, {"--runs", "1", "a_file/soak"}, {}));
    EXPECT_EQ(result.shell_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "dual_mipi_min_soak: cannot make the directory a_file/soak: Not a directory\n");
}

// Edges of the soak's own rules, each a run of a few captures: what the
// summary, soak.log, the JSON or a kept run's files must then hold.
struct edge_case {
    const char *name;
    std::vector<std::string> args; // before the directory, "soak"
    environment faults;
    int status;
    // Checks what the soak left in dir/soak and printed.
    void (*check)(const std::string &soak_dir, const program_result &result);
};

void PrintTo(const edge_case &row, std::ostream *out)
{
    *out << row.name;
}

class soak_edge : public testing::TestWithParam<edge_case> {};

TEST_P(soak_edge, holds)
{
    const edge_case &row = GetParam();
    scratch_dir scratch;
    // An empty directory is the soak's to run in.
    fs::create_directory(scratch.path + "/soak");
    std::vector<std::string> args = row.args;
    args.emplace_back("soak");
    const program_result result = run_program(soak_run(scratch.path, args, row.faults));
    EXPECT_EQ(result.shell_status, row.status) << result.out << result.err;
    row.check(scratch.path + "/soak", result);
}

// The first group of each match of pattern in text.
std::vector<std::string> matches_of(const std::string &text, const std::string &pattern)
{
    const std::regex expression(pattern);
    std::vector<std::string> found;
    for (auto at = std::sregex_iterator(text.begin(), text.end(), expression);
         at != std::sregex_iterator(); ++at) {
        found.push_back((*at)[1].str());
    }
    return found;
}

const std::vector<edge_case> edge_cases = {
    {"max_failures_stops_at_the_limit",
     {"--runs", "5", "--max-failures", "1"},
     {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "-16"}},
     1,
     [](const std::string &dir, const program_result &result) {
         EXPECT_EQ(result.out.rfind("Stopped after 1 failing runs (--max-failures).\n"
                                    "1 of 2 runs passed, 1 failed (of 5 asked for)",
                                    0),
                   0U)
             << result.out;
         EXPECT_EQ(read_file(dir + "/soak.log").find("run 3 "), std::string::npos);
     }},
    // The runs asked for, not those made.
    {"max_failures_json_gives_the_runs_asked_for",
     {"--runs", "5", "--max-failures", "1", "--json"},
     {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "-16"}},
     1,
     [](const std::string &, const program_result &result) {
         EXPECT_NE(result.out.find("\n \"runs_asked\": 5, \"passed\": 1, \"failed\": 1, "
                                   "\"max_failures_reached\": true,\n"),
                   std::string::npos)
             << result.out;
     }},
    {"max_failures_reached_in_the_last_run_stops_nothing",
     {"--runs", "2", "--max-failures", "1"},
     {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "-16"}},
     1,
     [](const std::string &, const program_result &result) {
         EXPECT_EQ(result.out.rfind("1 of 2 runs passed, 1 failed (of 2 asked for)", 0), 0U)
             << result.out;
     }},
    // Each run works in a directory of its own: a relative counter is the
    // soak's, where it started, not each run's.
    {"relative_run_counter_counts_from_where_the_soak_started",
     {"--runs", "4"},
     {{"SPCDEV_SIM_RUN_COUNTER", "counter"},
      {"SPCDEV_SIM_ONLY_EVERY", "3"},
      {"SPCDEV_SIM_OPEN_RESULT_HOST1", "-16"}},
     1,
     [](const std::string &dir, const program_result &result) {
         EXPECT_NE(result.out.find("3 of 4 runs passed, 1 failed (of 4 asked for), in soak\n"
                                   "  status 254, sp_open_camera_v2 cam1 ret=-16: 1 run (3)\n"),
                   std::string::npos)
             << result.out;
         EXPECT_EQ(read_file(dir + "/../counter").rfind('4', 0), 0U);
     }},
    // Each fault at a rate of its own, whatever SPCDEV_SIM_ONLY_EVERY says.
    {"faults_at_rates_of_their_own",
     {"--runs", "6"},
     {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "-16@3"}, {"SPCDEV_SIM_GRAB_RESULT_HOST0", "-5@4"}},
     1,
     [](const std::string &, const program_result &result) {
         EXPECT_NE(result.out.find("3 of 6 runs passed, 3 failed (of 6 asked for), in soak\n"
                                   "  status 254, sp_open_camera_v2 cam1 ret=-16: 2 runs (3, 6)\n"
                                   "  sp_vio_get_frame cam0 ret=-5: 1 run (4)\n"),
                   std::string::npos)
             << result.out;
     }},
    // A picture fault at a rate of its own, a frame of another layout.
    {"picture_fault_at_a_rate_of_its_own",
     {"--runs", "4"},
     {{"SPCDEV_SIM_GRAB_P010_HOST1", "1@2"}},
     1,
     [](const std::string &, const program_result &result) {
         EXPECT_EQ(result.out.rfind("2 of 4 runs passed, 2 failed (of 4 asked for), in soak\n"
                                    "  cam1 frame not-nv12: 2 runs (2, 4)",
                                    0),
                   0U)
             << result.out;
     }},
    {"torn_frame_gives_its_row_in_the_summary",
     {"--runs", "2"},
     {{"SPCDEV_SIM_GRAB_TORN_ROW_HOST1", "540"}},
     1,
     [](const std::string &dir, const program_result &result) {
         EXPECT_NE(result.out.find("\n  cam1 frame torn: 1 run (2), run 2 at row 540\n"),
                   std::string::npos)
             << result.out;
         EXPECT_NE(read_file(dir + "/soak.log").find(": FAIL: cam1 frame torn at row 540\n"),
                   std::string::npos);
     }},
    {"positive_grab_result_is_a_failed_grab",
     {"--runs", "2"},
     {{"SPCDEV_SIM_GRAB_RESULT_HOST0", "1"}},
     1,
     [](const std::string &, const program_result &result) {
         EXPECT_NE(result.out.find("\n  sp_vio_get_frame cam0 ret=1: 1 run (2)\n"),
                   std::string::npos)
             << result.out;
     }},
    {"failed_grab_keeps_the_other_cameras_line",
     {"--runs", "2"},
     {{"SPCDEV_SIM_GRAB_RESULT_HOST1", "-5"}},
     1,
     [](const std::string &dir, const program_result &result) {
         const std::string check = read_file(dir + "/run-002/check.txt");
         EXPECT_EQ(check.rfind("cam0_1920x1080_nv12.yuv: pass;", 0), 0U) << check << result.out;
         EXPECT_EQ(check.find("cam1_1920x1080_nv12.yuv"), std::string::npos) << check;
     }},
    // Run 2 hangs for its second of time limit, so that the two differ.
    {"median_of_two_runs_is_their_mean",
     {"--runs", "2", "--timeout", "1", "--json"},
     {{"SPCDEV_SIM_GRAB_FAULT_HOST0", "hang"}},
     1,
     [](const std::string &, const program_result &result) {
         std::vector<double> runs;
         for (const std::string &seconds :
              matches_of(result.out, "\"seconds\": ([0-9.]+), \"frames\"")) {
             runs.push_back(std::stod(seconds));
         }
         ASSERT_EQ(runs.size(), 2U) << result.out;
         const std::vector<std::string> median =
             matches_of(result.out, "\"median\": ([0-9.]+), \"max\"");
         ASSERT_EQ(median.size(), 1U) << result.out;
         // Each figure is rounded to 0.01 s.
         EXPECT_NEAR(std::stod(median[0]), (runs[0] + runs[1]) / 2, 0.011) << result.out;
     }},
    {"only_the_run_after_a_crash_is_after_a_killed_run",
     {"--runs", "3", "--json"},
     {{"SPCDEV_SIM_GRAB_FAULT_HOST0", "crash"}},
     1,
     [](const std::string &, const program_result &result) {
         EXPECT_EQ(matches_of(result.out, "\"after_killed_run\": (true|false)"),
                   (std::vector<std::string>{"false", "false", "true"}))
             << result.out;
     }},
};

INSTANTIATE_TEST_SUITE_P(soak, soak_edge, testing::ValuesIn(edge_cases),
                         [](const testing::TestParamInfo<edge_case> &info) {
                             return std::string(info.param.name);
                         });

// A run the soak ends, by its time limit or a stop signal, ends with its
// whole process group: SIGTERM reaches every process of it (one that traps
// it says so), SIGKILL every one that outlived it, when the grace ends or
// when the capture itself has gone. The capture's children: one that
// traps SIGTERM, one that ignores it and hangs.
// Ended: no such process, or one killed that its new parent has not yet
// reaped (a zombie, "Z" in its stat).
bool process_is_gone(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH) {
        return true;
    }
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(") ");
    return name_end != std::string::npos && stat.compare(name_end + 2, 1, "Z") == 0;
}

struct group_case {
    const char *name;
    int stop_signal;           // sent to the soak once the run is under way; 0: the time limit
    bool capture_ignores_term; // else the capture ends at SIGTERM, before its children
    int status;
};

void PrintTo(const group_case &row, std::ostream *out)
{
    *out << row.name;
}

class process_group : public testing::TestWithParam<group_case> {};

TEST_P(process_group, run_ended_by_the_soak_leaves_no_process_behind)
{
    const group_case &row = GetParam();
    scratch_dir scratch;
    const std::string script = scratch.path + "/with_children";
    write_file(script, std::string("#!/bin/sh\n"
                                   "(trap 'echo TERM >term_reached; exit 0' TERM; sleep 300 & "
                                   "wait) &\n"
                                   "(trap '' TERM; exec sleep 300) &\n"
                                   "echo $! >ignoring.pid\n") +
                           (row.capture_ignores_term ? "trap '' TERM\n" : "") +
                           "echo ready >ready\nwait\n");
    chmod(script.c_str(), 0755);
    program_run soak = soak_run(scratch.path, {}, {});
    soak.args = {"--program", script, "--runs", "1", "--timeout", row.stop_signal == 0 ? "1" : "30",
                 "soak"};
    if (row.stop_signal != 0) {
        soak.kill_when_path = scratch.path + "/soak/run-001/ready";
        soak.kill_when_text = "ready";
        soak.kill_signal = row.stop_signal;
    }
    const program_result result = run_program(soak);
    EXPECT_EQ(result.shell_status, row.status) << result.out << result.err;
    const std::string run = scratch.path + "/soak/run-001";
    if (row.capture_ignores_term) {
        // The capture outlives SIGTERM for the whole grace: time enough for the trap.
        EXPECT_EQ(read_file(run + "/term_reached"), "TERM\n")
            << "SIGTERM reached the capture alone";
    }
    const pid_t ignoring =
        static_cast<pid_t>(std::strtol(read_file(run + "/ignoring.pid").c_str(), nullptr, 10));
    ASSERT_GT(ignoring, 0);
    bool gone = false;
    for (int wait = 0; wait < 50 && !gone; ++wait) {
        gone = process_is_gone(ignoring);
        if (!gone) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(gone) << "the capture's child " << ignoring << " outlived the soak";
    if (!gone) {
        kill(ignoring, SIGKILL);
    }
}

const std::vector<group_case> group_cases = {
    {"time_limit", 0, false, 1},
    {"time_limit_with_a_capture_that_ignores_sigterm", 0, true, 1},
    {"interrupt_with_a_capture_that_ignores_sigterm", SIGINT, true, 130},
    {"terminate", SIGTERM, false, 143},
};

INSTANTIATE_TEST_SUITE_P(soak, process_group, testing::ValuesIn(group_cases),
                         [](const testing::TestParamInfo<group_case> &info) {
                             return std::string(info.param.name);
                         });

// A stop signal that the soak was started to ignore, as a shell leaves
// SIGINT for `&` and nohup SIGHUP, stays ignored: the soak completes.
TEST(soak, ignored_stop_signal_stays_ignored)
{
    scratch_dir scratch;
    program_run soak = soak_run(scratch.path, {"--runs", "3", "soak"}, {});
    soak.wrapper = {"/bin/sh", "-c", "trap '' INT; exec \"$@\"", "sh"};
    soak.kill_when_path = scratch.path + "/soak/soak.log";
    soak.kill_when_text = "run 1 started";
    soak.kill_signal = SIGINT;
    const program_result result = run_program(soak);
    EXPECT_EQ(result.shell_status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.rfind("3 of 3 runs passed", 0), 0U) << result.out;
}

// The soak traces each run itself: a user's own SPCDEV_TRACE_FILE neither
// takes the runs' traces away from it nor gets them.
TEST(soak, users_trace_file_is_left_alone)
{
    scratch_dir scratch;
    const std::string users_trace = scratch.path + "/my_trace.log";
    write_file(users_trace, "mine\n");
    const program_result result = run_program(
        soak_run(scratch.path, {"--runs", "2", "--timeout", "2", "soak"},
                 {{"SPCDEV_TRACE_FILE", users_trace}, {"SPCDEV_SIM_OPEN_FAULT_HOST1", "hang"}}));
    EXPECT_EQ(result.shell_status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("\n  hung in sp_open_camera_v2 cam1: 1 run (2), run 2 after 2 s\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(read_file(users_trace), "mine\n");
}

// A night of failing runs cannot fill the disk: after --keep-frames failing
// runs, each keeps its lines, trace and the checker's lines alone.
TEST(soak, keeps_the_frames_of_the_first_failing_runs_alone)
{
    scratch_dir scratch;
    const program_result result =
        run_program(soak_run(scratch.path, {"--runs", "3", "--keep-frames", "1", "soak"},
                             // The drawn picture, whose chroma no noise fills in.
                             {{"SPCDEV_SIM_ONLY_EVERY", "1"},
                              {"SPCDEV_SIM_GRAB_LUMA_ONLY_HOST0", "1"},
                              {"SPCDEV_SIM_GRAB_NOISE_HOST0", "0"}}));
    EXPECT_EQ(result.shell_status, 1) << result.err;
    EXPECT_NE(result.out.find("  cam0 frame green: 3 runs (1, 2, 3)\n"), std::string::npos)
        << result.out;
    std::vector<std::string> first = {"cam0_1920x1080_nv12.yuv", "cam1_1920x1080_nv12.yuv",
                                      "check.txt", "output.txt", "trace.log"};
    if (checker_has_png) {
        first = {"cam0_1920x1080_nv12.png",
                 "cam0_1920x1080_nv12.yuv",
                 "cam1_1920x1080_nv12.png",
                 "cam1_1920x1080_nv12.yuv",
                 "check.txt",
                 "output.txt",
                 "trace.log"};
    }
    EXPECT_EQ(directory_listing(scratch.path + "/soak/run-001"), first);
    const std::vector<std::string> later = {"check.txt", "output.txt", "trace.log"};
    EXPECT_EQ(directory_listing(scratch.path + "/soak/run-002"), later);
    EXPECT_EQ(directory_listing(scratch.path + "/soak/run-003"), later);
    EXPECT_EQ(read_file(scratch.path + "/soak/run-003/check.txt")
                  .rfind("cam0_1920x1080_nv12.yuv: FAIL: green", 0),
              0U);
}

// --keep-frames counts the failing runs that left frames: a crash before
// saving keeps none and leaves the count to the next failing run.
TEST(soak, keep_frames_counts_the_runs_that_left_frames)
{
    scratch_dir scratch;
    const program_result result =
        run_program(soak_run(scratch.path, {"--runs", "3", "--keep-frames", "1", "soak"},
                             {{"SPCDEV_SIM_GRAB_FAULT_HOST0", "crash@2"},
                              {"SPCDEV_SIM_GRAB_LUMA_ONLY_HOST0", "1@3"},
                              {"SPCDEV_SIM_GRAB_NOISE_HOST0", "0"}}));
    EXPECT_EQ(result.shell_status, 1) << result.err;
    EXPECT_NE(result.out.find("\n  SIGSEGV in sp_vio_get_frame cam0: 1 run (2)\n"
                              "  cam0 frame green: 1 run (3)\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(directory_listing(scratch.path + "/soak/run-002"),
              (std::vector<std::string>{"output.txt", "trace.log"}));
    const std::vector<std::string> kept = directory_listing(scratch.path + "/soak/run-003");
    EXPECT_NE(std::find(kept.begin(), kept.end(), "cam0_1920x1080_nv12.yuv"), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), "cam1_1920x1080_nv12.yuv"), kept.end());
}

// With --keep-all a passing run's directory stays, the frames in it.
TEST(soak, keep_all_keeps_the_passing_runs)
{
    scratch_dir scratch;
    const program_result result =
        run_program(soak_run(scratch.path, {"--runs", "1", "--keep-all", "soak"}, {}));
    EXPECT_EQ(result.shell_status, 0) << result.err;
    EXPECT_EQ(directory_listing(scratch.path + "/soak/run-001"),
              (std::vector<std::string>{"cam0_1920x1080_nv12.yuv", "cam1_1920x1080_nv12.yuv",
                                        "output.txt", "trace.log"}));
}

// A usage error says what was wrong and runs nothing.
TEST(soak, usage_errors_are_status_2)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--runs", "0"}, "--runs takes a number of runs, 1 or more, not '0'"},
        {{"--timeout", "1.5"}, "--timeout takes whole seconds, 1 or more, not '1.5'"},
        {{"--pause", "-1"}, "--pause takes seconds, 0 or more, not '-1'"},
        {{"--keep-frames", "some"}, "--keep-frames takes a number of runs, 0 or more, not 'some'"},
        {{"--tracer", "/nonexistent/libspcdev_trace.so"}, ""},
        {{"--frames"}, "unknown option or missing argument: '--frames'"},
    };
    for (const auto &[args, message] : cases) {
        scratch_dir scratch;
        program_run soak = soak_run(scratch.path, args, {});
        const program_result result = run_program(soak);
        EXPECT_EQ(result.shell_status, 2) << args[0];
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        EXPECT_TRUE(directory_listing(scratch.path).size() <= 1) << args[0];
    }
}

// Without /proc, as in a chroot or a minimal container, the soak finds the
// capture and the tracer beside itself from its argv[0]: a path, or a name
// on the PATH. proot hides /proc under /dev/null.
TEST(soak, finds_what_it_runs_without_proc)
{
    if (*test_emulator != '\0') {
        GTEST_SKIP() << "the emulator needs /proc";
    }
    program_run proot;
    proot.program = "proot";
    proot.native = true;
    proot.working_dir = fs::temp_directory_path().string();
    proot.args = {"--version"};
    if (run_program(proot).shell_status != 0) {
        GTEST_SKIP() << "no proot on this machine to hide /proc";
    }
    // valgrind and the sanitizers read /proc as they start.
    program_run version = soak_run(fs::temp_directory_path().string(), {"--version"}, {});
    version.wrapper = {"proot", "-b", "/dev/null:/proc"};
    if (run_program(version).shell_status != 0) {
        GTEST_SKIP() << "this build's soak, or its wrapper, cannot start without /proc";
    }
    const fs::path soak = fs::path(soak_path);
    const char *inherited_path = std::getenv("PATH");
    for (const bool on_path : {false, true}) {
        scratch_dir scratch;
        program_run run = soak_run(scratch.path, {"--runs", "1", "--keep-all", "soak"}, {});
        run.wrapper = {"proot", "-b", "/dev/null:/proc"};
        if (on_path) {
            run.program = soak.filename().string();
            run.env.emplace_back("PATH", soak.parent_path().string() + ":" +
                                             (inherited_path != nullptr ? inherited_path : ""));
        }
        const program_result result = run_program(run);
        EXPECT_EQ(result.shell_status, 0) << on_path << ": " << result.out << result.err;
        EXPECT_EQ(result.err, "") << on_path;
        bool traced = false;
        ASSERT_TRUE(fs::is_directory(scratch.path + "/soak")) << on_path;
        for (const fs::directory_entry &entry :
             fs::recursive_directory_iterator(scratch.path + "/soak")) {
            traced = traced || entry.path().filename() == "trace.log";
        }
        EXPECT_TRUE(traced) << on_path << ": no run has a trace";
    }
}

// A summary that does not reach its reader is no pass.
TEST(soak, summary_that_cannot_be_written_is_status_2)
{
    scratch_dir scratch;
    program_run soak = soak_run(scratch.path, {"--runs", "1", "soak"}, {});
    soak.out = output_to::full_device;
    const program_result result = run_program(soak);
    EXPECT_EQ(result.shell_status, 2);
    EXPECT_EQ(result.err, "dual_mipi_min_soak: write error: No space left on device\n");
    EXPECT_NE(read_file(scratch.path + "/soak/soak.log").find("run 1 started"), std::string::npos);
}

TEST(soak, help_tells_the_usage)
{
    scratch_dir scratch;
    const program_result result = run_program(soak_run(scratch.path, {"--help"}, {}));
    EXPECT_EQ(result.shell_status, 0);
    EXPECT_EQ(result.out.rfind("Usage: dual_mipi_min_soak [--runs N] [--timeout SECONDS]", 0), 0U)
        << result.out;
    EXPECT_EQ(result.err, "");
    const program_result short_help = run_program(soak_run(scratch.path, {"-h"}, {}));
    EXPECT_EQ(short_help.shell_status, 0);
    EXPECT_EQ(short_help.out, result.out);
    const program_result version = run_program(soak_run(scratch.path, {"--version"}, {}));
    EXPECT_EQ(version.shell_status, 0);
    EXPECT_EQ(version.err, "");
    // The commit, or unknown for a build outside a clone (the emulated board's).
    EXPECT_TRUE(std::regex_match(
        version.out, std::regex("dual_mipi_min_soak 1\\.0 \\(commit ([0-9a-f]{12}|unknown)\\)\n")))
        << version.out;
    // Nothing run: no directory of a soak made.
    for (const std::string &name : directory_listing(scratch.path)) {
        EXPECT_NE(name.rfind("soak-", 0), 0U) << name;
    }
}

// On a terminal, one line of progress redrawn in place: the screen shows
// the last state alone, the summary going to its file.
TEST(soak, progress_line_is_redrawn_in_place_on_a_terminal)
{
    if (*tmux_path == '\0') {
        GTEST_SKIP() << "no tmux on this machine for a terminal";
    }
    scratch_dir scratch;
    std::string command;
    for (const auto &[name, value] :
         soak_environment(scratch.path, {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "-16"}})) {
        command += name + '=' + shell_quoted(value) + ' ';
    }
    if (const char *wrapper = std::getenv("CAPTURE_TEST_WRAPPER"); wrapper != nullptr) {
        command += wrapper;
        command += ' ';
    }
    std::istringstream emulator(test_emulator);
    for (std::string part; std::getline(emulator, part, ';');) {
        command += shell_quoted(part) + ' ';
    }
    command += shell_quoted(soak_path);
    for (const std::string &arg : program_args(scratch.path)) {
        command += ' ' + shell_quoted(arg);
    }
    command = "cd " + shell_quoted(scratch.path) + " && " + command +
              " --runs 3 soak >summary; echo $? >status; sleep 600";
    const std::string server = "soak_test_" + std::to_string(getpid());
    const auto tmux = [&](const std::vector<std::string> &args) {
        program_run run;
        run.program = tmux_path;
        run.native = true;
        run.working_dir = scratch.path;
        run.args = {"-L", server, "-f", "/dev/null"};
        run.args.insert(run.args.end(), args.begin(), args.end());
        return run_program(run);
    };
    tmux({"new-session", "-d", "-x", "100", "-y", "10", "sh", "-c", command});
    for (int waited = 0; waited < 300 && !fs::exists(scratch.path + "/status"); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string last = "run 3/3: 2 pass, 1 fail; last: status 254, sp_open_camera_v2 "
                             "cam1 ret=-16";
    // tmux reads the pane's output on its own time: the screen is taken
    // again until it holds the last line, for 10 s at most.
    program_result screen;
    for (int tries = 0; tries < 100; ++tries) {
        screen = tmux({"capture-pane", "-p", "-t", "0"});
        if (screen.out.find(last) != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    tmux({"kill-server"});
    EXPECT_EQ(read_file(scratch.path + "/status"), "1\n");
    // The last line drawn alone on its row, ended; nothing of the runs before it.
    EXPECT_EQ(std::regex_replace(screen.out, std::regex("\n+$"), "\n"), last + "\n") << screen.out;
    EXPECT_NE(read_file(scratch.path + "/summary").find("2 of 3 runs passed"), std::string::npos);
}

// A soak goes on in its directory: the next runs numbered on, soak.log's
// new lines after the one that says when it resumed, the summary of every
// run from each run's record; --summary tells the same, running nothing.
// A last line of soak.jsonl that a power cut left half written is left out.
struct going_on_case {
    const char *name;
    std::string cut_line; // added to soak.jsonl between the two soaks
};

void PrintTo(const going_on_case &row, std::ostream *out)
{
    *out << row.name;
}

class going_on : public testing::TestWithParam<going_on_case> {};

TEST_P(going_on, counts_every_run_of_the_soak)
{
    const going_on_case &row = GetParam();
    scratch_dir scratch;
    const environment open_fails = {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "-16"}};
    const program_result first =
        run_program(soak_run(scratch.path, {"--runs", "3", "soak"}, open_fails));
    EXPECT_EQ(first.shell_status, 1) << first.out << first.err;
    const std::string journal = scratch.path + "/soak/soak.jsonl";
    write_file(journal, read_file(journal) + row.cut_line);
    const program_result second =
        run_program(soak_run(scratch.path, {"--runs", "2", "soak"}, open_fails));
    EXPECT_EQ(second.shell_status, 1) << second.out << second.err;
    EXPECT_TRUE(std::regex_match(
        second.out,
        std::regex("3 of 5 runs passed, 2 failed \\(of 5 asked for\\), in soak\n"
                   "  status 254, sp_open_camera_v2 cam1 ret=-16: 2 runs \\(2, 4\\)\n"
                   "Frames passed: cam0 3 of 3 \\(2 not asked\\), cam1 3 of 3 \\(2 not asked\\)\n" +
                   summary_tail + summary_times)))
        << second.out;
    const std::string stamp = "started " + time_stamp + ", [0-9]+\\.[0-9]{2} s: ";
    const std::string fail = "FAIL: status 254, sp_open_camera_v2 cam1 ret=-16\n";
    const std::string log = read_file(scratch.path + "/soak/soak.log");
    EXPECT_TRUE(
        std::regex_match(log, std::regex("run 1 " + stamp + "pass\nrun 2 " + stamp + fail +
                                         "run 3 " + stamp + "pass\nresumed " + time_stamp +
                                         "\nrun 4 " + stamp + fail + "run 5 " + stamp + "pass\n")))
        << log;
    EXPECT_EQ(directory_listing(scratch.path + "/soak"),
              (std::vector<std::string>{"run-002", "run-004", "soak.jsonl", "soak.log"}));
    // Every line of the record whole again.
    const std::string record = read_file(journal);
    EXPECT_EQ(record.find("{\"begun\": 9"), std::string::npos) << record;
    program_run summary = soak_run(scratch.path, {"--summary", "soak"}, {});
    summary.args = {"--summary", "soak"};
    const program_result told = run_program(summary);
    EXPECT_EQ(told.shell_status, 1) << told.err;
    EXPECT_EQ(told.out, second.out);
    summary.args.emplace_back("--json");
    const program_result json = run_program(summary);
    EXPECT_EQ(matches_of(json.out, "\n  \\{\"run\": ([0-9]+), ").size(), 5U) << json.out;
    EXPECT_NE(json.out.find("\n \"runs_asked\": 5, \"passed\": 3, \"failed\": 2, "),
              std::string::npos)
        << json.out;
    // Nothing run: the record as it was.
    EXPECT_EQ(read_file(journal), record);
}

INSTANTIATE_TEST_SUITE_P(
    soak, going_on,
    testing::Values(going_on_case{"whole_record", ""},
                    going_on_case{"record_cut_in_a_line", "{\"begun\": 9, \"start"}),
    [](const testing::TestParamInfo<going_on_case> &info) { return std::string(info.param.name); });

// A run cut short, as power going mid-run leaves it (here the soak killed
// outright while cam0's grab hangs): its directory kept, and counted as a
// failing run of its own kind by --summary and by the soak that goes on,
// which records it.
TEST(soak, run_cut_short_is_a_failing_run_of_its_own)
{
    scratch_dir scratch;
    const environment hang = {{"SPCDEV_SIM_GRAB_FAULT_HOST0", "hang"}};
    program_run killed = soak_run(scratch.path, {"--runs", "3", "--timeout", "30", "soak"}, hang);
    killed.kill_when_path = scratch.path + "/soak/run-002/trace.log";
    killed.kill_when_text = "start sp_vio_get_frame";
    const program_result cut = run_program(killed);
    EXPECT_EQ(cut.signal, SIGKILL) << cut.out << cut.err;
    EXPECT_FALSE(cut.kill_deadline_passed);
    program_run summary = soak_run(scratch.path, {}, {});
    summary.args = {"--summary", "soak"};
    const std::string cut_short_summary = "1 of 2 runs passed, 1 failed \\(of 3 asked for\\), in "
                                          "soak\n  cut short: 1 run \\(2\\)\nFrames passed: cam0 1 "
                                          "of 1 \\(1 not asked\\), cam1 1 of 1 \\(1 not asked\\)\n";
    const program_result before = run_program(summary);
    EXPECT_EQ(before.shell_status, 1) << before.err;
    EXPECT_TRUE(std::regex_search(before.out, std::regex("^" + cut_short_summary))) << before.out;
    const program_result after =
        run_program(soak_run(scratch.path, {"--runs", "1", "--timeout", "30", "soak"}, hang));
    EXPECT_EQ(after.shell_status, 1) << after.out << after.err;
    EXPECT_TRUE(std::regex_search(
        after.out, std::regex("^2 of 3 runs passed, 1 failed \\(of 4 asked for\\), in soak\n"
                              "  cut short: 1 run \\(2\\)\n")))
        << after.out;
    const std::string log = read_file(scratch.path + "/soak/soak.log");
    EXPECT_TRUE(std::regex_search(log, std::regex("\nrun 2 started " + time_stamp +
                                                  ": FAIL: cut short\nresumed " + time_stamp +
                                                  "\nrun 3 started ")))
        << log;
    EXPECT_TRUE(fs::exists(scratch.path + "/soak/run-002/trace.log"));
    EXPECT_FALSE(fs::exists(scratch.path + "/soak/run-003"));
}

// A directory the soak cannot go on in is refused before the first run,
// naming why: soak.log and the directory as they were.
struct refused_case {
    const char *name;
    // What the directory holds, made by a soak of one run or by hand.
    bool soak_first;
    std::vector<std::string> made_dirs;
    std::vector<std::pair<std::string, std::string>> made_files;
    std::vector<std::string> args;
    std::string message;
};

void PrintTo(const refused_case &row, std::ostream *out)
{
    *out << row.name;
}

class refused : public testing::TestWithParam<refused_case> {};

TEST_P(refused, directory_is_left_as_it_is)
{
    const refused_case &row = GetParam();
    scratch_dir scratch;
    const std::string dir = scratch.path + "/soak";
    if (row.soak_first) {
        EXPECT_EQ(run_program(soak_run(scratch.path, {"--runs", "1", "soak"}, {})).shell_status, 0);
    }
    fs::create_directories(dir);
    for (const std::string &made : row.made_dirs) {
        fs::create_directories(fs::path(dir) / made);
    }
    for (const auto &[name, bytes] : row.made_files) {
        write_file((fs::path(dir) / name).string(), bytes);
    }
    const std::vector<std::string> listed = directory_listing(dir);
    const std::string log = fs::exists(dir + "/soak.log") ? read_file(dir + "/soak.log") : "";
    std::vector<std::string> args = row.args;
    args.emplace_back("soak");
    const program_result result = run_program(soak_run(scratch.path, args, {}));
    EXPECT_EQ(result.shell_status, 2) << result.out;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("dual_mipi_min_soak: soak" + row.message, 0), 0U) << result.err;
    EXPECT_EQ(directory_listing(dir), listed);
    EXPECT_EQ(fs::exists(dir + "/soak.log") ? read_file(dir + "/soak.log") : "", log);
}

const std::vector<refused_case> refused_cases = {
    {"run_directories_without_a_log",
     false,
     {"run-001"},
     {},
     {},
     " holds run directories but no soak.log: no soak to go on"},
    {"a_log_without_the_record",
     false,
     {},
     {{"soak.log", "run 1 started 2026-12-21T01:02:03Z, 0.61 s: pass\n"}},
     {},
     " holds a soak.log but no soak.jsonl, the record of its runs to go on from"},
    {"another_timeout",
     true,
     {},
     {},
     {"--timeout", "5"},
     " holds a soak of --timeout 10, not of --timeout 5: go on with the same, or give another "
     "directory"},
    {"another_program", true, {}, {}, {"--program", "/bin/true"}, " holds a soak of --program "},
    {"a_boot_soak_of_a_plain_one",
     true,
     {},
     {},
     {"--boot"},
     " holds a soak without --boot, not of --boot"},
    {"a_record_not_the_soaks",
     false,
     {},
     {{"soak.log", ""}, {"soak.jsonl", "{\"soak\": \"dual_mipi_min_soak\"}\n"}},
     {},
     "/soak.jsonl: line 1 is none of a soak's"},
};

INSTANTIATE_TEST_SUITE_P(soak, refused, testing::ValuesIn(refused_cases),
                         [](const testing::TestParamInfo<refused_case> &info) {
                             return std::string(info.param.name);
                         });

// Two soaks in one directory at once: the second is refused while the
// first holds the lock (here the test holds it, as a running soak does).
TEST(soak, second_soak_in_one_directory_is_refused)
{
    scratch_dir scratch;
    EXPECT_EQ(run_program(soak_run(scratch.path, {"--runs", "1", "soak"}, {})).shell_status, 0);
    const std::string log = read_file(scratch.path + "/soak/soak.log");
    const int held = open((scratch.path + "/soak/soak.jsonl").c_str(), O_RDONLY | O_CLOEXEC);
    const bool locked = held >= 0 && flock(held, LOCK_EX | LOCK_NB) == 0;
    const program_result second = run_program(soak_run(scratch.path, {"--runs", "1", "soak"}, {}));
    if (held >= 0) {
        close(held);
    }
    ASSERT_TRUE(locked);
    EXPECT_EQ(second.shell_status, 2);
    EXPECT_EQ(second.err, "dual_mipi_min_soak: another soak is running in soak\n");
    EXPECT_EQ(read_file(scratch.path + "/soak/soak.log"), log);
    // Once it has gone, the soak goes on.
    EXPECT_EQ(run_program(soak_run(scratch.path, {"--runs", "1", "soak"}, {})).shell_status, 0);
    EXPECT_NE(read_file(scratch.path + "/soak/soak.log").find("\nrun 2 started "),
              std::string::npos);
}

// A directory of other files is no soak: one starts there as in a new one.
TEST(soak, directory_of_other_files_starts_a_soak)
{
    scratch_dir scratch;
    fs::create_directories(scratch.path + "/soak/notes");
    write_file(scratch.path + "/soak/notes.txt", "board 7\n");
    const program_result result = run_program(soak_run(scratch.path, {"--runs", "1", "soak"}, {}));
    EXPECT_EQ(result.shell_status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              "1 of 1 run passed, 0 failed (of 1 asked for), in soak");
    EXPECT_EQ(read_file(scratch.path + "/soak/notes.txt"), "board 7\n");
}

// The boot service's command as its unit gives it, with the soak built
// here and the unit's state directory under state.
std::vector<std::string> boot_service_args(const std::string &state)
{
    const std::string unit = read_file(boot_unit_path);
    const std::vector<std::string> lines = matches_of(unit, "\nExecStart=([^\n]*)");
    EXPECT_EQ(lines.size(), 1U) << unit;
    std::istringstream words(lines.empty() ? "" : lines[0]);
    std::string word;
    words >> word;
    EXPECT_EQ(word, "/usr/bin/dual_mipi_min_soak");
    const std::string state_directory = "/var/lib/dual-mipi-min";
    std::vector<std::string> args;
    while (words >> word) {
        args.push_back(word.rfind(state_directory, 0) == 0
                           ? state + word.substr(state_directory.size())
                           : word);
    }
    return args;
}

// A night of power cycles without a relay: the service's command once per
// boot, the boot id and the seconds since boot the test's own (through a
// shim in place of the kernel's files), cam1's open failing in every third
// run (the soak's own run numbers, which go on from boot to boot), boot 5
// restarted by hand for a second run. The summary, soak.log and the JSON
// tell each boot as the test counts it.
TEST(boot_soak, each_boot_adds_a_run_and_the_summary_counts_the_boots)
{
    scratch_dir scratch;
    const std::string state = scratch.path + "/state";
    fs::create_directories(state); // StateDirectory=, as systemd makes it
    struct boot {
        int runs;
        double uptime;
    };
    const std::vector<boot> boots = {{1, 11.5}, {1, 9.25}, {1, 30.0}, {1, 12.0},
                                     {2, 8.75}, {1, 10.5}, {1, 14.0}};
    std::vector<std::string> boot_ids;
    std::vector<double> passing_uptimes;
    std::vector<long> failed_boots;
    std::vector<int> run_boots; // the boot of each run, from run 1
    program_result last;
    for (std::size_t index = 0; index < boots.size(); ++index) {
        std::array<char, 40> id{};
        static_cast<void>(std::snprintf(id.data(), id.size(), "%08zx-5e1f-4c2a-9b3d-%012zx",
                                        index * 7919 + 1, index * 104729 + 3));
        boot_ids.emplace_back(id.data());
        write_file(scratch.path + "/boot_id", boot_ids.back() + "\n");
        write_file(scratch.path + "/uptime", std::to_string(boots[index].uptime) + " 20.00\n");
        for (int again = 0; again < boots[index].runs; ++again) {
            run_boots.push_back(static_cast<int>(index) + 1);
            const bool fails = run_boots.size() % 3 == 0;
            if (fails && (failed_boots.empty() || failed_boots.back() != run_boots.back())) {
                failed_boots.push_back(run_boots.back());
            } else if (!fails) {
                passing_uptimes.push_back(boots[index].uptime);
            }
            program_run service = soak_run(scratch.path, boot_service_args(state), {});
            service.env = {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "-16@3"},
                           {"SHIM_BOOT_ID_FILE", scratch.path + "/boot_id"},
                           {"SHIM_UPTIME_FILE", scratch.path + "/uptime"},
                           sanitizer_options()};
            service.preload = boot_facts_shim_path;
            last = run_program(service);
            EXPECT_EQ(last.shell_status, fails ? 1 : 0)
                << "run " << run_boots.size() << ": " << last.out << last.err;
        }
    }
    std::sort(passing_uptimes.begin(), passing_uptimes.end());
    const std::size_t middle = passing_uptimes.size() / 2;
    const double median = passing_uptimes.size() % 2 == 1
                              ? passing_uptimes[middle]
                              : (passing_uptimes[middle - 1] + passing_uptimes[middle]) / 2;
    std::array<char, 160> from_boot{};
    static_cast<void>(std::snprintf(
        from_boot.data(), from_boot.size(),
        "From boot to a passing capture: shortest %.2f s, median %.2f s, longest %.2f s\n",
        passing_uptimes.front(), median, passing_uptimes.back()));
    const long boot_count = static_cast<long>(boots.size());
    const long failed = static_cast<long>(failed_boots.size());
    const long runs = static_cast<long>(run_boots.size());
    std::string failed_list;
    for (const long failed_boot : failed_boots) {
        failed_list += (failed_list.empty() ? "" : ", ") + std::to_string(failed_boot);
    }
    const std::string directory = state + "/boot-soak";
    const std::string expected =
        "^" + std::to_string(boot_count - failed) + " of " + std::to_string(boot_count) +
        " boots passed, " + std::to_string(failed) + " failed \\(" + std::to_string(runs) +
        " runs\\), in " + directory +
        "\n  status 254, sp_open_camera_v2 cam1 ret=-16: " + std::to_string(failed) + " boots \\(" +
        failed_list + "\\)\nFrames passed: cam0 " + std::to_string(runs - failed) + " of " +
        std::to_string(runs - failed) + " \\(" + std::to_string(failed) +
        " not asked\\), cam1 [^\n]*\n" + summary_tail +
        std::regex_replace(std::string(from_boot.data()), std::regex("[().]"), "\\$&") +
        "First boot 1 at " + time_stamp + ", last boot " + std::to_string(boot_count) + " at " +
        time_stamp + "\n" + summary_times;
    EXPECT_TRUE(std::regex_match(last.out, std::regex(expected))) << last.out << expected;
    // The morning after: the same summary, nothing run.
    program_run summary = soak_run(scratch.path, {}, {});
    summary.args = {"--summary", directory};
    const program_result told = run_program(summary);
    EXPECT_EQ(told.shell_status, 1) << told.err;
    EXPECT_EQ(told.out, last.out);
    // Each run named by its boot, with the seconds since it; "resumed" at
    // each start but the first.
    const std::string log = read_file(directory + "/soak.log");
    std::string log_pattern;
    for (std::size_t run = 0; run < run_boots.size(); ++run) {
        std::array<char, 32> uptime{};
        static_cast<void>(
            std::snprintf(uptime.data(), uptime.size(), "%.2f",
                          boots[static_cast<std::size_t>(run_boots[run] - 1)].uptime));
        if (run > 0) {
            log_pattern += "resumed " + time_stamp + "\n";
        }
        log_pattern += "boot " + std::to_string(run_boots[run]);
        log_pattern += " started " + time_stamp + ", ";
        log_pattern += std::regex_replace(std::string(uptime.data()), std::regex("[.]"), "\\.");
        log_pattern += " s after boot, [0-9]+\\.[0-9]{2} s: ";
        log_pattern +=
            (run + 1) % 3 == 0 ? "FAIL: status 254, sp_open_camera_v2 cam1 ret=-16\n" : "pass\n";
    }
    EXPECT_TRUE(std::regex_match(log, std::regex(log_pattern))) << log;
    // The JSON gives each run's boot id, and the boots.
    summary.args.emplace_back("--json");
    const program_result json = run_program(summary);
    for (std::size_t run = 0; run < run_boots.size(); ++run) {
        const std::string named = "{\"run\": " + std::to_string(run + 1) +
                                  ", \"boot\": " + std::to_string(run_boots[run]) +
                                  ", \"boot_id\": \"" +
                                  boot_ids[static_cast<std::size_t>(run_boots[run] - 1)] + "\"";
        EXPECT_NE(json.out.find(named), std::string::npos) << named << "\n" << json.out;
    }
    EXPECT_NE(json.out.find("\n \"boots\": {\"counted\": " + std::to_string(boot_count) +
                            ", \"passed\": " + std::to_string(boot_count - failed) +
                            ", \"failed\": " + std::to_string(failed) +
                            ", \"first\": {\"boot\": 1, "
                            "\"boot_id\": \"" +
                            boot_ids.front() + "\""),
              std::string::npos)
        << json.out;
}

} // namespace
