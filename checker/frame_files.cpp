#include "frame_files.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../formatted_output.h"

namespace {

// Opens a file to read as a frame: a regular file, of its size in bytes.
// -1, with the reason already on standard error, for one it cannot read.
int open_frame(const char *name, std::size_t *bytes)
{
    // Without blocking, so that a FIFO is refused instead of waited on.
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        report_file_trouble(name, std::strerror(errno));
        return -1;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        report_file_trouble(name,
                            S_ISDIR(status.st_mode) ? "is a directory" : "not a regular file");
        close(descriptor);
        return -1;
    }
    *bytes = static_cast<std::size_t>(status.st_size);
    return descriptor;
}

// Fills count bytes from the descriptor; false at an error or an early end.
bool read_fully(int descriptor, unsigned char *buffer, std::size_t count, const char **reason)
{
    std::size_t got = 0;
    while (got < count) {
        const ssize_t chunk = read(descriptor, buffer + got, count - got);
        if (chunk < 0 && errno == EINTR) {
            continue;
        }
        if (chunk <= 0) {
            *reason = chunk < 0 ? std::strerror(errno) : "shorter than it was";
            return false;
        }
        got += static_cast<std::size_t>(chunk);
    }
    return true;
}

// Whether the earlier file still holds these bytes: a digest alike is
// confirmed byte for byte, in pieces, so that no third frame is held.
bool file_holds(const char *name, const unsigned char *content, std::size_t size)
{
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    std::array<unsigned char, 65536> piece{};
    std::size_t compared = 0;
    bool same = true;
    while (same && compared < size) {
        const std::size_t length = size - compared < piece.size() ? size - compared : piece.size();
        const char *reason = nullptr;
        same = read_fully(descriptor, piece.data(), length, &reason) &&
               std::memcmp(piece.data(), content + compared, length) == 0;
        compared += length;
    }
    // Nor anything after them.
    unsigned char extra = 0;
    same = same && read(descriptor, &extra, 1) == 0;
    close(descriptor);
    return same;
}

// Whether the luma row of the open file holds these bytes.
bool file_row_holds(int descriptor, long row, const unsigned char *line, long width,
                    unsigned char *buffer)
{
    const auto length = static_cast<std::size_t>(width);
    const ssize_t got = pread(descriptor, buffer, length, static_cast<off_t>(row * width));
    return got == static_cast<ssize_t>(length) && std::memcmp(buffer, line, length) == 0;
}

// The band of the frame's rows around row that the file holds at the same
// distance from its row earlier_row; first -1 when not even row.
row_band band_in_file(int descriptor, long earlier_row, long row, const unsigned char *frame,
                      frame_geometry geometry, unsigned char *buffer)
{
    const long width = geometry.width;
    const auto holds = [&](long offset) {
        return row + offset >= 0 && row + offset < geometry.height && earlier_row + offset >= 0 &&
               earlier_row + offset < geometry.height &&
               file_row_holds(descriptor, earlier_row + offset, frame + (row + offset) * width,
                              width, buffer);
    };
    if (!holds(0)) {
        return {-1, -1};
    }
    long up = 0;
    while (holds(-(up + 1))) {
        ++up;
    }
    long down = 0;
    while (holds(down + 1)) {
        ++down;
    }
    return {row - up, row + down};
}

bool insert_row(row_table *table, seen_row entry)
{
    if ((table->count + 1) * 2 > table->capacity) {
        const std::size_t capacity = table->capacity == 0 ? 1024 : table->capacity * 2;
        auto *slots = static_cast<seen_row *>(std::calloc(capacity, sizeof(seen_row)));
        if (slots == nullptr) {
            return false;
        }
        for (std::size_t index = 0; index < table->capacity; ++index) {
            const seen_row &old = table->slots[index];
            if (old.digest != 0) {
                std::size_t slot = old.digest & (capacity - 1);
                while (slots[slot].digest != 0) {
                    slot = (slot + 1) & (capacity - 1);
                }
                slots[slot] = old;
            }
        }
        std::free(table->slots);
        table->slots = slots;
        table->capacity = capacity;
    }
    std::size_t slot = entry.digest & (table->capacity - 1);
    while (table->slots[slot].digest != 0) {
        slot = (slot + 1) & (table->capacity - 1);
    }
    table->slots[slot] = entry;
    ++table->count;
    return true;
}

} // namespace

void report_file_trouble(const char *name, const char *reason)
{
    print_error("%s: %s: %s\n", checker_name, name, reason);
}

// Reads the file into frame_buffer when it has the frame's size; a file of
// another size is only measured. False, with the reason already on standard
// error, for a file that cannot be read as a frame.
bool read_frame(const char *name, std::size_t frame_size, unsigned char *frame_buffer,
                checked_frame *frame)
{
    const int descriptor = open_frame(name, &frame->bytes);
    if (descriptor < 0) {
        return false;
    }
    const char *reason = nullptr;
    const bool whole =
        frame->bytes != frame_size || read_fully(descriptor, frame_buffer, frame_size, &reason);
    close(descriptor);
    if (!whole) {
        report_file_trouble(name, reason);
        return false;
    }
    frame->has_figures = frame->bytes == frame_size;
    return true;
}

// A buffer for one frame. In huge pages where the kernel gives them on
// request: a frame read into 4 KiB pages costs a fault for each, which here
// costs more than checking it.
unsigned char *allocate_frame(std::size_t frame_size)
{
    constexpr std::size_t huge_page = std::size_t{2} << 20U;
    if (frame_size < huge_page) {
        return static_cast<unsigned char *>(std::malloc(frame_size));
    }
    const std::size_t size = (frame_size + huge_page - 1) / huge_page * huge_page;
    void *buffer = std::aligned_alloc(huge_page, size);
    if (buffer != nullptr) {
        static_cast<void>(madvise(buffer, size, MADV_HUGEPAGE));
    }
    return static_cast<unsigned char *>(buffer);
}

bool remember_digest(digest_list *list, std::uint64_t digest, const char *name)
{
    if (list->count == list->capacity) {
        const std::size_t capacity = list->capacity == 0 ? 64 : list->capacity * 2;
        auto *entries = static_cast<seen_digest *>(
            std::realloc(static_cast<void *>(list->entries), capacity * sizeof(seen_digest)));
        if (entries == nullptr) {
            return false;
        }
        list->entries = entries;
        list->capacity = capacity;
    }
    list->entries[list->count++] = {digest, name};
    return true;
}

// The first earlier file with the same bytes, or null.
const char *earlier_copy(const digest_list &list, std::uint64_t digest,
                         const unsigned char *content, std::size_t size)
{
    for (std::size_t index = 0; index < list.count; ++index) {
        if (list.entries[index].digest == digest &&
            file_holds(list.entries[index].name, content, size)) {
            return list.entries[index].name;
        }
    }
    return nullptr;
}

bool remember_rows(row_table *table, const std::uint64_t *row_digests, frame_geometry geometry,
                   const char *name)
{
    for (long row = 0; row < geometry.height; row += copy_sample_rows) {
        if (row_digests[row] != 0 && !insert_row(table, {row_digests[row], name, row})) {
            return false;
        }
    }
    return true;
}

const char *earlier_rows(const row_table &table, const std::uint64_t *row_digests,
                         const unsigned char *frame, frame_geometry geometry, row_band *band)
{
    *band = {-1, -1};
    if (table.count == 0) {
        return nullptr;
    }
    auto *buffer =
        static_cast<unsigned char *>(std::malloc(static_cast<std::size_t>(geometry.width)));
    if (buffer == nullptr) {
        return nullptr;
    }
    const char *found = nullptr;
    long covered = -1;
    const std::size_t mask = table.capacity - 1;
    for (long row = 0; row < geometry.height; ++row) {
        const std::uint64_t digest = row_digests[row];
        if (digest == 0) {
            continue;
        }
        for (std::size_t slot = digest & mask; table.slots[slot].digest != 0;
             slot = (slot + 1) & mask) {
            const seen_row &seen = table.slots[slot];
            if (seen.digest != digest) {
                continue;
            }
            const int descriptor = open(seen.name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor < 0) {
                continue;
            }
            const row_band copied =
                band_in_file(descriptor, seen.row, row, frame, geometry, buffer);
            close(descriptor);
            if (copied.first < 0) {
                continue;
            }
            covered = copied.last > covered ? copied.last : covered;
            if (copied.last - copied.first + 1 >= copy_sample_rows &&
                (band->first < 0 || copied.last - copied.first > band->last - band->first)) {
                *band = copied;
                found = seen.name;
            }
            // The first earlier file that holds the row stands for the
            // others, which are then copies of it too.
            break;
        }
        // The rest of a band found is not looked for again.
        row = covered > row ? covered : row;
    }
    std::free(buffer);
    return found;
}
