// dual_mipi_min: brings up both MIPI cameras, saves one 1920x1080 NV12 frame
// from each into the current directory, tears both down, and tells by its exit
// status where the run stopped.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "camera_lib/spcdev.h"
#include "formatted_output.h"
#include "frame_dump.h"

namespace {

constexpr int status_no_handle = -1;
constexpr int status_open_failed = -2;
constexpr int status_no_buffers = -3;

constexpr std::int32_t open_option0 = 0;
constexpr std::int32_t open_option1 = 1;
constexpr std::int32_t params_option = -1;
constexpr std::int32_t cam0_host = 0;
constexpr std::int32_t cam1_host = 1;
constexpr long settle_delay_us = 500000;
constexpr long nanoseconds_per_second = 1000000000;

// The camera library may install signal handlers and run timers of its own,
// and a signal that reaches a handler ends a sleep early whatever SA_RESTART
// says. Sleeping until a fixed deadline makes each retry take only what is left.
void settle()
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += settle_delay_us / 1000000;
    deadline.tv_nsec += settle_delay_us % 1000000 * 1000;
    if (deadline.tv_nsec >= nanoseconds_per_second) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= nanoseconds_per_second;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

// Started with a standard descriptor closed, the next file opened would take
// its number: one the camera library keeps open, say its log, would then
// receive the program's lines. Each closed one is held on /dev/null instead.
void hold_standard_descriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // The lower numbers are open, so this takes the closed one; it
            // stays open for the whole run.
            static_cast<void>(open("/dev/null", O_RDWR));
        }
    }
}

} // namespace

int main()
{
    hold_standard_descriptors();
    // Each line reaches standard output as it is printed, also into a pipe or
    // a file, so what a run printed stays when the camera library crashes or
    // hangs and the run is killed.
    static_cast<void>(std::setvbuf(stdout, nullptr, _IOLBF, 0));
    // A file-size limit then fails the frame's write, which is reported and
    // its file removed, instead of killing the run with a partial file left.
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    // A reader of standard output that goes away (`| head -n 1`) then costs
    // only the lines still to come, instead of ending the run between the
    // cameras' open and their close. SIGINT, SIGTERM and SIGHUP keep their
    // default actions: whoever sends them means to stop the run.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));

    // The library may keep these addresses, so they live until the run ends.
    cam_params params0 = {frame_height, frame_width, params_option};
    cam_params params1 = {frame_height, frame_width, params_option};
    std::int32_t width = frame_width;
    std::int32_t height = frame_height;

    vio_handle vio0 = sp_init_vio_module();
    vio_handle vio1 = sp_init_vio_module();
    if (vio0 == nullptr || vio1 == nullptr) {
        print_formatted("[Error] sp_init_vio_module failed! vio0=%p vio1=%p\n", vio0, vio1);
        return status_no_handle;
    }

    const std::int32_t ret0 =
        sp_open_camera_v2(vio0, open_option0, cam0_host, open_option1, &params0, &width, &height);
    print_formatted("sp_open_camera_v2 cam0(host0) ret=%d\n", static_cast<int>(ret0));
    const std::int32_t ret1 =
        sp_open_camera_v2(vio1, open_option0, cam1_host, open_option1, &params1, &width, &height);
    print_formatted("sp_open_camera_v2 cam1(host1) ret=%d\n", static_cast<int>(ret1));
    if ((ret0 | ret1) != 0) {
        print_formatted("[Error] open failed: ret0=%d ret1=%d\n", static_cast<int>(ret0),
                        static_cast<int>(ret1));
        sp_vio_close(vio0);
        sp_release_vio_module(vio0);
        sp_vio_close(vio1);
        sp_release_vio_module(vio1);
        return status_open_failed;
    }

    settle();

    const grab_outcome outcome = grab_and_save_frames(vio0, vio1);

    sp_vio_close(vio0);
    sp_vio_close(vio1);
    sp_release_vio_module(vio0);
    sp_release_vio_module(vio1);
    if (outcome == grab_outcome::no_buffers) {
        return status_no_buffers;
    }
    std::puts("done");
    return 0;
}
