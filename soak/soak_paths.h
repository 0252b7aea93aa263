// Where the soak finds what it runs: the capture program beside itself or
// on the PATH, the call tracer where the install or the build tree puts it,
// and the environment each run gets.
#ifndef SOAK_SOAK_PATHS_H
#define SOAK_SOAK_PATHS_H

#include <array>

using path_text = std::array<char, 4096>;

constexpr const char *capture_name = "dual_mipi_min";
constexpr const char *tracer_name = "libspcdev_trace.so";

// The directory the soak's own program lies in: from /proc, else (in a
// chroot or a container without it) from invoked, its argv[0], as a path or
// a name on the PATH.
bool own_directory(const char *invoked, path_text *directory);

// An executable file's absolute path, from a path (one with a '/') as it
// stands, or from a name beside the soak, else on the PATH. False when
// there is none.
bool find_program(const char *invoked, const char *given, path_text *program);

// The tracer's absolute path: given, else in ../lib/dual_mipi_min beside the
// soak's bin, else in camera_lib/trace beside the soak (the build tree), else
// in the library directory of the install that the build was configured for.
// False when there is none.
bool find_tracer(const char *invoked, const char *given, path_text *tracer);

// The soak's own environment for each run, with the tracer preloaded in
// front of anything preloaded already and its trace in trace_file (a name
// in the run's directory); tracer null leaves both as they are. Allocated,
// ending in a null; free_environment frees it. Null without memory.
char **make_run_environment(const char *tracer, const char *trace_file);
void free_environment(char **environment);

#endif
