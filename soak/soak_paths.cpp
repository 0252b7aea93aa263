/*
 * Settles absolute paths for the program and the library a run needs, and builds the environment
 * it is started with. find_program and find_tracer test a candidate's kind and access before
 * realpath resolves it, and the first candidate that passes ends the search. The soak's own
 * directory is tried first, and the PATH or a directory set at build time comes after it.
 * make_run_environment copies environ entry by entry, and the copy belongs to the caller until
 * free_environment.
 */
#include "soak_paths.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

extern char **environ; // NOLINT(readability-redundant-declaration)

namespace {

// The S_ISREG test is needed because access with X_OK also succeeds for a directory that may be
// searched.
bool is_executable_file(const char *path)
{
    struct stat status {};
    return stat(path, &status) == 0 && S_ISREG(status.st_mode) && access(path, X_OK) == 0;
}

bool is_readable_file(const char *path)
{
    struct stat status {};
    return stat(path, &status) == 0 && S_ISREG(status.st_mode) && access(path, R_OK) == 0;
}

// The path made absolute, so that a run in its own directory finds it.
bool absolute(const char *path, path_text *resolved)
{
    // realpath fails for a path that does not exist, and wants room for PATH_MAX bytes, which is
    // 4096 on Linux, the size of path_text.
    return realpath(path, resolved->data()) != nullptr;
}

bool join(const char *directory, const char *name, path_text *path)
{
    const int length = std::snprintf(path->data(), path->size(), "%s/%s", directory, name);
    return length >= 0 && static_cast<std::size_t>(length) < path->size();
}

// name in each directory of the PATH in turn.
bool find_on_path(const char *name, path_text *program)
{
    const char *search = std::getenv("PATH");
    if (search == nullptr) {
        return false;
    }
    path_text directory{};
    while (*search != '\0') {
        const char *end = std::strchr(search, ':');
        const std::size_t length =
            end != nullptr ? static_cast<std::size_t>(end - search) : std::strlen(search);
        // An entry too long for the buffer is passed over and the search goes on with the next.
        if (length + 1 < directory.size()) {
            // An empty entry stands for the current directory, as the shell reads it.
            std::memcpy(directory.data(), length == 0 ? "." : search, length == 0 ? 1 : length);
            directory[length == 0 ? 1 : length] = '\0';
            path_text candidate{};
            if (join(directory.data(), name, &candidate) && is_executable_file(candidate.data())) {
                return absolute(candidate.data(), program);
            }
        }
        search += length;
        if (*search == ':') {
            ++search;
        }
    }
    return false;
}

// The program that argv[0] names: a path as it stands, a name on the PATH,
// as the shell found it.
bool locate_invoked(const char *invoked, path_text *program)
{
    if (invoked == nullptr || *invoked == '\0') {
        return false;
    }
    return std::strchr(invoked, '/') != nullptr ? absolute(invoked, program)
                                                : find_on_path(invoked, program);
}

} // namespace

bool own_directory(const char *invoked, path_text *directory)
{
    // readlink writes no ending null, so one byte is held back for it.
    const ssize_t length = readlink("/proc/self/exe", directory->data(), directory->size() - 1);
    if (length > 0) {
        (*directory)[static_cast<std::size_t>(length)] = '\0';
    } else if (!locate_invoked(invoked, directory)) {
        return false;
    }
    // The buffer holds the program's whole path until it is cut here: "/usr/bin/soak" becomes
    // "/usr/bin". A program in the root directory leaves an empty text, from which join still
    // makes "/name".
    char *slash = std::strrchr(directory->data(), '/');
    if (slash == nullptr) {
        return false;
    }
    *slash = '\0';
    return true;
}

bool find_program(const char *invoked, const char *given, path_text *program)
{
    // A path that fails here is not looked for elsewhere, so a mistyped one is not replaced by a
    // program of the same name on the PATH.
    if (std::strchr(given, '/') != nullptr) {
        return is_executable_file(given) && absolute(given, program);
    }
    path_text directory{};
    path_text beside{};
    if (own_directory(invoked, &directory) && join(directory.data(), given, &beside) &&
        is_executable_file(beside.data())) {
        return absolute(beside.data(), program);
    }
    return find_on_path(given, program);
}

bool find_tracer(const char *invoked, const char *given, path_text *tracer)
{
    // A tracer that was asked for is the only one tried; the places below serve when none was
    // given.
    if (given != nullptr) {
        return is_readable_file(given) && absolute(given, tracer);
    }
    path_text directory{};
    if (own_directory(invoked, &directory)) {
        const std::array<const char *, 2> places = {"../lib/dual_mipi_min", "camera_lib/trace"};
        for (const char *place : places) {
            path_text candidate{};
            path_text inside{};
            // From /opt/bin the first place gives
            // "/opt/bin/../lib/dual_mipi_min/libspcdev_trace.so", and absolute takes the ".." out.
            if (join(directory.data(), place, &inside) &&
                join(inside.data(), tracer_name, &candidate) &&
                is_readable_file(candidate.data())) {
                return absolute(candidate.data(), tracer);
            }
        }
    }
#ifdef SOAK_TRACER_DIR
    // Where nothing tells where the soak lies, nor where it was installed.
    path_text installed{};
    if (join(SOAK_TRACER_DIR, tracer_name, &installed) && is_readable_file(installed.data())) {
        return absolute(installed.data(), tracer);
    }
#endif
    return false;
}

namespace {

// The stand-in's run counter, where its FILE is relative, made relative to
// where the soak started: each run works in a directory of its own, which
// would give each its own counter, every run then run 1. Any other entry
// as it is; null without memory.
char *with_counter_from_here(const char *entry)
{
    constexpr const char *counter = "SPCDEV_SIM_RUN_COUNTER=";
    const std::size_t prefix = std::strlen(counter);
    std::array<char, 4096> here{};
    // An absolute or empty value needs no change, and without a known working directory the entry
    // is copied unchanged.
    if (std::strncmp(entry, counter, prefix) != 0 || entry[prefix] == '/' ||
        entry[prefix] == '\0' || getcwd(here.data(), here.size()) == nullptr) {
        return strdup(entry);
    }
    // The 2 is for the slash and the ending null: the value "n" under /tmp makes 24 + 4 + 2 = 30
    // bytes.
    const std::size_t length = std::strlen(entry) + std::strlen(here.data()) + 2;
    auto *absolute = static_cast<char *>(std::malloc(length));
    if (absolute != nullptr) {
        static_cast<void>(
            std::snprintf(absolute, length, "%s%s/%s", counter, here.data(), entry + prefix));
    }
    return absolute;
}

} // namespace

char **make_run_environment(const char *tracer, const char *trace_file)
{
    std::size_t count = 0;
    while (environ[count] != nullptr) {
        ++count;
    }
    // Room for the copied entries, the two added for the tracer and the ending null. calloc's
    // zeros keep the list ended at each step, so free_environment can take it half filled.
    auto **environment = static_cast<char **>(std::calloc(count + 3, sizeof(char *)));
    if (environment == nullptr) {
        return nullptr;
    }
    std::size_t kept = 0;
    const char *preloaded = nullptr;
    for (std::size_t index = 0; index < count; ++index) {
        const char *entry = environ[index];
        // The old entry is left out and its value kept to go behind the tracer; left in,
        // LD_PRELOAD would stand in the list twice.
        if (tracer != nullptr && std::strncmp(entry, "LD_PRELOAD=", 11) == 0) {
            preloaded = entry + 11;
            continue;
        }
        if (tracer != nullptr && std::strncmp(entry, "SPCDEV_TRACE_FILE=", 18) == 0) {
            continue;
        }
        environment[kept] = with_counter_from_here(entry);
        if (environment[kept++] == nullptr) {
            free_environment(environment);
            return nullptr;
        }
    }
    if (tracer != nullptr) {
        const bool more = preloaded != nullptr && *preloaded != '\0';
        // The first 1 is for the colon, spare when nothing was preloaded: "/t.so" in front of
        // "/a.so" takes 11 + 5 + 1 + 5 + 1 = 23 bytes.
        const std::size_t length = std::strlen("LD_PRELOAD=") + std::strlen(tracer) + 1 +
                                   (more ? std::strlen(preloaded) : 0) + 1;
        auto *preload = static_cast<char *>(std::malloc(length));
        const std::size_t trace_length =
            std::strlen("SPCDEV_TRACE_FILE=") + std::strlen(trace_file) + 1;
        auto *trace = static_cast<char *>(std::malloc(trace_length));
        // Neither string is in the list yet, so free_environment would not reach them.
        if (preload == nullptr || trace == nullptr) {
            std::free(preload);
            std::free(trace);
            free_environment(environment);
            return nullptr;
        }
        environment[kept++] = preload;
        environment[kept++] = trace;
        static_cast<void>(std::snprintf(preload, length, "LD_PRELOAD=%s%s%s", tracer,
                                        more ? ":" : "", more ? preloaded : ""));
        static_cast<void>(std::snprintf(trace, trace_length, "SPCDEV_TRACE_FILE=%s", trace_file));
    }
    return environment;
}

void free_environment(char **environment)
{
    if (environment == nullptr) {
        return;
    }
    for (char **entry = environment; *entry != nullptr; ++entry) {
        std::free(*entry);
    }
    std::free(static_cast<void *>(environment));
}
