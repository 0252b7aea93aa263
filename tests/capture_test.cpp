// Black-box runs of the program against the stand-in library: exit status,
// standard output and error, the library calls in order, and the files left.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "program_runner.h"
#include "stand_in.h"

// Found by GoogleTest next to output_to itself, to name the values in messages.
void PrintTo(output_to where, std::ostream *out)
{
    switch (where) {
    case output_to::file:
        *out << "file";
        break;
    case output_to::pipe:
        *out << "pipe";
        break;
    case output_to::pipe_read_one_line:
        *out << "pipe read for one line";
        break;
    case output_to::pipe_without_reader:
        *out << "pipe without reader";
        break;
    case output_to::closed:
        *out << "stdout and stderr closed";
        break;
    case output_to::closed_input_and_output:
        *out << "stdin and stdout closed";
        break;
    case output_to::file_with_error_closed:
        *out << "stderr closed";
        break;
    case output_to::full_device:
        *out << "/dev/full";
        break;
    case output_to::nonblocking_pipe_read_late:
        *out << "non-blocking pipe read late";
        break;
    }
}

namespace {

namespace fs = std::filesystem;

// A file as it stands before the run.
enum class before {
    none,
    short_file,
    long_file,
    directory,
    link_to_dev_full,
    link_to_outside_file,
    fifo_whose_reader_leaves
};
// What must stand under the file's name after the run: a link or a FIFO
// that was there stays, whatever became of the write through it.
enum class after { absent, frame, unchanged, directory, link, fifo };

std::string earlier_content(before state)
{
    return state == before::long_file ? std::string(frame_bytes + 4096, 'L') : "earlier run\n";
}

// outside: a regular file outside the run's directory, for a link to point at.
void prepare(const std::string &path, before state, const std::string &outside)
{
    switch (state) {
    case before::none:
        break;
    case before::short_file:
    case before::long_file:
        write_file(path, earlier_content(state));
        break;
    case before::directory:
        fs::create_directory(path);
        break;
    case before::link_to_dev_full:
        fs::create_symlink("/dev/full", path);
        break;
    case before::link_to_outside_file:
        write_file(outside, earlier_content(before::long_file));
        fs::create_symlink(outside, path);
        break;
    case before::fifo_whose_reader_leaves:
        mkfifo(path.c_str(), 0600);
        break;
    }
}

// The reader of a FIFO under a frame's name: it takes the first bytes that
// arrive, then closes its end while the frame's write is still under way.
// Opened without blocking, it never waits for a writer that does not come:
// it gives up a few seconds after the run has ended. Closed on exec, so that
// the program itself never holds a read end.
void read_a_little_and_leave(const std::string &path, const std::atomic<bool> *run_ended)
{
    const int fifo = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) {
        return;
    }
    auto deadline = std::chrono::steady_clock::time_point::max();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline) {
            break;
        }
        if (*run_ended && deadline == std::chrono::steady_clock::time_point::max()) {
            deadline = now + std::chrono::seconds(3);
        }
        pollfd readable = {fifo, POLLIN, 0};
        std::array<char, 4096> chunk{};
        if (poll(&readable, 1, 20) > 0 && read(fifo, chunk.data(), chunk.size()) > 0) {
            break;
        }
    }
    close(fifo);
}

using env_list = std::vector<std::pair<std::string, std::string>>;

struct capture_case {
    const char *name;
    env_list env = {};
    int failing_frame_calloc = 0;
    long file_size_limit = 0;
    std::vector<std::string> args = {};
    output_to output = output_to::file;
    before cam0_before = before::none;
    before cam1_before = before::none;
    int shell_status = 0;
    std::string out; // a regular expression when out_is_pattern
    bool out_is_pattern = false;
    std::vector<std::string> calls;
    after cam0_after = after::absent;
    after cam1_after = after::absent;
};

// Pieces shared by many rows, spelled out once.
const std::string opens_ok = "sp_open_camera_v2 cam0(host0) ret=0\n"
                             "sp_open_camera_v2 cam1(host1) ret=0\n";
const std::string grabs_ok = "sp_vio_get_frame cam0 ret=0\n"
                             "sp_vio_get_frame cam1 ret=0\n";
const std::string saved_both = "saved cam0_1920x1080_nv12.yuv\n"
                               "saved cam1_1920x1080_nv12.yuv\n";

// outcome: the result, or the stand-in's "crash" or "hang" for a faulting call.
std::string open_call(int handle, int host, const std::string &outcome)
{
    return "sp_open_camera_v2 h" + std::to_string(handle) + " 0 " + std::to_string(host) +
           " 1 {1080,1920,-1} 1920 1080 -> " + outcome;
}

std::string open_call(int handle, int host, int result)
{
    return open_call(handle, host, std::to_string(result));
}

std::string grab_call(int handle, const std::string &outcome)
{
    return "sp_vio_get_frame h" + std::to_string(handle) + " frame 1920 1080 2000 -> " + outcome;
}

std::string grab_call(int handle, int result)
{
    return grab_call(handle, std::to_string(result));
}

std::vector<std::string> joined(const std::vector<std::vector<std::string>> &parts)
{
    std::vector<std::string> all;
    for (const auto &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const std::vector<std::string> inits = {"sp_init_vio_module -> h1", "sp_init_vio_module -> h2"};
const std::vector<std::string> stage_teardown = {"sp_vio_close h1 -> 0", "sp_vio_close h2 -> 0",
                                                 "sp_release_vio_module h1 -> 0",
                                                 "sp_release_vio_module h2 -> 0"};
const std::vector<std::string> camera_teardown = {
    "sp_vio_close h1 -> 0", "sp_release_vio_module h1 -> 0", "sp_vio_close h2 -> 0",
    "sp_release_vio_module h2 -> 0"};

std::vector<std::string> completed_calls(int grab0, int grab1)
{
    return joined({inits,
                   {open_call(1, 0, 0), open_call(2, 1, 0)},
                   {grab_call(1, grab0), grab_call(2, grab1)},
                   stage_teardown});
}

std::vector<std::string> open_failed_calls(int open0, int open1)
{
    return joined({inits, {open_call(1, 0, open0), open_call(2, 1, open1)}, camera_teardown});
}

std::vector<std::string> no_buffer_calls()
{
    return joined({inits, {open_call(1, 0, 0), open_call(2, 1, 0)}, stage_teardown});
}

const std::string completed = opens_ok + grabs_ok + saved_both + "done\n";

const std::vector<capture_case> capture_cases = {
    {.name = "completes",
     .out = completed,
     .calls = completed_calls(0, 0),
     .cam0_after = after::frame,
     .cam1_after = after::frame},
    {.name = "ignores_arguments",
     .args = {"--help", "-x", "cam1_1920x1080_nv12.yuv", ""},
     .out = completed,
     .calls = completed_calls(0, 0),
     .cam0_after = after::frame,
     .cam1_after = after::frame},
    // The reader goes away, as `| head -n 1` does, or is gone before the run
    // starts: the lines it misses are lost, and nothing else changes.
    {.name = "reader_leaves_after_the_first_line",
     .output = output_to::pipe_read_one_line,
     .out = "sp_open_camera_v2 cam0(host0) ret=0\n",
     .calls = completed_calls(0, 0),
     .cam0_after = after::frame,
     .cam1_after = after::frame},
    {.name = "reader_gone_before_the_run",
     .output = output_to::pipe_without_reader,
     .out = "",
     .calls = completed_calls(0, 0),
     .cam0_after = after::frame,
     .cam1_after = after::frame},
    // Started with standard descriptors closed, beside a library that opens
    // its trace at the first call and keeps it: the trace must hold the
    // stand-in's lines alone.
    {.name = "stdout_and_stderr_closed",
     .env = {{"SPCDEV_SIM_TRACE_KEEP_OPEN", "1"}},
     .output = output_to::closed,
     .out = "",
     .calls = completed_calls(0, 0),
     .cam0_after = after::frame,
     .cam1_after = after::frame},
    {.name = "stdin_and_stdout_closed",
     .env = {{"SPCDEV_SIM_TRACE_KEEP_OPEN", "1"}},
     .output = output_to::closed_input_and_output,
     .out = "",
     .calls = completed_calls(0, 0),
     .cam0_after = after::frame,
     .cam1_after = after::frame},
    // The stand-in complains on standard error of a malformed variable at
    // the grab, as a library writes its own errors there: that must not land
    // in the trace it keeps open.
    {.name = "stderr_closed",
     .env = {{"SPCDEV_SIM_TRACE_KEEP_OPEN", "1"}, {"SPCDEV_SIM_GRAB_RESULT_HOST0", "none"}},
     .output = output_to::file_with_error_closed,
     .out = completed,
     .calls = completed_calls(0, 0),
     .cam0_after = after::frame,
     .cam1_after = after::frame},
    {.name = "replaces_longer_and_shorter_files",
     .cam0_before = before::long_file,
     .cam1_before = before::short_file,
     .out = completed,
     .calls = completed_calls(0, 0),
     .cam0_after = after::frame,
     .cam1_after = after::frame},

    {.name = "first_init_null",
     .env = {{"SPCDEV_SIM_INIT_FAIL", "1"}},
     .shell_status = 255,
     .out = R"(\[Error\] sp_init_vio_module failed! vio0=\(nil\) vio1=0x[0-9a-f]+\n)",
     .out_is_pattern = true,
     .calls = {"sp_init_vio_module -> null", "sp_init_vio_module -> h1"}},
    {.name = "second_init_null",
     .env = {{"SPCDEV_SIM_INIT_FAIL", "2"}},
     .cam0_before = before::short_file,
     .cam1_before = before::short_file,
     .shell_status = 255,
     .out = R"(\[Error\] sp_init_vio_module failed! vio0=0x[0-9a-f]+ vio1=\(nil\)\n)",
     .out_is_pattern = true,
     .calls = {"sp_init_vio_module -> h1", "sp_init_vio_module -> null"},
     .cam0_after = after::unchanged,
     .cam1_after = after::unchanged},

    {.name = "cam0_open_negative",
     .env = {{"SPCDEV_SIM_OPEN_RESULT_HOST0", "-5"}},
     .shell_status = 254,
     .out = "sp_open_camera_v2 cam0(host0) ret=-5\n"
            "sp_open_camera_v2 cam1(host1) ret=0\n"
            "[Error] open failed: ret0=-5 ret1=0\n",
     .calls = open_failed_calls(-5, 0)},
    {.name = "cam1_open_positive",
     .env = {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "3"}},
     .shell_status = 254,
     .out = "sp_open_camera_v2 cam0(host0) ret=0\n"
            "sp_open_camera_v2 cam1(host1) ret=3\n"
            "[Error] open failed: ret0=0 ret1=3\n",
     .calls = open_failed_calls(0, 3)},
    {.name = "both_opens_fail",
     .env = {{"SPCDEV_SIM_OPEN_RESULT_HOST0", "-2147483648"},
             {"SPCDEV_SIM_OPEN_RESULT_HOST1", "1"}},
     .cam0_before = before::short_file,
     .shell_status = 254,
     .out = "sp_open_camera_v2 cam0(host0) ret=-2147483648\n"
            "sp_open_camera_v2 cam1(host1) ret=1\n"
            "[Error] open failed: ret0=-2147483648 ret1=1\n",
     .calls = open_failed_calls(-2147483647 - 1, 1),
     .cam0_after = after::unchanged},

    {.name = "first_buffer_missing",
     .failing_frame_calloc = 1,
     .cam0_before = before::short_file,
     .shell_status = 253,
     .out = opens_ok + "[Error] malloc failed!\n",
     .calls = no_buffer_calls(),
     .cam0_after = after::unchanged},
    {.name = "second_buffer_missing",
     .failing_frame_calloc = 2,
     .cam1_before = before::short_file,
     .shell_status = 253,
     .out = opens_ok + "[Error] malloc failed!\n",
     .calls = no_buffer_calls(),
     .cam1_after = after::unchanged},

    {.name = "cam0_grab_fails_keeps_its_file",
     .env = {{"SPCDEV_SIM_GRAB_RESULT_HOST0", "-110"}},
     .cam0_before = before::short_file,
     .out = opens_ok + "sp_vio_get_frame cam0 ret=-110\n"
                       "sp_vio_get_frame cam1 ret=0\n"
                       "saved cam1_1920x1080_nv12.yuv\n"
                       "done\n",
     .calls = completed_calls(-110, 0),
     .cam0_after = after::unchanged,
     .cam1_after = after::frame},
    {.name = "cam1_grab_fails",
     .env = {{"SPCDEV_SIM_GRAB_RESULT_HOST1", "2"}},
     .out = opens_ok + "sp_vio_get_frame cam0 ret=0\n"
                       "sp_vio_get_frame cam1 ret=2\n"
                       "saved cam0_1920x1080_nv12.yuv\n"
                       "done\n",
     .calls = completed_calls(0, 2),
     .cam0_after = after::frame},
    {.name = "both_grabs_fail",
     .env = {{"SPCDEV_SIM_GRAB_RESULT_HOST0", "-1"}, {"SPCDEV_SIM_GRAB_RESULT_HOST1", "-1"}},
     .cam1_before = before::long_file,
     .out = opens_ok + "sp_vio_get_frame cam0 ret=-1\n"
                       "sp_vio_get_frame cam1 ret=-1\n"
                       "done\n",
     .calls = completed_calls(-1, -1),
     .cam1_after = after::unchanged},

    {.name = "cam0_file_cannot_be_opened",
     .cam0_before = before::directory,
     .out = opens_ok + grabs_ok + "saved cam1_1920x1080_nv12.yuv\ndone\n",
     .calls = completed_calls(0, 0),
     .cam0_after = after::directory,
     .cam1_after = after::frame},
    {.name = "cam1_file_cannot_be_opened",
     .cam1_before = before::directory,
     .out = opens_ok + grabs_ok + "saved cam0_1920x1080_nv12.yuv\ndone\n",
     .calls = completed_calls(0, 0),
     .cam0_after = after::frame,
     .cam1_after = after::directory},
    // A failed write leaves the user's link or FIFO in place.
    {.name = "cam0_write_fails",
     .cam0_before = before::link_to_dev_full,
     .out = opens_ok + grabs_ok +
            "[Error] write failed: cam0_1920x1080_nv12.yuv\n"
            "saved cam1_1920x1080_nv12.yuv\n"
            "done\n",
     .calls = completed_calls(0, 0),
     .cam0_after = after::link,
     .cam1_after = after::frame},
    {.name = "cam1_write_fails",
     .cam1_before = before::link_to_dev_full,
     .out = opens_ok + grabs_ok +
            "saved cam0_1920x1080_nv12.yuv\n"
            "[Error] write failed: cam1_1920x1080_nv12.yuv\n"
            "done\n",
     .calls = completed_calls(0, 0),
     .cam0_after = after::frame,
     .cam1_after = after::link},
    // The frame's write fails when the reader goes, and the run goes on.
    {.name = "cam0_fifo_reader_leaves",
     .cam0_before = before::fifo_whose_reader_leaves,
     .out = opens_ok + grabs_ok +
            "[Error] write failed: cam0_1920x1080_nv12.yuv\n"
            "saved cam1_1920x1080_nv12.yuv\n"
            "done\n",
     .calls = completed_calls(0, 0),
     .cam0_after = after::fifo,
     .cam1_after = after::frame},
    // Stopped by the limit part way, each write fails like on a full disk:
    // the file the run created is removed, the link's target outside is
    // emptied and the link stays.
    {.name = "file_size_limit_fails_both_writes",
     .file_size_limit = 1 << 20,
     .cam0_before = before::link_to_outside_file,
     .out = opens_ok + grabs_ok +
            "[Error] write failed: cam0_1920x1080_nv12.yuv\n"
            "[Error] write failed: cam1_1920x1080_nv12.yuv\n"
            "done\n",
     .calls = completed_calls(0, 0),
     .cam0_after = after::link},
};

struct run_in_scratch {
    scratch_dir scratch;
    std::string run_dir = scratch.path + "/run";
    std::string trace_path = scratch.path + "/calls.trace";
    program_result result;

    run_in_scratch() { fs::create_directory(run_dir); }

    void run(program_run request)
    {
        request.working_dir = run_dir;
        request.env.emplace_back("SPCDEV_SIM_TRACE", trace_path);
        result = run_program(request);
    }
};

void expect_file(const std::string &path, after expected, before earlier, int host)
{
    SCOPED_TRACE(path);
    switch (expected) {
    case after::absent:
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        break;
    case after::frame:
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(fs::file_size(path), frame_bytes);
        // As fopen makes a file under the run's umask 022.
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));
        EXPECT_TRUE(read_file(path) == camera_frame(host)) << "not the stand-in's frame";
        break;
    case after::unchanged:
        EXPECT_EQ(read_file(path), earlier_content(earlier));
        break;
    case after::directory:
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_TRUE(fs::is_empty(path));
        break;
    case after::link:
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
        break;
    case after::fifo:
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path)));
        break;
    }
}

// Names a parameterized test after its row.
const auto row_name = [](const auto &info) { return std::string(info.param.name); };

// Names the row in failure messages instead of dumping its bytes.
void PrintTo(const capture_case &row, std::ostream *out)
{
    *out << row.name;
}

class capture : public testing::TestWithParam<capture_case> {};

TEST_P(capture, reports_tears_down_and_leaves_files)
{
    const capture_case &row = GetParam();
    const char *checker = std::getenv("CAPTURE_TEST_WRAPPER");
    if (row.output == output_to::file_with_error_closed && checker != nullptr && *checker != '\0') {
        GTEST_SKIP() << "a checker such as valgrind does not start with standard error closed";
    }
    run_in_scratch scratch;
    const std::string cam0_outside = scratch.scratch.path + "/cam0_link_target";
    const std::string cam1_outside = scratch.scratch.path + "/cam1_link_target";
    prepare(scratch.run_dir + "/" + cam0_file, row.cam0_before, cam0_outside);
    prepare(scratch.run_dir + "/" + cam1_file, row.cam1_before, cam1_outside);

    program_run request;
    request.args = row.args;
    request.env = row.env;
    request.failing_frame_calloc = row.failing_frame_calloc;
    request.file_size_limit = row.file_size_limit;
    request.out = row.output;
    std::thread fifo_reader;
    std::atomic<bool> run_ended = false;
    if (row.cam0_before == before::fifo_whose_reader_leaves) {
        fifo_reader =
            std::thread(read_a_little_and_leave, scratch.run_dir + "/" + cam0_file, &run_ended);
    }
    scratch.run(request);
    run_ended = true;
    if (fifo_reader.joinable()) {
        fifo_reader.join();
    }
    const program_result &result = scratch.result;

    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.err;
    EXPECT_FALSE(result.kill_deadline_passed) << "the run never ended";
    EXPECT_EQ(result.shell_status, row.shell_status);
    if (row.out_is_pattern) {
        EXPECT_TRUE(std::regex_match(result.out, std::regex(row.out))) << result.out;
    } else {
        EXPECT_EQ(result.out, row.out);
    }
    EXPECT_EQ(result.err, "");
    const std::string trace = read_file(scratch.trace_path);
    EXPECT_EQ(traced_calls(trace), row.calls);
    // Once both cameras are open, the whole settle passes before the next
    // call: the first grab, or the first close when no buffers came.
    if (row.calls.size() > 4 && row.calls[2] == open_call(1, 0, 0) &&
        row.calls[3] == open_call(2, 1, 0)) {
        const std::vector<long long> times = traced_times(trace);
        ASSERT_GT(times.size(), 4U);
        EXPECT_GE(times[4] - times[3], 500000) << row.calls[4] << " came before the settle ended";
    }
    // A failed open is torn down at once, with no settle first.
    if (row.shell_status == 254) {
        const std::vector<long long> times = traced_times(trace);
        ASSERT_GT(times.size(), 4U);
        EXPECT_LT(times[4] - times[3], 400000) << "a settle before the teardown";
    }

    expect_file(scratch.run_dir + "/" + cam0_file, row.cam0_after, row.cam0_before, 0);
    expect_file(scratch.run_dir + "/" + cam1_file, row.cam1_after, row.cam1_before, 1);
    // A link's target holds the whole frame or nothing, never part of one.
    for (const auto &[earlier, target] :
         {std::pair{row.cam0_before, cam0_outside}, std::pair{row.cam1_before, cam1_outside}}) {
        if (earlier == before::link_to_outside_file) {
            const std::size_t size = fs::file_size(target);
            EXPECT_TRUE(size == 0 || size == frame_bytes) << target << " holds " << size;
        }
    }
    std::set<std::string> left;
    for (const auto &entry : fs::directory_iterator(scratch.run_dir)) {
        left.insert(entry.path().filename().string());
    }
    std::set<std::string> expected_left;
    if (row.cam0_after != after::absent) {
        expected_left.insert(cam0_file);
    }
    if (row.cam1_after != after::absent) {
        expected_left.insert(cam1_file);
    }
    EXPECT_EQ(left, expected_left) << "nothing else is written";
}

INSTANTIATE_TEST_SUITE_P(stand_in, capture, testing::ValuesIn(capture_cases), row_name);

// The camera library crashes or hangs inside a call. Whatever standard output
// is, it holds the lines printed before the fault, and only those.
struct fault_case {
    const char *name;
    env_list env;
    int signal;
    std::string out;
    std::vector<std::string> calls;
};

// A hanging call's trace line ends so; the run is killed once it is there.
const std::string hang_trace = " -> hang";

const std::vector<fault_case> fault_cases = {
    {"crash_in_cam1_open",
     {{"SPCDEV_SIM_OPEN_FAULT_HOST1", "crash"}},
     SIGSEGV,
     "sp_open_camera_v2 cam0(host0) ret=0\n",
     joined({inits, {open_call(1, 0, 0), open_call(2, 1, "crash")}})},
    {"crash_in_cam0_grab",
     {{"SPCDEV_SIM_GRAB_FAULT_HOST0", "crash"}},
     SIGSEGV,
     opens_ok,
     joined({inits, {open_call(1, 0, 0), open_call(2, 1, 0), grab_call(1, "crash")}})},
    // Killed as `timeout -s KILL` would, once the trace shows the hanging call.
    {"hang_in_cam1_grab",
     {{"SPCDEV_SIM_GRAB_FAULT_HOST1", "hang"}},
     SIGKILL,
     opens_ok,
     joined(
         {inits, {open_call(1, 0, 0), open_call(2, 1, 0), grab_call(1, 0), grab_call(2, "hang")}})},
    // The open's error line is out before the teardown that may never end.
    {"crash_in_the_teardown_of_a_failed_open",
     {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "3"}, {"SPCDEV_SIM_CLOSE_FAULT_HOST0", "crash"}},
     SIGSEGV,
     "sp_open_camera_v2 cam0(host0) ret=0\n"
     "sp_open_camera_v2 cam1(host1) ret=3\n"
     "[Error] open failed: ret0=0 ret1=3\n",
     joined({inits, {open_call(1, 0, 0), open_call(2, 1, 3), "sp_vio_close h1 -> crash"}})},
    {"hang_in_the_teardown_of_a_failed_open",
     {{"SPCDEV_SIM_OPEN_RESULT_HOST1", "3"}, {"SPCDEV_SIM_CLOSE_FAULT_HOST0", "hang"}},
     SIGKILL,
     "sp_open_camera_v2 cam0(host0) ret=0\n"
     "sp_open_camera_v2 cam1(host1) ret=3\n"
     "[Error] open failed: ret0=0 ret1=3\n",
     joined({inits, {open_call(1, 0, 0), open_call(2, 1, 3), "sp_vio_close h1 -> hang"}})},
};

void PrintTo(const fault_case &row, std::ostream *out)
{
    *out << row.name;
}

class library_fault : public testing::TestWithParam<std::tuple<fault_case, output_to>> {};

TEST_P(library_fault, leaves_the_lines_printed_before_it_and_no_frame)
{
    const auto &[row, out] = GetParam();
    run_in_scratch scratch;
    program_run request;
    request.env = row.env;
    request.out = out;
    if (row.signal == SIGKILL) {
        request.kill_when_path = scratch.trace_path;
        request.kill_when_text = hang_trace;
    }
    scratch.run(request);
    const program_result &result = scratch.result;

    EXPECT_FALSE(result.exited);
    EXPECT_FALSE(result.kill_deadline_passed) << "the hanging call never showed in the trace";
    EXPECT_EQ(result.signal, row.signal);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(traced_calls(read_file(scratch.trace_path)), row.calls);
    EXPECT_TRUE(fs::is_empty(scratch.run_dir)) << "a frame file was left";
}

INSTANTIATE_TEST_SUITE_P(stand_in, library_fault,
                         testing::Combine(testing::ValuesIn(fault_cases),
                                          testing::Values(output_to::file, output_to::pipe)),
                         [](const testing::TestParamInfo<std::tuple<fault_case, output_to>> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == output_to::pipe ? "_into_a_pipe"
                                                                                : "_into_a_file");
                         });

// A person or a service manager that stops the run means it: the signal ends
// it at once, without the teardown, as a shell reports 128 + its number.
class interrupted : public testing::TestWithParam<int> {};

TEST_P(interrupted, ends_at_once_by_the_signal)
{
    run_in_scratch scratch;
    program_run request;
    // Once the program has printed the second open's line, it is settling.
    request.kill_when_text = "sp_open_camera_v2 cam1(host1) ret=0\n";
    request.kill_signal = GetParam();
    scratch.run(request);

    EXPECT_FALSE(scratch.result.kill_deadline_passed);
    EXPECT_FALSE(scratch.result.exited);
    EXPECT_EQ(scratch.result.signal, GetParam());
    EXPECT_EQ(scratch.result.out, opens_ok);
    EXPECT_EQ(traced_calls(read_file(scratch.trace_path)),
              joined({inits, {open_call(1, 0, 0), open_call(2, 1, 0)}}));
    EXPECT_TRUE(fs::is_empty(scratch.run_dir));
}

INSTANTIATE_TEST_SUITE_P(during_the_settle, interrupted, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGINT    ? "SIGINT"
                                                : info.param == SIGTERM ? "SIGTERM"
                                                                        : "SIGHUP");
                         });

// The library's own signals, if any, reach a handler during the settle.
// Where they come every few milliseconds, each one costs an emulator a great
// deal, so the settle's length is bounded above only without such a storm; a
// settle that starts over at each signal never ends then, and the runner's
// deadline and the test's time limit catch that.
struct timing_case {
    const char *name;
    env_list env;
    bool bounded_above;
};

void PrintTo(const timing_case &row, std::ostream *out)
{
    *out << row.name;
}

class capture_timing : public testing::TestWithParam<timing_case> {};

TEST_P(capture_timing, settles_half_a_second_between_opens_and_grabs)
{
    run_in_scratch scratch;
    program_run request;
    request.env = GetParam().env;
    scratch.run(request);
    ASSERT_EQ(scratch.result.shell_status, 0) << scratch.result.out;

    const std::vector<long long> times = traced_times(read_file(scratch.trace_path));
    ASSERT_EQ(times.size(), 10U);
    const long long last_open = times[3];
    const long long first_grab = times[4];
    ASSERT_GE(last_open, 0);
    EXPECT_GE(first_grab - last_open, 500000);
    // Loose, so that a loaded machine stays well inside it; a settle that
    // restarts its whole delay at each signal, or is far too long, does not.
    if (GetParam().bounded_above) {
        EXPECT_LT(first_grab - last_open, 1500000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    stand_in, capture_timing,
    testing::Values(timing_case{"no_signals", {}, true},
                    timing_case{"alarm_every_5ms", {{"SPCDEV_SIM_ALARM_EVERY_MS", "5"}}, false},
                    timing_case{
                        "one_alarm_at_120ms", {{"SPCDEV_SIM_ALARM_AFTER_MS", "120"}}, true}),
    row_name);

// Each file gets its frame in exactly one write(2) of the whole frame.
// Where strace cannot trace, under qemu-user or wherever ptrace is refused,
// the count cannot be taken: the test says so and is skipped.
TEST(capture_cost, writes_each_frame_in_one_system_call)
{
    if (!strace_can_trace()) {
        GTEST_SKIP() << "strace cannot trace here (tried on true): ptrace is refused or "
                        "not implemented, as under qemu-user";
    }
    run_in_scratch scratch;
    const std::string syscalls = scratch.scratch.path + "/syscalls.strace";
    program_run request;
    request.wrapper = {"strace", "-f", "-qq", "-y", "-e", "trace=write", "-o", syscalls};
    scratch.run(request);
    ASSERT_EQ(scratch.result.shell_status, 0) << scratch.result.out << scratch.result.err;

    const std::regex write_call(R"(write\([0-9]+<([^>]*)>, .*, ([0-9]+)\) += (-?[0-9]+))");
    std::vector<std::pair<std::string, std::string>> cam0_writes;
    std::vector<std::pair<std::string, std::string>> cam1_writes;
    std::istringstream lines(read_file(syscalls));
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, write_call)) {
            continue;
        }
        const std::string target = fs::path(match[1].str()).filename().string();
        if (target == cam0_file) {
            cam0_writes.emplace_back(match[2].str(), match[3].str());
        } else if (target == cam1_file) {
            cam1_writes.emplace_back(match[2].str(), match[3].str());
        }
    }
    const std::vector<std::pair<std::string, std::string>> one_whole_frame = {
        {std::to_string(frame_bytes), std::to_string(frame_bytes)}};
    EXPECT_EQ(cam0_writes, one_whole_frame);
    EXPECT_EQ(cam1_writes, one_whole_frame);
}

// The stand-in tells of each malformed variable once a run, though it reads
// them at every call, and then goes on as without it: a test with a typo in
// a variable fails for it instead of passing for the wrong reason.
TEST(stand_in, tells_of_each_malformed_variable_once)
{
    scratch_dir scratch;
    program_run capture;
    capture.working_dir = scratch.path;
    capture.env = {{"SPCDEV_SIM_GRAB_NOISE_HOST0", "loud"},
                   {"SPCDEV_SIM_GRAB_NOISE_HOST1", "loud"},
                   {"SPCDEV_SIM_GRAB_ROWS_HOST0", "1080"},
                   {"SPCDEV_SIM_GRAB_PADDED_ROWS_HOST1", "1080"},
                   {"SPCDEV_SIM_GRAB_I420_HOST0", "2"},
                   {"SPCDEV_SIM_INIT_FAIL", "first"},
                   {"SPCDEV_SIM_GRAB_FAULT_HOST0", "crsh"},
                   {"SPCDEV_SIM_CLOSE_FAULT_HOST1", "Hang"},
                   {"SPCDEV_SIM_GRAB_BLANK_HOST1", "2"},
                   {"SPCDEV_SIM_OPEN_RESULT_HOST0", "-16@0"},
                   {"SPCDEV_SIM_GRAB_RESULT_HOST1", "-5@"},
                   {"SPCDEV_SIM_GRAB_RESULT_HOST0", "-5@5x"},
                   {"SPCDEV_SIM_RUN", "0"},
                   {"SPCDEV_SIM_TRACE", scratch.path + "/calls.trace"},
                   {"SPCDEV_SIM_TRACE_KEEP_OPEN", "yes"}};
    const program_result captured = run_program(capture);
    ASSERT_EQ(captured.shell_status, 0) << captured.out;
    EXPECT_EQ(captured.err, "spcdev stand-in: ignoring SPCDEV_SIM_INIT_FAIL=first\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_TRACE_KEEP_OPEN=yes\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_OPEN_RESULT_HOST0=-16@0\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_FAULT_HOST0=crsh\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_RESULT_HOST0=-5@5x\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_ROWS_HOST0=1080\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_NOISE_HOST0=loud\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_RUN=0\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_I420_HOST0=2\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_RESULT_HOST1=-5@\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_BLANK_HOST1=2\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_PADDED_ROWS_HOST1=1080\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_GRAB_NOISE_HOST1=loud\n"
                            "spcdev stand-in: ignoring SPCDEV_SIM_CLOSE_FAULT_HOST1=Hang\n");
    EXPECT_EQ(captured.out, opens_ok + grabs_ok + saved_both + "done\n");
    EXPECT_EQ(read_file(scratch.path + "/" + cam0_file), camera_frame(0));
    EXPECT_EQ(read_file(scratch.path + "/" + cam1_file), camera_frame(1));
}

// SPCDEV_SIM_RUN_COUNTER's file holds the number of the last run; a file
// that holds something else is told of, and so is a rate, of
// SPCDEV_SIM_ONLY_EVERY or a fault's own @K, with no number to count from:
// the faults then act in every run.
struct run_counter_case {
    const char *name;
    const char *counter; // the file's content before the run; null: no counter
    const char *every;
    const char *init_fail; // SPCDEV_SIM_INIT_FAIL, "1" or with a rate of its own
    std::string counter_after;
    int status; // SPCDEV_SIM_INIT_FAIL acts: 255
    std::string warnings;
};

void PrintTo(const run_counter_case &row, std::ostream *out)
{
    *out << row.name;
}

class run_counter : public testing::TestWithParam<run_counter_case> {};

TEST_P(run_counter, numbers_the_run_and_gates_the_faults)
{
    const run_counter_case &row = GetParam();
    scratch_dir scratch;
    program_run capture;
    capture.working_dir = scratch.path;
    const std::string counter = scratch.path + "/counter";
    capture.env = {{"SPCDEV_SIM_INIT_FAIL", row.init_fail}, {"SPCDEV_SIM_ONLY_EVERY", row.every}};
    if (row.counter != nullptr) {
        write_file(counter, row.counter);
        capture.env.emplace_back("SPCDEV_SIM_RUN_COUNTER", counter);
    }
    const program_result captured = run_program(capture);
    EXPECT_EQ(captured.shell_status, row.status) << captured.out;
    EXPECT_EQ(captured.err, std::regex_replace(row.warnings, std::regex("COUNTER_FILE"), counter));
    EXPECT_EQ(read_file(counter), row.counter_after);
}

const std::string no_number = ", with no run number (SPCDEV_SIM_RUN or SPCDEV_SIM_RUN_COUNTER): ";
const std::string every_unused = "spcdev stand-in: ignoring SPCDEV_SIM_ONLY_EVERY=2" + no_number +
                                 "the faults act in every run\n";

const std::vector<run_counter_case> run_counter_cases = {
    {"first_run", "", "2", "1", "1\n", 0, ""},
    {"second_run", "1\n", "2", "1", "2\n", 255, ""},
    {"third_run", "2", "2", "1", "3\n", 0, ""},
    {"every_run", "6\n", "1", "1", "7\n", 255, ""},
    {"malformed_counter", "seven\n", "2", "1", "seven\n", 255,
     "spcdev stand-in: ignoring SPCDEV_SIM_RUN_COUNTER=COUNTER_FILE\n" + every_unused},
    {"no_counter", nullptr, "2", "1", "", 255, every_unused},
    {"malformed_every", "", "0", "1", "1\n", 255,
     "spcdev stand-in: ignoring SPCDEV_SIM_ONLY_EVERY=0\n"},
    // A rate of its own, whatever SPCDEV_SIM_ONLY_EVERY says.
    {"own_rate_in_its_run", "1\n", "3", "1@2", "2\n", 255, ""},
    {"own_rate_between", "2\n", "3", "1@2", "3\n", 0, ""},
    {"own_rate_without_a_number", nullptr, "", "1@2", "", 255,
     "spcdev stand-in: ignoring the @2 of SPCDEV_SIM_INIT_FAIL=1@2" + no_number +
         "it acts in every run\n"},
    {"malformed_value_with_own_rate", nullptr, "", "one@2", "", 0,
     "spcdev stand-in: ignoring SPCDEV_SIM_INIT_FAIL=one@2\n"},
};

INSTANTIATE_TEST_SUITE_P(stand_in, run_counter, testing::ValuesIn(run_counter_cases),
                         [](const testing::TestParamInfo<run_counter_case> &info) {
                             return std::string(info.param.name);
                         });

// A counter that the run's number cannot be written back to gives no
// number: the next run would take the same one.
TEST(stand_in, takes_no_run_number_from_a_counter_it_cannot_write)
{
    scratch_dir scratch;
    program_run capture;
    capture.working_dir = scratch.path;
    capture.env = {{"SPCDEV_SIM_INIT_FAIL", "1"},
                   {"SPCDEV_SIM_ONLY_EVERY", "2"},
                   {"SPCDEV_SIM_RUN_COUNTER", "/dev/full"}};
    const program_result captured = run_program(capture);
    EXPECT_EQ(captured.shell_status, 255) << captured.out;
    EXPECT_EQ(captured.err,
              "spcdev stand-in: ignoring SPCDEV_SIM_RUN_COUNTER=/dev/full\n" + every_unused);
}

} // namespace
