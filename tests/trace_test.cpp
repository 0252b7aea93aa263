// The call tracer preloaded in front of the stand-in: it changes nothing of a
// run, and its lines tell the calls, their arguments and results, a call
// that never returned, and a frame that came back all zero.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program_runner.h"
#include "stand_in.h"
#include "test_config.h"

namespace {

namespace fs = std::filesystem;

using env_list = std::vector<std::pair<std::string, std::string>>;

// The last line counts whether or not a newline ends it, and a closing newline adds no empty line
// after it: "a\nb" and "a\nb\n" both give two lines, and empty text gives none. Tests that count
// trace lines rely on this.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The tracer's lines in the stand-in's own spelling of the same calls, each
// start line joined with its return line, and each handle named h1, h2, ...
// in the order the creations returned them.
std::vector<std::string> as_stand_in_calls(const std::string &trace)
{
    static const std::regex start_init("@[0-9]+us start sp_init_vio_module");
    static const std::regex return_init("@[0-9]+us return sp_init_vio_module -> (\\S+) took=.*");
    static const std::regex start_open(
        "@[0-9]+us start sp_open_camera_v2 vio=(\\S+) option0=(\\S+) "
        "host=(\\S+) option1=(\\S+) params=(\\S+) width=(\\S+) "
        "height=(\\S+)");
    static const std::regex start_grab(
        "@[0-9]+us start sp_vio_get_frame vio=(\\S+) frame=(\\S+) width=(\\S+) height=(\\S+) "
        "option=(\\S+)");
    static const std::regex start_handle("@[0-9]+us start (sp_vio_close|sp_release_vio_module) "
                                         "vio=(\\S+)");
    // The return line of the calls other than a creation. The first group is the result itself;
    // the optional second group lets extra fields, such as a grab's frame state and checksum,
    // stand between the result and the time taken.
    static const std::regex result("@[0-9]+us return \\S+ .*-> (\\S+)( .*)? took=[0-9]+us");
    std::map<std::string, std::string> handle_names;
    // An address no creation returned shows as "unknown", since a raw address would differ from
    // run to run and could not be compared.
    const auto handle = [&handle_names](const std::string &pointer) {
        const auto found = handle_names.find(pointer);
        return found != handle_names.end() ? found->second : "unknown";
    };
    std::vector<std::string> calls;
    const std::vector<std::string> lines = lines_of(trace);
    // Lines are taken two at a time, a start and the return after it, which holds as long as calls
    // do not overlap. The bound keeps index + 1 inside the vector, so empty text gives no calls
    // and a lone last start line is left out.
    for (std::size_t index = 0; index + 1 < lines.size(); index += 2) {
        const std::string &start = lines[index];
        const std::string &end = lines[index + 1];
        std::smatch got;
        std::smatch returned;
        // Creations come first and on their own, because their result is an address that has to be
        // given a name before later calls can refer to it.
        if (std::regex_match(start, start_init) && std::regex_match(end, returned, return_init)) {
            std::string name = "null";
            // A failed creation takes no number. The map's size is read before the insertion, so
            // the first handle is h1 and, after a null, the next one that succeeds still gets the
            // next free number.
            if (returned[1] != "(nil)") {
                name = "h" + std::to_string(handle_names.size() + 1);
                handle_names[returned[1]] = name;
            }
            calls.push_back("sp_init_vio_module -> " + name);
            continue;
        }
        if (!std::regex_match(end, returned, result)) {
            calls.push_back("unpaired: " + start);
            continue;
        }
        const std::string outcome = " -> " + returned[1].str();
        if (std::regex_match(start, got, start_open)) {
            calls.push_back("sp_open_camera_v2 " + handle(got[1]) + " " + got[2].str() + " " +
                            got[3].str() + " " + got[4].str() + " " + got[5].str() + " " +
                            got[6].str() + " " + got[7].str() + outcome);
        } else if (std::regex_match(start, got, start_grab)) {
            // The frame's address also varies between runs, so only whether it was null is kept;
            // "(nil)" is how the trace spells a null pointer.
            calls.push_back("sp_vio_get_frame " + handle(got[1]) +
                            (got[2] == "(nil)" ? " null " : " frame ") + got[3].str() + " " +
                            got[4].str() + " " + got[5].str() + outcome);
        } else if (std::regex_match(start, got, start_handle)) {
            calls.push_back(got[1].str() + " " + handle(got[2]) + outcome);
        } else {
            // A start line of no expected form is kept in the list rather than dropped, so that a
            // comparison fails and shows the line itself.
            calls.push_back("unknown: " + start);
        }
    }
    return calls;
}

// The 64-bit FNV-1a checksum, as the tracer prints it.
std::string fnv1a64(const std::string &bytes)
{
    // Starts from the FNV offset basis, which is also the result for empty input. Each byte is
    // xored in before the multiplication, the order that makes it 1a, and the product wraps modulo
    // 2^64 as unsigned arithmetic does. Without the cast a signed char of 0x80 would widen to
    // 0xffffffffffffff80 and change the upper bits too.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3ULL;
    }
    std::ostringstream text;
    text << std::hex;
    // Pads to 16 digits, so 0x1a would read 000000000000001a. The width holds for the next output
    // alone, so it has to be set just before the hash is written.
    text.width(16);
    text.fill('0');
    text << hash;
    return text.str();
}

// One scratch directory with the program's working directory and both logs side by side in it. The
// scratch member must stay first: members are initialised in order of declaration, and the paths
// below are built from it.
struct traced_run {
    scratch_dir scratch;
    std::string run_dir = scratch.path + "/run";
    std::string calls_path = scratch.path + "/calls.trace";
    std::string tracer_path = scratch.path + "/tracer.log";
    program_result result;

    traced_run() { fs::create_directory(run_dir); }

    // The tracer writes to tracer_path unless told otherwise.
    void run(program_run request, bool with_tracer)
    {
        // The request is a copy, so what is added here does not pile up in the caller's, which can
        // be passed to several runs.
        request.working_dir = run_dir;
        request.env.emplace_back("SPCDEV_SIM_TRACE", calls_path);
        // Without the tracer, a preload or trace file the caller has set is left as it is; the
        // tests that need another arrangement pass false and set their own.
        if (with_tracer) {
            request.preload = trace_library_path;
            request.env.emplace_back("SPCDEV_TRACE_FILE", tracer_path);
        }
        result = run_program(request);
    }
};

struct trace_case {
    const char *name;
    env_list env;
    int failing_frame_calloc;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// trace_case. It makes a failure show the row's name instead of its raw bytes.
void PrintTo(const trace_case &row, std::ostream *out)
{
    *out << row.name;
}

class tracer : public testing::TestWithParam<trace_case> {};

// Runs the same request twice, without and with the tracer, each in its own scratch directory, and
// compares exit status, output, saved files and calls.
TEST_P(tracer, changes_nothing_and_records_each_call)
{
    const trace_case &row = GetParam();
    program_run request;
    request.env = row.env;
    request.failing_frame_calloc = row.failing_frame_calloc;
    traced_run plain;
    plain.run(request, false);
    traced_run traced;
    traced.run(request, true);

    // If the plain run did not exit normally there is nothing sound to compare with, so the test
    // stops here.
    ASSERT_TRUE(plain.result.exited);
    EXPECT_TRUE(traced.result.exited);
    EXPECT_EQ(traced.result.shell_status, plain.result.shell_status);
    EXPECT_EQ(traced.result.out, plain.result.out);
    EXPECT_EQ(traced.result.err, "");
    for (const std::string &file : {cam0_file, cam1_file}) {
        const std::string plain_file = plain.run_dir + "/" + file;
        const std::string traced_file = traced.run_dir + "/" + file;
        EXPECT_EQ(fs::exists(traced_file), fs::exists(plain_file)) << file;
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not two whole
        // binary frames.
        EXPECT_TRUE(read_file(traced_file) == read_file(plain_file)) << file << " differs";
    }
    const std::vector<std::string> stand_in_calls = traced_calls(read_file(traced.calls_path));
    EXPECT_EQ(traced_calls(read_file(plain.calls_path)), stand_in_calls);
    EXPECT_EQ(as_stand_in_calls(read_file(traced.tracer_path)), stand_in_calls);
    // The time since the first call: the first line's is 0.
    EXPECT_EQ(read_file(traced.tracer_path).rfind("@0us start sp_init_vio_module\n", 0), 0U);
}

// One run to the end and three that fail at different points, so that the error paths are traced
// too. The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    stand_in, tracer,
    testing::Values(trace_case{"completes", {}, 0},
                    trace_case{"cam0_open_fails", {{"SPCDEV_SIM_OPEN_RESULT_HOST0", "-5"}}, 0},
                    trace_case{"cam1_grab_fails", {{"SPCDEV_SIM_GRAB_RESULT_HOST1", "2"}}, 0},
                    trace_case{"no_buffers", {}, 1}),
    [](const testing::TestParamInfo<trace_case> &info) { return std::string(info.param.name); });

// Passing false keeps SPCDEV_TRACE_FILE from being added, while the preload set by hand still
// loads the tracer. Its lines then arrive in the captured standard error.
TEST(tracer, writes_to_standard_error_without_a_trace_file)
{
    traced_run traced;
    program_run request;
    request.preload = trace_library_path;
    traced.run(request, false);

    EXPECT_EQ(traced.result.shell_status, 0);
    EXPECT_EQ(traced.result.out, "sp_open_camera_v2 cam0(host0) ret=0\n"
                                 "sp_open_camera_v2 cam1(host1) ret=0\n"
                                 "sp_vio_get_frame cam0 ret=0\n"
                                 "sp_vio_get_frame cam1 ret=0\n"
                                 "saved cam0_1920x1080_nv12.yuv\n"
                                 "saved cam1_1920x1080_nv12.yuv\n"
                                 "done\n");
    EXPECT_EQ(as_stand_in_calls(traced.result.err), traced_calls(read_file(traced.calls_path)));
}

// A call that crashes is the last one started, and never returned.
TEST(tracer, leaves_a_crashing_call_as_its_last_line)
{
    traced_run traced;
    program_run request;
    request.env = {{"SPCDEV_SIM_GRAB_FAULT_HOST0", "crash"}};
    traced.run(request, true);

    EXPECT_EQ(traced.result.signal, SIGSEGV);
    const std::vector<std::string> lines = lines_of(read_file(traced.tracer_path));
    // Four calls that returned give eight lines, and the start of the crashing grab is the ninth.
    // The assertion also keeps lines.back() from being used on an empty vector.
    ASSERT_EQ(lines.size(), 9U) << read_file(traced.tracer_path);
    EXPECT_TRUE(
        std::regex_match(lines.back(), std::regex("@[0-9]+us start sp_vio_get_frame vio=\\S+ "
                                                  "frame=\\S+ width=1920 height=1080 option=2000")))
        << lines.back();
}

// A grab that returns 0 but leaves the frame untouched shows as an all-zero
// frame; the other camera's, whose last half holds 0 alone (its luma plane
// without chroma), shows as data, with its frame's checksum.
TEST(tracer, flags_a_frame_left_all_zero)
{
    traced_run traced;
    program_run request;
    request.env = {{"SPCDEV_SIM_GRAB_BLANK_HOST0", "1"}, {"SPCDEV_SIM_GRAB_LUMA_ONLY_HOST1", "1"}};
    traced.run(request, true);
    ASSERT_EQ(traced.result.shell_status, 0);

    std::vector<std::string> grab_returns;
    for (const std::string &line : lines_of(read_file(traced.tracer_path))) {
        // The spaces and the word "return" leave out the grabs' start lines.
        if (line.find(" return sp_vio_get_frame ") != std::string::npos) {
            grab_returns.push_back(line);
        }
    }
    ASSERT_EQ(grab_returns.size(), 2U);
    const std::string zeros(frame_bytes, '\0');
    // The space after the checksum makes the match cover its last digit as well.
    EXPECT_NE(grab_returns[0].find(" -> 0 frame=zero fnv1a64=" + fnv1a64(zeros) + " "),
              std::string::npos)
        << grab_returns[0];
    std::string luma_only = camera_frame(1);
    // In NV12 the luma plane is the first two thirds and the chroma the last third: for 1920x1080,
    // 2073600 bytes and then 1036800. Zeroing the last third rebuilds the frame the tracer should
    // have summed.
    luma_only.replace(frame_bytes * 2 / 3, frame_bytes / 3, frame_bytes / 3, '\0');
    EXPECT_NE(grab_returns[1].find(" -> 0 frame=data fnv1a64=" + fnv1a64(luma_only) + " "),
              std::string::npos)
        << grab_returns[1];
}

// A second run traced into the same file adds its lines after the first's.
TEST(tracer, appends_a_second_run_to_the_same_file)
{
    traced_run traced;
    program_run request;
    traced.run(request, true);
    ASSERT_EQ(traced.result.shell_status, 0);
    // Both logs are read before the second run, since their lengths mark where that run's lines
    // begin.
    const std::string first_run = read_file(traced.tracer_path);
    const std::string first_calls = read_file(traced.calls_path);
    ASSERT_FALSE(first_run.empty());

    traced.run(request, true);
    ASSERT_EQ(traced.result.shell_status, 0);
    const std::string both_runs = read_file(traced.tracer_path);
    // Must hold before the cuts below, as substr throws when its start lies past the end.
    ASSERT_GT(both_runs.size(), first_run.size());
    EXPECT_EQ(both_runs.substr(0, first_run.size()), first_run) << "the first run was overwritten";
    const std::string second_calls = read_file(traced.calls_path).substr(first_calls.size());
    // Only the second run's part is translated, so its handles are numbered from h1 again.
    EXPECT_EQ(as_stand_in_calls(both_runs.substr(first_run.size())), traced_calls(second_calls));
}

// Each line reaches the trace in one write(2), so that a crash or a kill
// never leaves part of a line, and runs that share a file never mix theirs.
TEST(tracer, writes_each_line_in_one_system_call)
{
    if (!strace_can_trace()) {
        GTEST_SKIP() << "strace cannot trace here (tried on true): ptrace is refused or "
                        "not implemented, as under qemu-user";
    }
    traced_run traced;
    const std::string syscalls = traced.scratch.path + "/syscalls.strace";
    program_run request;
    // -y prints the path beside each descriptor, which the pattern below needs to pick out the
    // trace file. -s 1024 keeps strace from cutting strings at its default of 32 characters, and
    // -o keeps its report out of the program's standard error.
    request.wrapper = {"strace", "-f", "-qq",         "-y", "-s",
                       "1024",   "-e", "trace=write", "-o", syscalls};
    traced.run(request, true);
    ASSERT_EQ(traced.result.shell_status, 0) << traced.result.err;

    // strace shows a write's bytes in C escapes, a newline as \n.
    const std::regex to_trace(
        R"re(write\([0-9]+<[^>]*/tracer\.log>, "(.*)", [0-9]+\) += [0-9]+)re");
    // No backslash is allowed before the final \n, so a write holding two lines, or a piece
    // without its newline, does not match.
    const std::regex one_line(R"(@[0-9]+us (start|return) [^\\]*\\n)");
    std::size_t writes = 0;
    std::istringstream lines(read_file(syscalls));
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // A search, not a full match, because with -f strace may put a process id before the call.
        if (std::regex_search(line, match, to_trace)) {
            ++writes;
            EXPECT_TRUE(std::regex_match(match[1].str(), one_line)) << line;
        }
    }
    // As many writes as lines means none reached the file by a way the pattern missed; 20 is ten
    // calls with a start and a return each.
    EXPECT_EQ(writes, lines_of(read_file(traced.tracer_path)).size());
    EXPECT_EQ(writes, 20U);
}

// Put in the library's place instead of in front of it, the tracer finds no
// next definition: it says so once and ends the process.
TEST(tracer, ends_the_process_clearly_without_a_library_behind_it)
{
    traced_run traced;
    const std::string in_place = traced.scratch.path + "/in_place";
    fs::create_directory(in_place);
    // Under the library's own name and first on the search path, the copy is what the loader gives
    // the program as its library.
    fs::copy_file(trace_library_path, in_place + "/libspcdev.so");
    program_run request;
    request.env = {{"LD_LIBRARY_PATH", in_place}, {"SPCDEV_TRACE_FILE", traced.tracer_path}};
    traced.run(request, false);

    ASSERT_TRUE(traced.result.exited);
    EXPECT_EQ(traced.result.shell_status, 127);
    EXPECT_EQ(traced.result.out, "");
    EXPECT_NE(traced.result.err.find(
                  "libspcdev_trace: no libspcdev.so after the tracer defines sp_init_vio_module"),
              std::string::npos)
        << traced.result.err;
    const std::vector<std::string> lines = lines_of(read_file(traced.tracer_path));
    // A single line: the error is recorded once, with no start line for the call before it.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex("@[0-9]+us error sp_init_vio_module: no libspcdev.so after the "
                             "tracer defines it")))
        << lines[0];
}

} // namespace
