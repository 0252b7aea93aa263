// The files the checker reads: each frame read whole into a buffer of its
// own, and the digests of those read before it, to find an earlier file
// with the same bytes without keeping its frame.
#ifndef CHECKER_FRAME_FILES_H
#define CHECKER_FRAME_FILES_H

#include <cstddef>
#include <cstdint>

#include "frame_report.h"

// The name that begins each of the checker's lines on standard error.
constexpr const char *checker_name = "dual_mipi_min_check";

// "dual_mipi_min_check: NAME: REASON" on standard error.
void report_file_trouble(const char *name, const char *reason);

// A buffer for one frame of frame_size bytes, or null.
unsigned char *allocate_frame(std::size_t frame_size);

// Reads the file into frame_buffer when it has the frame's size (then
// has_figures is set); a file of another size is only measured. False, with
// the reason already on standard error, for a file that cannot be read as a
// frame: missing, unreadable, a directory, a FIFO, shorter than it was.
bool read_frame(const char *name, std::size_t frame_size, unsigned char *frame_buffer,
                checked_frame *frame);

// The frames checked so far, by digest, for the identical verdict.
struct seen_digest {
    std::uint64_t digest;
    const char *name;
};

struct digest_list {
    seen_digest *entries; // allocated
    std::size_t count;
    std::size_t capacity;
};

// False when there is no memory for it.
bool remember_digest(digest_list *list, std::uint64_t digest, const char *name);

// The first earlier file whose digest is this one's and which still holds
// these bytes, confirmed byte for byte; or null.
const char *earlier_copy(const digest_list &list, std::uint64_t digest,
                         const unsigned char *content, std::size_t size);

// Rows of the files checked so far, by digest, for the copied verdict: of
// each file every copy_sample_rows-th luma row that carries noise, so that
// any band of at least that many is found, and the table stays small.
// Bands of fewer rows are not reported.
constexpr long copy_sample_rows = 8;

struct seen_row {
    std::uint64_t digest; // 0 for an empty slot
    const char *name;
    long row;
};

struct row_table {
    seen_row *slots; // allocated
    std::size_t capacity;
    std::size_t count;
};

// Remembers the sampled rows among row_digests (one a luma row, 0 for a row
// without noise). False when there is no memory for them.
bool remember_rows(row_table *table, const std::uint64_t *row_digests, frame_geometry geometry,
                   const char *name);

// The longest band of the frame's rows that an earlier file holds byte for
// byte, read back from it to confirm: its name, or null for none.
const char *earlier_rows(const row_table &table, const std::uint64_t *row_digests,
                         const unsigned char *frame, frame_geometry geometry, row_band *band);

#endif
