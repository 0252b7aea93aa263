// Stands in place of a checker to record each run of it: its arguments,
// its environment, its working directory's files and the files its
// arguments name, into a directory of its own under RECORDS; then runs the
// checker itself (CHECKER) with the same arguments. checker_runs.sh
// replays the records against two checkers and compares what each prints.
//
// Built with RECORDS and CHECKER as -D strings. It allocates nothing
// before the exec, so that a test's preloaded allocation shim, which
// counts the checker's allocations, counts the checker's alone.
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RECORDS
#error "RECORDS must name the directory the runs are recorded in"
#endif
#ifndef CHECKER
#error "CHECKER must name the checker that runs"
#endif

extern char **environ;

// Files larger than this (a stream, a device) are not copied.
static const off_t largest_copied = 256L * 1024 * 1024;

static char copy_buffer[1 << 16];

static void copy_file(const char *from, const char *to)
{
    struct stat status;
    if (stat(from, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > largest_copied) {
        return;
    }
    const int in = open(from, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        return;
    }
    const int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
        ssize_t got = 0;
        while ((got = read(in, copy_buffer, sizeof copy_buffer)) > 0) {
            if (write(out, copy_buffer, (size_t)got) != got) {
                break;
            }
        }
        close(out);
    }
    close(in);
}

// NUL-separated strings into a file.
static void write_strings(const char *path, char *const *strings)
{
    const int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        return;
    }
    for (char *const *string = strings; *string != NULL; ++string) {
        if (write(out, *string, strlen(*string) + 1) < 0) {
            break;
        }
    }
    close(out);
}

// The working directory's regular files, by getdents64, which takes no
// memory of the heap as opendir does.
static void copy_working_files(const char *into)
{
    const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        return;
    }
    static char entries[1 << 15] __attribute__((aligned(8)));
    long got = 0;
    while ((got = syscall(SYS_getdents64, directory, entries, sizeof entries)) > 0) {
        for (long offset = 0; offset < got;) {
            const struct dirent *entry = (const struct dirent *)(entries + offset);
            offset += entry->d_reclen;
            static char to[4096];
            snprintf(to, sizeof to, "%s/%s", into, entry->d_name);
            copy_file(entry->d_name, to);
        }
    }
    close(directory);
}

int main(int argc, char **argv)
{
    static char record[4096];
    for (unsigned attempt = 0;; ++attempt) {
        snprintf(record, sizeof record, "%s/run-%ld-%u", RECORDS, (long)getpid(),
                      attempt);
        if (mkdir(record, 0755) == 0 || errno != EEXIST) {
            break;
        }
    }
    static char path[4096];
    snprintf(path, sizeof path, "%s/args", record);
    write_strings(path, argv + 1);
    snprintf(path, sizeof path, "%s/env", record);
    write_strings(path, environ);
    snprintf(path, sizeof path, "%s/files", record);
    mkdir(path, 0755);
    copy_working_files(path);
    // Each argument that names a file, as argument N.
    for (int index = 1; index < argc; ++index) {
        snprintf(path, sizeof path, "%s/arg%d", record, index);
        copy_file(argv[index], path);
    }
    argv[0] = (char *)CHECKER;
    execv(CHECKER, argv);
    perror(CHECKER);
    return 127;
}
