// Preloaded into the checker to fail one allocation of any kind: the Nth
// request (malloc, calloc, realloc, aligned_alloc, posix_memalign), N from
// ALLOC_FAIL. With ALLOC_COUNT=FILE the number of requests is written to
// FILE at exit, so that a test knows how many there are to fail. Both are
// the process's own: taken out of its environment as it starts, so that the
// programs it runs (a soak's captures) fail nothing and count nothing.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// The C library's own allocator, under the names glibc exports it by.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t nmemb, std::size_t size);
void *__libc_realloc(void *ptr, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

long requests = 0;
long failing = -1;
const char *count_path = nullptr;

// ALLOC_FAIL, read at the first request or as the process starts, whichever is first.
void read_failing()
{
    if (failing < 0) {
        const char *text = std::getenv("ALLOC_FAIL");
        failing = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    }
}

// Whether this request is the one to fail.
bool fails()
{
    read_failing();
    ++requests;
    if (requests == failing) {
        errno = ENOMEM;
        return true;
    }
    return false;
}

// unsetenv takes the entries out of environ and leaves their text in place.
__attribute__((constructor)) void take_settings()
{
    read_failing();
    count_path = std::getenv("ALLOC_COUNT");
    unsetenv("ALLOC_FAIL");
    unsetenv("ALLOC_COUNT");
}

__attribute__((destructor)) void write_count()
{
    if (count_path == nullptr) {
        return;
    }
    std::FILE *file = std::fopen(count_path, "w");
    if (file != nullptr) {
        static_cast<void>(std::fprintf(file, "%ld\n", requests));
        static_cast<void>(std::fclose(file));
    }
}

} // namespace

extern "C" void *malloc(std::size_t size)
{
    return fails() ? nullptr : __libc_malloc(size);
}

extern "C" void *calloc(std::size_t nmemb, std::size_t size)
{
    return fails() ? nullptr : __libc_calloc(nmemb, size);
}

extern "C" void *realloc(void *ptr, std::size_t size)
{
    return fails() ? nullptr : __libc_realloc(ptr, size);
}

extern "C" void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    return fails() ? nullptr : __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void **memptr, std::size_t alignment, std::size_t size)
{
    if (fails()) {
        return ENOMEM;
    }
    *memptr = __libc_memalign(alignment, size);
    return *memptr != nullptr ? 0 : ENOMEM;
}
