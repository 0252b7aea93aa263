#include "progress_line.h"

#include <array>
#include <cstdio>

#include "../formatted_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool on_terminal = false;
bool drawn = false;

// The terminal's width now, as a window may be resized overnight.
std::size_t terminal_width()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) {
        return size.ws_col;
    }
    return 80;
}

} // namespace

void start_progress()
{
    on_terminal = isatty(STDERR_FILENO) == 1;
}

void draw_progress(long run, long runs, long passed, long failed, const char *last_failure)
{
    if (!on_terminal) {
        return;
    }
    std::array<char, 512> line{};
    int length = std::snprintf(line.data(), line.size(), "run %ld/%ld: %ld pass, %ld fail", run,
                               runs, passed, failed);
    if (length > 0 && last_failure != nullptr) {
        length +=
            std::snprintf(line.data() + length, line.size() - static_cast<std::size_t>(length),
                          "; last: %s", last_failure);
    }
    // Kept to one row short of the width, so that the terminal never wraps it
    // and a carriage return goes back to its start.
    const std::size_t width = terminal_width() - 1;
    if (length < 0) {
        return;
    }
    if (static_cast<std::size_t>(length) > width && width < line.size()) {
        line[width] = '\0';
    }
    // Back to the start of the row, the old line cleared, the new one drawn.
    print_error("\r\033[K%s", line.data());
    static_cast<void>(std::fflush(stderr));
    drawn = true;
}

void end_progress()
{
    if (drawn) {
        static_cast<void>(std::fputc('\n', stderr));
        drawn = false;
    }
}
