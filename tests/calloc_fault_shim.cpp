// Preloaded into the program to fail one frame-sized calloc: the Nth request
// of exactly one frame's bytes, N from FRAME_CALLOC_FAIL. Everything else goes
// to the next calloc in line (the C library's, or a sanitizer's).
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <dlfcn.h>

namespace {

constexpr std::size_t frame_bytes = 1920 * 1080 * 3 / 2;

using calloc_function = void *(*)(std::size_t, std::size_t);

calloc_function next_calloc = nullptr;
bool resolving = false;
long frame_requests = 0;

} // namespace

extern "C" void *calloc(std::size_t nmemb, std::size_t size)
{
    if (next_calloc == nullptr) {
        // dlsym may itself allocate; such a request fails instead of recursing.
        if (resolving) {
            return nullptr;
        }
        resolving = true;
        // dlsym hands functions back as void *.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
        next_calloc = reinterpret_cast<calloc_function>(dlsym(RTLD_NEXT, "calloc"));
        resolving = false;
        if (next_calloc == nullptr) {
            return nullptr;
        }
    }
    if (size != 0 && frame_bytes % size == 0 && nmemb == frame_bytes / size) {
        ++frame_requests;
        const char *failing = std::getenv("FRAME_CALLOC_FAIL");
        if (failing != nullptr && std::strtol(failing, nullptr, 10) == frame_requests) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    return next_calloc(nmemb, size);
}
