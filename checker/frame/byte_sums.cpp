#include "byte_sums.h"

#include <array>
#include <cstring>

// Each loop sums a block of bytes in 32-bit lanes, which cannot overflow
// within it, so that the compiler adds many bytes at a time in vector
// registers; the block sums then add up in 64 bits. Hand-written SSE2 and
// NEON loops made the whole check less than 20 % faster than these
// (bench/check_cost), so the compiler's vectorising is all there is.
namespace {

constexpr std::size_t block_bytes = 65536;

std::size_t block_end(std::size_t start, std::size_t count)
{
    return count - start < block_bytes ? count : start + block_bytes;
}

} // namespace

std::uint64_t sum_abs_difference(const unsigned char *a, const unsigned char *b, std::size_t count)
{
    std::uint64_t sum = 0;
    for (std::size_t start = 0; start < count; start += block_bytes) {
        const std::size_t end = block_end(start, count);
        std::uint32_t block_sum = 0;
        for (std::size_t index = start; index < end; ++index) {
            const int difference = a[index] - b[index];
            block_sum += static_cast<std::uint32_t>(difference < 0 ? -difference : difference);
        }
        sum += block_sum;
    }
    return sum;
}

std::uint64_t sum_bytes(const unsigned char *bytes, std::size_t count)
{
    std::uint64_t sum = 0;
    for (std::size_t start = 0; start < count; start += block_bytes) {
        const std::size_t end = block_end(start, count);
        std::uint32_t block_sum = 0;
        for (std::size_t index = start; index < end; ++index) {
            block_sum += bytes[index];
        }
        sum += block_sum;
    }
    return sum;
}

void sum_byte_pairs(const unsigned char *bytes, std::size_t count, std::uint64_t *even_sum,
                    std::uint64_t *odd_sum)
{
    std::uint64_t even = 0;
    std::uint64_t odd = 0;
    // block_bytes is even, so that each block starts on a pair.
    for (std::size_t start = 0; start + 1 < count; start += block_bytes) {
        const std::size_t end = block_end(start, count);
        std::uint32_t block_even = 0;
        std::uint32_t block_odd = 0;
        for (std::size_t index = start; index + 1 < end; index += 2) {
            block_even += bytes[index];
            block_odd += bytes[index + 1];
        }
        even += block_even;
        odd += block_odd;
    }
    *even_sum = even;
    *odd_sum = odd;
}

std::uint64_t sum_squared_difference(const unsigned char *a, const unsigned char *b,
                                     std::size_t count)
{
    // 65536 squares of at most 255^2 fit in 32 bits.
    std::uint64_t sum = 0;
    for (std::size_t start = 0; start < count; start += block_bytes) {
        const std::size_t end = block_end(start, count);
        std::uint32_t block_sum = 0;
        for (std::size_t index = start; index < end; ++index) {
            const int difference = a[index] - b[index];
            block_sum += static_cast<std::uint32_t>(difference * difference);
        }
        sum += block_sum;
    }
    return sum;
}

std::uint64_t digest_bytes(const unsigned char *bytes, std::size_t count)
{
    // Four lanes of 64-bit words, each turned by a bit and then given the
    // next word: one word that differs changes its lane, and the compiler
    // runs the lanes side by side in vector registers. Equal digests are
    // confirmed byte for byte, so a weak digest only costs a reread.
    constexpr std::size_t lane_count = 4;
    std::array<std::uint64_t, lane_count> lanes{};
    std::size_t index = 0;
    for (; index + lane_count * 8 <= count; index += lane_count * 8) {
        for (std::size_t lane = 0; lane < lane_count; ++lane) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + index + lane * 8, sizeof word);
            // NOLINTNEXTLINE(*-constant-array-index)
            lanes[lane] = ((lanes[lane] << 1U) | (lanes[lane] >> 63U)) ^ word;
        }
    }
    constexpr std::uint64_t multiplier = 0x9e3779b185ebca87ULL;
    std::uint64_t digest = count;
    for (const std::uint64_t lane : lanes) {
        digest = (digest ^ lane) * multiplier;
        digest ^= digest >> 31U;
    }
    for (; index < count; ++index) {
        digest = (digest ^ bytes[index]) * multiplier;
    }
    return digest ^ (digest >> 29U);
}
