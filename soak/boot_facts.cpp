#include "boot_facts.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

using line_text = std::array<char, 64>;

// The file's first line, its newline left out; false where there is none.
bool read_first_line(const char *path, line_text *line)
{
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    std::size_t got = 0;
    while (got + 1 < line->size()) {
        const ssize_t chunk = read(file, line->data() + got, line->size() - 1 - got);
        if (chunk < 0 && errno == EINTR) {
            continue;
        }
        if (chunk <= 0) {
            break;
        }
        got += static_cast<std::size_t>(chunk);
    }
    close(file);
    (*line)[got] = '\0';
    line->data()[std::strcspn(line->data(), "\n")] = '\0';
    return (*line)[0] != '\0';
}

} // namespace

bool read_boot_id(boot_id_text *id)
{
    line_text line{};
    if (!read_first_line("/proc/sys/kernel/random/boot_id", &line)) {
        return false;
    }
    // Letters, digits and dashes alone, as the kernel writes it: the soak
    // writes it into JSON and soak.log as it stands.
    const std::size_t length = std::strlen(line.data());
    if (length + 1 > id->size() || std::strspn(line.data(), "0123456789abcdefABCDEF-") != length) {
        return false;
    }
    std::memcpy(id->data(), line.data(), length + 1);
    return true;
}

bool read_uptime(double *seconds)
{
    line_text line{};
    if (!read_first_line("/proc/uptime", &line)) {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const double parsed = std::strtod(line.data(), &end);
    if (errno != 0 || end == line.data() || (*end != ' ' && *end != '\0') ||
        !std::isfinite(parsed) || parsed < 0) {
        return false;
    }
    *seconds = parsed;
    return true;
}
