/*
 * Exact totals over runs of bytes, and a digest for spotting equal ones; the functions keep no
 * state between calls and read their input at whatever alignment it has. The absolute-difference,
 * plain and pairwise sums take whole blocks with SSE2 or NEON where the build has them, and a
 * scalar loop finishes from the same index, or does all the work where neither exists. Either way
 * the result is the same number. The squared sum and the digest are plain loops shaped for the
 * compiler to vectorise.
 */
#include "byte_sums.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#if defined(__SSE2__)
namespace {

// The sum of the two 64-bit lanes that psadbw leaves its sums in.
std::uint64_t lane_sum(__m128i sums)
{
    // _mm_cvtsi128_si64 reads only the low lane, so the high one is first moved down.
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

} // namespace
#endif

std::uint64_t sum_abs_difference(const unsigned char *a, const unsigned char *b, std::size_t count)
{
    std::uint64_t sum = 0;
    std::size_t index = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    for (; index + 16 <= count; index += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + index)); // NOLINT
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + index)); // NOLINT
        // psadbw adds eight absolute differences into each 64-bit lane, at most 8 x 255 = 2040 a
        // step.
        sums = _mm_add_epi64(sums, _mm_sad_epu8(x, y));
    }
    sum = lane_sum(sums);
#elif defined(__ARM_NEON)
    // 16-bit lanes take 128 rounds of 2 x 255 before they could overflow.
    while (index + 16 <= count) {
        uint16x8_t lanes = vdupq_n_u16(0);
        for (int round = 0; round < 128 && index + 16 <= count; ++round, index += 16) {
            // Each round adds two differences to a lane, up to 510; 128 rounds reach 65280, which
            // fits in 16 bits, and a 129th could make 65790, which does not.
            lanes = vpadalq_u8(lanes, vabdq_u8(vld1q_u8(a + index), vld1q_u8(b + index)));
        }
        sum += vaddlvq_u16(lanes);
    }
#endif
    // With a vector loop before it, this sees at most 15 bytes: for a count of 35, indexes 32 to
    // 34.
    for (; index < count; ++index) {
        sum +=
            static_cast<unsigned>(a[index] > b[index] ? a[index] - b[index] : b[index] - a[index]);
    }
    return sum;
}

std::uint64_t sum_bytes(const unsigned char *bytes, std::size_t count)
{
    std::uint64_t sum = 0;
    std::size_t index = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; index + 16 <= count; index += 16) {
        const __m128i x =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + index)); // NOLINT
        // The absolute difference from zero is the byte itself, so psadbw serves as a plain sum.
        sums = _mm_add_epi64(sums, _mm_sad_epu8(x, zero));
    }
    sum = lane_sum(sums);
#elif defined(__ARM_NEON)
    while (index + 16 <= count) {
        uint16x8_t lanes = vdupq_n_u16(0);
        // The same 128-round limit as in sum_abs_difference, since a byte too is at most 255.
        for (int round = 0; round < 128 && index + 16 <= count; ++round, index += 16) {
            lanes = vpadalq_u8(lanes, vld1q_u8(bytes + index));
        }
        sum += vaddlvq_u16(lanes);
    }
#endif
    for (; index < count; ++index) {
        sum += bytes[index];
    }
    return sum;
}

// Overwrites both results rather than adding to them. A last byte without a partner counts in
// neither sum: with a count of 19, byte 18 is left out.
void sum_byte_pairs(const unsigned char *bytes, std::size_t count, std::uint64_t *even_sum,
                    std::uint64_t *odd_sum)
{
    std::uint64_t even = 0;
    std::uint64_t odd = 0;
    std::size_t index = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // x86 is little-endian, so the low byte of each 16-bit lane is the one at the even index.
    const __m128i even_bytes = _mm_set1_epi16(0x00ff);
    __m128i all_sums = zero;
    __m128i even_sums = zero;
    for (; index + 16 <= count; index += 16) {
        const __m128i x =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + index)); // NOLINT
        all_sums = _mm_add_epi64(all_sums, _mm_sad_epu8(x, zero));
        even_sums = _mm_add_epi64(even_sums, _mm_sad_epu8(_mm_and_si128(x, even_bytes), zero));
    }
    const auto total = lane_sum(all_sums);
    even = lane_sum(even_sums);
    // Must come before the scalar loop, while both totals cover the same bytes.
    odd = total - even;
#elif defined(__ARM_NEON)
    while (index + 32 <= count) {
        uint16x8_t even_lanes = vdupq_n_u16(0);
        uint16x8_t odd_lanes = vdupq_n_u16(0);
        for (int round = 0; round < 128 && index + 32 <= count; ++round, index += 32) {
            // Splits 32 bytes into 16 even-indexed and 16 odd-indexed ones, hence the wider step.
            const uint8x16x2_t pairs = vld2q_u8(bytes + index);
            even_lanes = vpadalq_u8(even_lanes, pairs.val[0]);
            odd_lanes = vpadalq_u8(odd_lanes, pairs.val[1]);
        }
        even += vaddlvq_u16(even_lanes);
        odd += vaddlvq_u16(odd_lanes);
    }
#endif
    for (; index + 1 < count; index += 2) {
        even += bytes[index];
        odd += bytes[index + 1];
    }
    *even_sum = even;
    *odd_sum = odd;
}

std::uint64_t sum_squared_difference(const unsigned char *a, const unsigned char *b,
                                     std::size_t count)
{
    // In blocks whose 32-bit sum cannot overflow, so that the compiler
    // multiplies many pairs at a time.
    constexpr std::size_t block = 65536;
    std::uint64_t sum = 0;
    for (std::size_t start = 0; start < count; start += block) {
        const std::size_t end = count - start < block ? count : start + block;
        std::uint32_t block_sum = 0;
        for (std::size_t index = start; index < end; ++index) {
            const int difference = a[index] - b[index];
            // At most 65536 x 255 x 255 = 4261478400 a block, just under the 32-bit limit of
            // 4294967295; a block of twice the size could wrap.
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
            // memcpy allows an unaligned read; the word takes the machine's byte order, so digests
            // compare only between machines that share it.
            std::memcpy(&word, bytes + index + lane * 8, sizeof word);
            // NOLINTNEXTLINE(*-constant-array-index)
            lanes[lane] = ((lanes[lane] << 1U) | (lanes[lane] >> 63U)) ^ word;
        }
    }
    constexpr std::uint64_t multiplier = 0x9e3779b185ebca87ULL;
    // Starting from the count separates runs that leave the lanes alike, such as 32 and 64 zero
    // bytes.
    std::uint64_t digest = count;
    for (const std::uint64_t lane : lanes) {
        digest = (digest ^ lane) * multiplier;
        // A multiplication carries changes only towards higher bits; the shift brings them back
        // down.
        digest ^= digest >> 31U;
    }
    for (; index < count; ++index) {
        digest = (digest ^ bytes[index]) * multiplier;
    }
    return digest ^ (digest >> 29U);
}
