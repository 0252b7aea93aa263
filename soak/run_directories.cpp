/*
 * Makes, names, inspects and clears the directories a soak writes to. make_soak_directory fills
 * the caller's path_text, name_run_directory builds a run's path under the soak's directory, and
 * make_run_directory creates it. has_frames, remove_frames and remove_run_directory later take a
 * run's path, the last two sharing remove_files. Nothing is remembered between calls, and what
 * cannot be removed is passed over in silence.
 */
#include "run_directories.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../formatted_output.h"

namespace {

constexpr const char *soak_name = "dual_mipi_min_soak";

// Makes the last part of path alone, so a missing parent is a failure. With may_exist, a directory
// already there counts as made, but a file of that name does not.
bool make_directory(const char *path, bool may_exist)
{
    if (mkdir(path, 0755) == 0) {
        return true;
    }
    // Kept before stat and print_error run, as either may change errno and the message needs
    // mkdir's reason.
    const int reason = errno;
    struct stat status {};
    if (may_exist && reason == EEXIST && stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        return true;
    }
    print_error("%s: cannot make the directory %s: %s\n", soak_name, path,
                reason == EEXIST ? "it exists already" : std::strerror(reason));
    return false;
}

bool ends_with(const char *text, const char *end)
{
    const std::size_t length = std::strlen(text);
    const std::size_t end_length = std::strlen(end);
    // The lengths are compared first, since a text shorter than end would put the pointer before
    // its start.
    return length >= end_length && std::strcmp(text + length - end_length, end) == 0;
}

// A frame the capture saved, whole or not.
bool is_frame_file(const char *name)
{
    return ends_with(name, ".yuv");
}

// The checker's picture of a frame.
bool is_picture_file(const char *name)
{
    return ends_with(name, ".png");
}

// Removes the regular files in directory, or its frames alone.
void remove_files(const char *directory, bool frames_only)
{
    DIR *listing = opendir(directory);
    if (listing == nullptr) {
        return;
    }
    // Names are removed relative to this descriptor, so no path is built that could be too long.
    // It belongs to listing and closedir closes it.
    const int descriptor = dirfd(listing);
    // readdir_r is deprecated; the soak reads one directory at a time, in one thread.
    // cppcheck-suppress readdirCalled
    for (const dirent *entry = readdir(listing); entry != nullptr; entry = readdir(listing)) {
        const char *name = static_cast<const char *>(entry->d_name);
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        if (!frames_only || is_frame_file(name) || is_picture_file(name)) {
            // Without AT_REMOVEDIR a subdirectory is not removed, and a failure does not stop the
            // loop.
            static_cast<void>(unlinkat(descriptor, name, 0));
        }
    }
    closedir(listing);
}

} // namespace

bool make_soak_directory(const char *given, path_text *directory)
{
    if (given != nullptr) {
        const int length = std::snprintf(directory->data(), directory->size(), "%s", given);
        // snprintf returns the length it wanted, so a length equal to the size is already cut
        // short by the null.
        if (length < 0 || static_cast<std::size_t>(length) >= directory->size()) {
            print_error("%s: the directory's name is too long\n", soak_name);
            return false;
        }
        return make_directory(directory->data(), true);
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr ||
        std::strftime(directory->data(), directory->size(), "soak-%Y%m%d-%H%M%S", &local) == 0) {
        print_error("%s: cannot name a directory by the time\n", soak_name);
        return false;
    }
    // A second soak started here within the same second gets the same name and fails rather than
    // sharing the directory.
    return make_directory(directory->data(), false);
}

bool name_run_directory(const char *soak_directory, long run, long runs, path_text *directory)
{
    int digits = 1;
    // Counts the digits of the larger number: for run 7 of 1000 it gives 4, hence run-0007, while
    // 7 of 20 gives 2, raised to 3, hence run-007.
    for (long left = runs > run ? runs : run; left >= 10; left /= 10) {
        ++digits;
    }
    const int length = std::snprintf(directory->data(), directory->size(), "%s/run-%0*ld",
                                     soak_directory, digits < 3 ? 3 : digits, run);
    if (length < 0 || static_cast<std::size_t>(length) >= directory->size()) {
        print_error("%s: the directory's name is too long\n", soak_name);
        return false;
    }
    return true;
}

bool make_run_directory(const char *soak_directory, long run, long runs, path_text *directory)
{
    return name_run_directory(soak_directory, run, runs, directory) &&
           make_directory(directory->data(), false);
}

bool read_soak_contents(const char *directory, const char *log_name, const char *journal_name,
                        soak_contents *contents)
{
    *contents = soak_contents{};
    DIR *listing = opendir(directory);
    if (listing == nullptr) {
        print_error("%s: cannot read the directory %s: %s\n", soak_name, directory,
                    std::strerror(errno));
        return false;
    }
    const int descriptor = dirfd(listing);
    // cppcheck-suppress readdirCalled
    for (const dirent *entry = readdir(listing); entry != nullptr; entry = readdir(listing)) {
        const char *name = static_cast<const char *>(entry->d_name);
        struct stat status {};
        // A symbolic link is judged as itself, so a link to a directory is not taken for a run's.
        if (fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (std::strcmp(name, log_name) == 0) {
            contents->log = true;
        } else if (std::strcmp(name, journal_name) == 0) {
            contents->journal = S_ISREG(status.st_mode) && status.st_size > 0;
        } else if (S_ISDIR(status.st_mode) && std::strncmp(name, "run-", 4) == 0 &&
                   name[4] != '\0' &&
                   std::strspn(name + 4, "0123456789") == std::strlen(name + 4)) {
            // run-012 counts, but run- and run-12a do not, as digits alone must fill the rest of
            // the name.
            contents->run_directories = true;
        }
    }
    closedir(listing);
    return true;
}

void remove_run_directory(const char *directory)
{
    remove_files(directory, false);
    // rmdir takes only an empty directory, so the files go first and anything left inside keeps
    // it.
    static_cast<void>(rmdir(directory));
}

void remove_frames(const char *directory)
{
    remove_files(directory, true);
}

bool has_frames(const char *directory)
{
    DIR *listing = opendir(directory);
    if (listing == nullptr) {
        return false;
    }
    // cppcheck-suppress readdirCalled
    const dirent *entry = readdir(listing);
    while (entry != nullptr && !is_frame_file(static_cast<const char *>(entry->d_name))) {
        // cppcheck-suppress readdirCalled
        entry = readdir(listing);
    }
    // Settled before closedir, after which entry may no longer be used.
    const bool found = entry != nullptr;
    closedir(listing);
    return found;
}
