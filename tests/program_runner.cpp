#include "program_runner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_config.h"

namespace {

std::vector<std::string> split_list(const std::string &list)
{
    std::vector<std::string> items;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ';')) {
        if (!item.empty()) {
            items.push_back(item);
        }
    }
    return items;
}

// Sets name=value, replacing an earlier entry of that name.
void set_variable(std::vector<std::string> *env, const std::string &name, const std::string &value)
{
    const std::string prefix = name + "=";
    for (std::string &entry : *env) {
        if (entry.rfind(prefix, 0) == 0) {
            entry = prefix + value;
            return;
        }
    }
    env->push_back(prefix + value);
}

// Sanitizer options add to those the test itself was given.
std::string with_asan_options(const std::string &options)
{
    const char *inherited = std::getenv("ASAN_OPTIONS");
    return inherited != nullptr && *inherited != '\0' ? std::string(inherited) + ":" + options
                                                      : options;
}

// The test's own environment without the stand-in's knobs, plus the run's.
std::vector<std::string> child_environment(const program_run &run)
{
    std::vector<std::string> env;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("SPCDEV_SIM_", 0) != 0 && text.rfind("LD_PRELOAD=", 0) != 0 &&
            text.rfind("QEMU_SET_ENV=", 0) != 0) {
            env.push_back(text);
        }
    }
    set_variable(&env, "LD_LIBRARY_PATH", standin_library_dir);
    if (run.failing_frame_calloc != 0) {
        set_variable(&env, "FRAME_CALLOC_FAIL", std::to_string(run.failing_frame_calloc));
        // Under an emulator the preload is for the emulated program, not the emulator.
        if (split_list(test_emulator).empty()) {
            set_variable(&env, "LD_PRELOAD", calloc_shim_path);
        } else {
            set_variable(&env, "QEMU_SET_ENV", std::string("LD_PRELOAD=") + calloc_shim_path);
        }
        // The sanitizer runtime otherwise insists on coming first.
        set_variable(&env, "ASAN_OPTIONS", with_asan_options("verify_asan_link_order=0"));
    }
    if (!run.wrapper.empty()) {
        // The leak checker cannot run under a tracer.
        set_variable(&env, "ASAN_OPTIONS", with_asan_options("detect_leaks=0"));
    }
    for (const auto &[name, value] : run.env) {
        set_variable(&env, name, value);
    }
    return env;
}

} // namespace

program_result run_program(const program_run &run)
{
    std::vector<std::string> command = run.wrapper;
    // A checker for every run of the program, valgrind for one.
    const char *checker = std::getenv("CAPTURE_TEST_WRAPPER");
    std::istringstream checker_words(checker != nullptr ? checker : "");
    for (std::string word; checker_words >> word;) {
        command.push_back(word);
    }
    for (const std::string &part : split_list(test_emulator)) {
        command.push_back(part);
    }
    command.emplace_back(program_path);
    command.insert(command.end(), run.args.begin(), run.args.end());
    const std::vector<std::string> env = child_environment(run);

    // exec takes char *const[] for strings it does not change.
    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (const std::string &part : command) {
        argv.push_back(const_cast<char *>(part.c_str())); // NOLINT(*-pro-type-const-cast)
    }
    argv.push_back(nullptr);
    std::vector<char *> envp;
    envp.reserve(env.size() + 1);
    for (const std::string &entry : env) {
        envp.push_back(const_cast<char *>(entry.c_str())); // NOLINT(*-pro-type-const-cast)
    }
    envp.push_back(nullptr);

    scratch_dir output;
    const std::string out_path = output.path + "/stdout";
    const std::string err_path = output.path + "/stderr";

    program_result result;
    const pid_t pid = fork();
    if (pid < 0) {
        return result;
    }
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
            chdir(run.working_dir.c_str()) != 0) {
            _exit(127);
        }
        if (run.file_size_limit != 0) {
            const rlimit limit = {static_cast<rlim_t>(run.file_size_limit),
                                  static_cast<rlim_t>(run.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(127);
            }
        }
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return result;
    }
    result.exited = WIFEXITED(status);
    result.shell_status = result.exited ? WEXITSTATUS(status) : -1;
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

scratch_dir::scratch_dir()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dual_mipi_min_test.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
        path = pattern;
    }
}

scratch_dir::~scratch_dir()
{
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

std::string read_file(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
