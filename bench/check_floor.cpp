// The least a check of saved frames can cost: each file read whole into one
// buffer and every byte summed, the sum vectorised, and nothing else. The
// benchmark sets the checker's time beside this one's.
//
// Usage: check_floor FILE...
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In blocks whose 32-bit sum cannot overflow, so that the compiler adds many
// bytes at a time.
std::uint64_t sum_bytes(const unsigned char *bytes, std::size_t count)
{
    constexpr std::size_t block = std::size_t{1} << 24U;
    std::uint64_t sum = 0;
    for (std::size_t start = 0; start < count; start += block) {
        const std::size_t end = count - start < block ? count : start + block;
        std::uint32_t block_sum = 0;
        for (std::size_t index = start; index < end; ++index) {
            block_sum += bytes[index];
        }
        sum += block_sum;
    }
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    std::uint64_t sum = 0;
    unsigned char *buffer = nullptr;
    std::size_t capacity = 0;
    for (int index = 1; index < argc; ++index) {
        const int file = open(argv[index], O_RDONLY);
        struct stat status {};
        if (file < 0 || fstat(file, &status) != 0) {
            return 2;
        }
        const auto size = static_cast<std::size_t>(status.st_size);
        if (size > capacity) {
            std::free(buffer);
            buffer = static_cast<unsigned char *>(std::malloc(size));
            capacity = size;
        }
        if (buffer == nullptr || read(file, buffer, size) != static_cast<ssize_t>(size)) {
            return 2;
        }
        close(file);
        sum += sum_bytes(buffer, size);
    }
    std::free(buffer);
    std::printf("%llu\n", static_cast<unsigned long long>(sum));
    return 0;
}
