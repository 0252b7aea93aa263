/*
 * Runs check_files inside the calling process and returns what it reported as a program_result.
 * check_in_process turns the arguments into options and file names, enters the given directory,
 * collects the report in memory and standard error in a temporary file, then puts both back. The
 * working directory and the error descriptor belong to the whole process, so calls must not
 * overlap in several threads. Apart from that, a constructor may replace the process with a
 * wrapped copy of itself before main runs.
 */
#include "in_process_check.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../checker/check_files.h"

namespace {

// A side as the checker takes it: digits, no leading zero, even, at least 2.
long parse_side(const std::string &text)
{
    // The length test keeps std::stol within range: at most five digits reach it, so it cannot
    // throw. "1920" gives 1920, while "1921" (odd), "0640" (leading zero) and "16386" (too large)
    // all give 0, which stands for refused.
    const bool digits = !text.empty() && text[0] != '0' &&
                        text.find_first_not_of("0123456789") == std::string::npos &&
                        text.size() < 6;
    const long side = digits ? std::stol(text) : 0;
    return side >= 2 && side % 2 == 0 && side <= 16384 ? side : 0;
}

// "1920x1080" into geometry; false for anything the checker would refuse.
bool parse_size(const std::string &text, frame_geometry *geometry)
{
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) {
        return false;
    }
    const long width = parse_side(text.substr(0, cross));
    // A second x stays in the height text, so "1920x1080x2" is refused because "1080x2" is not all
    // digits.
    const long height = parse_side(text.substr(cross + 1));
    *geometry = {width, height};
    return width != 0 && height != 0;
}

// What a call wrote to a descriptor: it goes to a file of its own, then
// back.
struct captured_descriptor {
    int descriptor;
    int saved;
    std::FILE *file;
};

captured_descriptor capture(int descriptor)
{
    std::FILE *file = std::tmpfile();
    const int saved = dup(descriptor);
    // Text still buffered from before the call must leave for the old target first, or it would
    // turn up in the captured text.
    static_cast<void>(std::fflush(nullptr));
    if (file != nullptr && saved >= 0) {
        static_cast<void>(dup2(fileno(file), descriptor));
    }
    return {descriptor, saved, file};
}

std::string release(captured_descriptor captured)
{
    // Flushed while the descriptor still points at the file, so that buffered output of the call
    // is captured too.
    static_cast<void>(std::fflush(nullptr));
    std::string text;
    if (captured.file != nullptr && captured.saved >= 0) {
        static_cast<void>(dup2(captured.saved, captured.descriptor));
        // The duplicated descriptor shares the file's offset, which the writes left at their end.
        std::rewind(captured.file);
        for (int byte = std::fgetc(captured.file); byte != EOF; byte = std::fgetc(captured.file)) {
            text.push_back(static_cast<char>(byte));
        }
    }
    if (captured.saved >= 0) {
        close(captured.saved);
    }
    if (captured.file != nullptr) {
        static_cast<void>(std::fclose(captured.file));
    }
    return text;
}

// Under CAPTURE_TEST_WRAPPER (valgrind, as the memcheck preset sets it),
// which every run of a program of the project's goes through, the checks
// this process makes go through it too: the test program starts itself
// again under it, once, before its tests.
__attribute__((constructor)) void run_under_test_wrapper()
{
    const char *wrapper = std::getenv("CAPTURE_TEST_WRAPPER");
    // The variable set just before execvp survives into the new image and stops it from starting
    // itself again without end.
    if (wrapper == nullptr || *wrapper == '\0' ||
        std::getenv("IN_PROCESS_CHECK_WRAPPED") != nullptr) {
        return;
    }
    std::vector<std::string> words;
    std::istringstream wrapper_words(wrapper);
    for (std::string word; wrapper_words >> word;) {
        words.push_back(word);
    }
    std::array<char, 4096> self{};
    const ssize_t self_length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (self_length <= 0) {
        return;
    }
    words.emplace_back(self.data(), static_cast<std::size_t>(self_length));
    std::ifstream command_line("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    // Arguments in cmdline end in a null byte; the first is the program's name, already replaced
    // by the resolved path.
    for (bool first = true; std::getline(command_line, argument, '\0'); first = false) {
        if (!first) {
            words.push_back(argument);
        }
    }
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &word : words) {
        // These pointers lead into the strings of words, which must not change from here on.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    static_cast<void>(setenv("IN_PROCESS_CHECK_WRAPPED", "1", 1));
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    std::_Exit(127);
}

} // namespace

program_result check_in_process(const std::string &dir, const std::vector<std::string> &args)
{
    program_result result;
    check_options options{};
    options.geometry = {1920, 1080};
    std::vector<const char *> names;
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string &arg = args[index];
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--size" && index + 1 < args.size() &&
                   parse_size(args[index + 1], &options.geometry)) {
            ++index;
        } else if (arg.rfind("--size=", 0) == 0 && parse_size(arg.substr(7), &options.geometry)) {
        } else if (!arg.empty() && arg[0] != '-') {
            // Borrowed from args, which outlives the check.
            names.push_back(arg.c_str());
        } else {
            ADD_FAILURE() << "not a check to make in the test's process: " << arg
                          << " (run_checker runs the program)";
            return result;
        }
    }
    static const std::vector<const char *> capture_files = {"cam0_1920x1080_nv12.yuv",
                                                            "cam1_1920x1080_nv12.yuv"};
    if (names.empty()) {
        names = capture_files;
    }
    // Held open so that fchdir can return here even when dir is a relative path.
    const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0 || chdir(dir.c_str()) != 0) {
        ADD_FAILURE() << "cannot check in " << dir << ": " << std::strerror(errno);
        return result;
    }
    char *out = nullptr;
    std::size_t length = 0;
    std::FILE *report = open_memstream(&out, &length);
    const captured_descriptor error = capture(STDERR_FILENO);
    const int status = report != nullptr ? check_files(options, names.data(), names.size(), report)
                                         : check_status_trouble;
    // Closing the stream is what makes out and length final, so it comes before they are read.
    const bool written = report != nullptr && std::fclose(report) == 0;
    result.err = release(error);
    if (fchdir(here) != 0) {
        ADD_FAILURE() << "cannot go back from " << dir;
    }
    close(here);
    result.exited = true;
    result.shell_status = written ? status : check_status_trouble;
    if (out != nullptr) {
        result.out.assign(out, length);
    }
    std::free(out);
    return result;
}
