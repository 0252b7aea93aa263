#include "history.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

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

bool remember_digest(digest_list *list, seen_digest entry)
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
    list->entries[list->count++] = entry;
    return true;
}

// The first earlier frame with the same bytes, confirmed byte for byte
// from its file, or null.
const seen_digest *earlier_copy(const digest_list &list, std::uint64_t digest,
                                const unsigned char *content, std::size_t size)
{
    for (std::size_t index = 0; index < list.count; ++index) {
        if (list.entries[index].digest == digest &&
            file_holds(list.entries[index].path, content, size)) {
            return &list.entries[index];
        }
    }
    return nullptr;
}

// Remembers the sampled rows among row_digests (one a luma row, 0 for a row
// without noise). False when there is no memory for them.
bool remember_rows(row_table *table, const std::uint64_t *row_digests, frame_geometry geometry,
                   const char *name, const char *path)
{
    for (long row = 0; row < geometry.height; row += copy_sample_rows) {
        if (row_digests[row] != 0 && !insert_row(table, {row_digests[row], name, path, row})) {
            return false;
        }
    }
    return true;
}

// The longest band of the frame's rows that an earlier frame holds byte for
// byte, read back from its file to confirm: its name, or null for none.
const char *earlier_rows(const row_table &table, const std::uint64_t *row_digests,
                         const unsigned char *frame, frame_geometry geometry, row_band *band,
                         work_memory *work)
{
    *band = {-1, -1};
    if (table.count == 0) {
        return nullptr;
    }
    const std::size_t mark = work->used;
    auto *buffer = take_array<unsigned char>(work, static_cast<std::size_t>(geometry.width));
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
            const int descriptor = open(seen.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    give_back(work, mark);
    return found;
}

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
