// The loops over whole rows that the checker spends its time in, written so
// that the compiler vectorises them.
#ifndef CHECKER_FRAME_BYTE_SUMS_H
#define CHECKER_FRAME_BYTE_SUMS_H

#include <cstddef>
#include <cstdint>

// The sum of |a[i] - b[i]| over count bytes.
std::uint64_t sum_abs_difference(const unsigned char *a, const unsigned char *b, std::size_t count);

// The sum of count bytes.
std::uint64_t sum_bytes(const unsigned char *bytes, std::size_t count);

// The sums of the even and of the odd bytes of count, an even number: the
// Cb and the Cr samples of a row of NV12's chroma.
void sum_byte_pairs(const unsigned char *bytes, std::size_t count, std::uint64_t *even_sum,
                    std::uint64_t *odd_sum);

// The sum of (a[i] - b[i])^2 over count bytes.
std::uint64_t sum_squared_difference(const unsigned char *a, const unsigned char *b,
                                     std::size_t count);

// A 64-bit digest of count bytes, to find files that may be the same.
std::uint64_t digest_bytes(const unsigned char *bytes, std::size_t count);

#endif
