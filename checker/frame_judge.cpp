#include "frame_judge.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "byte_sums.h"
#include "frame_chroma.h"
#include "frame_compare.h"
#include "frame_dead.h"
#include "frame_drawn.h"
#include "frame_fields.h"
#include "frame_layout.h"
#include "frame_rows.h"
#include "row_figures.h"

namespace {

// A tear this close to where copied rows begin or end is the copy's edge.
constexpr long copy_edge_rows = 2;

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

// Whether the step just taken had the working memory it needed; if not,
// its verdicts are not judged.
bool had_memory(work_memory *work, unsigned verdicts, frame_inspection *inspection)
{
    if (!work->ran_short) {
        return true;
    }
    work->ran_short = false;
    inspection->not_judged |= verdicts;
    return false;
}

// Whether a verdict is to be looked for: left open by those found. One
// that a verdict not judged might have ruled out is not judged either.
bool look_for(unsigned verdict, frame_inspection *inspection)
{
    if (!left_open(inspection->verdicts, verdict)) {
        return false;
    }
    if (!left_open(inspection->not_judged, verdict)) {
        inspection->not_judged |= verdict;
        return false;
    }
    return true;
}

// The verdict when the step that looked for it had the memory it needed.
unsigned if_judged(bool found, unsigned verdict, work_memory *work, frame_inspection *inspection)
{
    return had_memory(work, verdict, inspection) && found ? verdict : 0U;
}

// The verdicts a frame shows by itself, step by step as the verdict table
// orders them, each looked for only while those found leave it open.
void find_verdicts(const unsigned char *frame, frame_geometry geometry, const row_figures &rows,
                   frame_inspection *inspection)
{
    unsigned &found = inspection->verdicts;
    work_memory *work = rows.work;
    bool chroma_zero = false;
    find_uniform_planes(frame, geometry, rows, inspection, &chroma_zero);
    if (look_for(verdict_small_frame, inspection) &&
        holds_smaller_frame(frame, geometry, &inspection->held)) {
        found |= verdict_small_frame;
    }
    // A smaller frame's chroma lies where the luma would, like bytes of
    // another layout: it is NV12 all the same.
    if (look_for(verdict_not_nv12, inspection)) {
        const bool other = looks_like_other_layout(frame, geometry, rows, &inspection->looks_like);
        // Luma written as two fields gives each chroma row a luma row of
        // its own, as NV16 does: the chroma is NV12's, the rows fields.
        const bool fields = other && std::strcmp(inspection->looks_like->word, "nv16") == 0 &&
                            rows_are_fields(geometry, rows);
        found |= if_judged(other && !fields, verdict_not_nv12, work, inspection);
    }
    if (look_for(verdict_sheared, inspection)) {
        inspection->stride = sheared_stride(frame, geometry, work);
        found |= if_judged(inspection->stride != 0, verdict_sheared, work, inspection);
    }
    // Green and sheared leave only unfilled's luma rows open: the chroma
    // is not where the file says, or is 0 throughout.
    const bool chroma_judged = (found & (verdict_green | verdict_sheared)) == 0;
    if (look_for(verdict_unfilled, inspection)) {
        const bool unfilled = find_unfilled(frame, geometry, rows, chroma_judged, inspection);
        found |= if_judged(unfilled, verdict_unfilled, work, inspection);
    }
    if (look_for(verdict_garbage, inspection)) {
        inspection->garbage = garbage_rows(frame, geometry, rows);
        found |= if_judged(inspection->garbage.first >= 0, verdict_garbage, work, inspection);
    }
    if (look_for(verdict_doubled, inspection)) {
        inspection->doubled = doubled_rows(frame, geometry, rows);
        found |= if_judged(inspection->doubled.first >= 0, verdict_doubled, work, inspection);
    }
    if (look_for(verdict_interlaced, inspection) && rows_are_fields(geometry, rows)) {
        found |= verdict_interlaced;
    }
    if (look_for(verdict_torn, inspection)) {
        inspection->torn_row = torn_row(geometry, rows);
        found |= if_judged(inspection->torn_row >= 0, verdict_torn, work, inspection);
    }
    if (look_for(verdict_chroma_sheared, inspection)) {
        inspection->chroma_stride = chroma_sheared_stride(frame, geometry, work);
        found |=
            if_judged(inspection->chroma_stride != 0, verdict_chroma_sheared, work, inspection);
    }
    if (look_for(verdict_planar, inspection) && planar_chroma(geometry, rows)) {
        found |= verdict_planar;
    }
    // Chroma rows whose halves are two rows of one plane (I420 read as
    // NV12) line up with no luma row.
    if (look_for(verdict_chroma_offset, inspection) &&
        !chroma_rows_are_planar_rows(frame, geometry)) {
        inspection->chroma_offset = chroma_offset(geometry, rows);
        found |= if_judged(inspection->chroma_offset != 0, verdict_chroma_offset, work, inspection);
    }
    if (look_for(verdict_dark, inspection) && inspection->figures.y_mean < dark_luma_mean) {
        found |= verdict_dark;
    }
    if (look_for(verdict_bright, inspection) && inspection->figures.y_mean > bright_luma_mean) {
        found |= verdict_bright;
    }
    if (look_for(verdict_grey, inspection) && chroma_is_grey(frame, geometry, rows)) {
        found |= verdict_grey;
    }
    if (look_for(verdict_test_pattern, inspection)) {
        const bool drawn = looks_drawn(frame, geometry, rows);
        found |= if_judged(drawn, verdict_test_pattern, work, inspection);
    }
    if (look_for(verdict_dead_pixels, inspection) &&
        find_dead_pixels(frame, geometry, rows, &inspection->dead)) {
        found |= verdict_dead_pixels;
    }
}

// Rows of an earlier frame in this one: copied. A tear where the copied
// rows begin or end is the copy's edge, which copied says. Its own rows
// are kept for the frames after it.
void find_copied_rows(const unsigned char *content, const char *path, judge_history *history,
                      checked_frame *frame)
{
    frame_inspection &inspection = frame->inspection;
    frame->copied_from = earlier_rows(history->rows, history->row_digests, content,
                                      history->geometry, &frame->copied_rows, &history->work);
    if (!remember_rows(&history->rows, history->row_digests, history->geometry, frame->name,
                       path)) {
        history->lost |= verdict_copied;
    }
    if (!had_memory(&history->work, verdict_copied, &inspection)) {
        return;
    }
    if (frame->copied_from == nullptr) {
        // Rows of a frame whose rows were lost may be here all the same.
        inspection.not_judged |= history->lost_before & verdict_copied;
        return;
    }
    inspection.verdicts |= verdict_copied;
    // Of torn, copied rules out only a tear at the copy's edges.
    const long tear = inspection.torn_row;
    const bool at_edge = (tear >= frame->copied_rows.first - copy_edge_rows &&
                          tear <= frame->copied_rows.first + copy_edge_rows) ||
                         (tear >= frame->copied_rows.last + 1 - copy_edge_rows &&
                          tear <= frame->copied_rows.last + 1 + copy_edge_rows);
    if ((inspection.verdicts & verdict_torn) != 0 && at_edge) {
        inspection.verdicts &= ~verdict_torn;
    }
}

// The pair's frame alike but for noise: one sensor read twice. The PSNR
// of all bytes and where the pictures have detail are what it says of
// them.
void find_near_identical(const unsigned char *content, frame_pair pair,
                         const small_picture &earlier, const small_picture &later,
                         judge_history *history, checked_frame *frame)
{
    noise_comparison by_noise{};
    compare_by_noise(earlier, later, &by_noise);
    const double most = near_identical_noise * by_noise.noise;
    if (!by_noise.has_detail || by_noise.difference > most || by_noise.colour_difference > most ||
        by_noise.shifted < by_noise.difference) {
        return;
    }
    const frame_geometry geometry = history->geometry;
    detail_comparison detail{};
    if (!compare_detail(pair.frame, content, geometry, &detail, &history->work)) {
        static_cast<void>(had_memory(&history->work, verdict_near_identical, &frame->inspection));
        return;
    }
    frame->psnr = frames_psnr(pair.frame, content, nv12_size(geometry));
    frame->inspection.verdicts |= verdict_near_identical;
    frame->near_identical_to = pair.name;
    frame->detail_psnr = detail.has_detail ? detail.psnr : frame->psnr;
}

// The pair's frame of the same scene, this one darker or brighter, of
// another colour, or turned.
void find_unlike_scene(const small_picture &earlier, const small_picture &later, frame_pair pair,
                       unsigned earlier_verdicts, checked_frame *frame)
{
    frame_inspection &inspection = frame->inspection;
    scene_match match{};
    match_scene(earlier, later, &match);
    if (!match.one_scene) {
        return;
    }
    // Where too little of either is lit, dark or bright says so.
    const bool lit = match.lit;
    frame->scene_of = pair.name;
    if (look_for(verdict_flipped, &inspection) && match.orientation != orientation_upright) {
        inspection.verdicts |= verdict_flipped;
        frame->flipped = match.orientation == orientation_vertical     ? "vertical"
                         : match.orientation == orientation_horizontal ? "horizontal"
                                                                       : "both";
    }
    if (lit && look_for(verdict_unlike_exposure, &inspection) &&
        (match.stops >= unlike_stops || match.stops <= -unlike_stops)) {
        inspection.verdicts |= verdict_unlike_exposure;
        frame->stops = match.stops;
    }
    // A grey frame, or chroma of another layout, has no colour to compare.
    const unsigned colourless = verdict_grey | verdict_planar;
    if (!lit || (inspection.verdicts & colourless) != 0 || (earlier_verdicts & colourless) != 0 ||
        !look_for(verdict_unlike_colour, &inspection)) {
        return;
    }
    frame->swapped =
        match.colour_error >= swapped_levels && match.swapped_error * 2 <= match.colour_error;
    if (frame->swapped || std::hypot(match.cast_u, match.cast_v) >= cast_levels) {
        inspection.verdicts |= verdict_unlike_colour;
        frame->cast = cast_name(match.cast_u, match.cast_v);
        frame->cast_cb = match.cast_u;
        frame->cast_cr = match.cast_v;
    }
}

// Whether a frame's small picture shows a picture to compare: not a frame
// that failed for want of one.
bool shows_picture(unsigned verdicts)
{
    return (verdicts & failing_verdicts & ~(verdict_identical | verdict_copied)) == 0;
}

} // namespace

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

bool inspect_frame(const unsigned char *frame, frame_geometry geometry,
                   frame_inspection *inspection)
{
    const std::size_t size = work_memory_size(geometry);
    work_memory work = {static_cast<unsigned char *>(std::malloc(size)), size, 0, false};
    const bool judged = inspect_frame_rows(frame, geometry, inspection, nullptr, nullptr, &work);
    std::free(work.base);
    return judged;
}

bool inspect_frame_rows(const unsigned char *frame, frame_geometry geometry,
                        frame_inspection *inspection, std::uint64_t *row_digests,
                        small_picture *picture, work_memory *work)
{
    *inspection = frame_inspection{};
    inspection->unfilled_luma = {-1, -1};
    inspection->unfilled_chroma = {-1, -1};
    inspection->torn_row = -1;
    inspection->garbage = {-1, -1};
    inspection->doubled = {-1, -1};
    row_figures rows{};
    rows.work = work;
    const std::size_t mark = work->used;
    if (!measure_frame(frame, geometry, &rows, &inspection->figures)) {
        // Nothing of the frame is known.
        work->ran_short = false;
        give_back(work, mark);
        inspection->figures = frame_figures{};
        inspection->not_judged = all_verdicts & ~verdict_wrong_size;
        return false;
    }
    inspection->measured = true;
    find_verdicts(frame, geometry, rows, inspection);
    if (picture != nullptr) {
        make_small_picture(geometry, rows, picture);
    }
    if (row_digests != nullptr) {
        for (long row = 0; row < geometry.height; ++row) {
            const bool noisy = row_carries_noise(geometry.width, rows, row);
            const std::uint64_t digest = rows.luma_digest[row];
            row_digests[row] = !noisy ? 0 : digest != 0 ? digest : 1;
        }
    }
    give_back(work, mark);
    return inspection->not_judged == 0;
}

std::size_t work_memory_size(frame_geometry geometry)
{
    // The rows' figures are kept while each step takes its own on top of
    // them, one step at a time; the comparisons of frames come after.
    std::size_t step = row_steps_memory(geometry);
    const std::array<std::size_t, 3> others = {
        chroma_steps_memory(geometry), layout_steps_memory(geometry), drawn_steps_memory(geometry)};
    for (const std::size_t size : others) {
        step = size > step ? size : step;
    }
    std::size_t comparison = detail_comparison_memory(geometry);
    const std::size_t copy_search = memory_for(static_cast<std::size_t>(geometry.width));
    comparison = copy_search > comparison ? copy_search : comparison;
    const std::size_t inspection = row_figures_memory(geometry) + step;
    return inspection > comparison ? inspection : comparison;
}

bool start_history(judge_history *history, frame_geometry geometry)
{
    *history = judge_history{};
    history->geometry = geometry;
    history->row_digests = static_cast<std::uint64_t *>(
        std::calloc(static_cast<std::size_t>(geometry.height), sizeof(std::uint64_t)));
    const std::size_t size = work_memory_size(geometry);
    history->work = {static_cast<unsigned char *>(std::malloc(size)), size, 0, false};
    const bool pictures = allocate_small_picture(geometry, &history->first_picture) &&
                          allocate_small_picture(geometry, &history->second_picture);
    return history->row_digests != nullptr && history->work.base != nullptr && pictures;
}

void end_history(judge_history *history)
{
    std::free(history->digests.entries);
    std::free(history->rows.slots);
    std::free(history->row_digests);
    std::free(history->work.base);
    free_small_picture(&history->first_picture);
    free_small_picture(&history->second_picture);
    *history = judge_history{};
}

bool pairs_with(const char *earlier, const char *name)
{
    const auto base_starts = [](const char *path, const char *prefix) {
        const char *slash = std::strrchr(path, '/');
        const char *base = slash != nullptr ? slash + 1 : path;
        return std::strncmp(base, prefix, std::strlen(prefix)) == 0;
    };
    if (base_starts(name, "cam0_")) {
        return false;
    }
    return !base_starts(name, "cam1_") || base_starts(earlier, "cam0_");
}

bool remember_frame(const unsigned char *content, const char *name, const char *path,
                    judge_history *history)
{
    const frame_geometry geometry = history->geometry;
    frame_inspection inspection{};
    // Its own verdicts are not wanted: only its rows' digests.
    static_cast<void>(inspect_frame_rows(content, geometry, &inspection, history->row_digests,
                                         nullptr, &history->work));
    history->work.ran_short = false;
    if (!inspection.measured) {
        history->lost |= verdict_identical | verdict_copied;
        return false;
    }
    bool noisy = false;
    for (long row = 0; row < geometry.height && !noisy; ++row) {
        noisy = history->row_digests[row] != 0;
    }
    if (!noisy) {
        return true;
    }
    const std::uint64_t digest = digest_bytes(content, nv12_size(geometry));
    if (!remember_digest(&history->digests, {digest, name, path})) {
        history->lost |= verdict_identical;
    }
    if (!remember_rows(&history->rows, history->row_digests, geometry, name, path)) {
        history->lost |= verdict_copied;
    }
    return (history->lost & (verdict_identical | verdict_copied)) == 0;
}

bool judge_frame(const unsigned char *content, const char *path, frame_pair pair,
                 judge_history *history, checked_frame *frame)
{
    const frame_geometry geometry = history->geometry;
    // This frame's small picture takes the place of the one before the last.
    const bool second_is_earlier = history->second_is_earlier;
    const small_picture &earlier =
        second_is_earlier ? history->second_picture : history->first_picture;
    small_picture &later = second_is_earlier ? history->first_picture : history->second_picture;
    const unsigned earlier_verdicts = history->earlier_verdicts;
    const bool earlier_shows = earlier.holds_picture && shows_picture(earlier_verdicts);
    later.holds_picture = false;
    history->second_is_earlier = !second_is_earlier;
    if (!frame->has_figures) {
        frame->inspection.verdicts = verdict_wrong_size;
        history->earlier_verdicts = verdict_wrong_size;
        frame->found_layout = find_padded_layout(frame->bytes, geometry, &frame->layout);
        frame->formats = formats_of_size(frame->bytes, geometry);
        frame->nv12_size = nv12_size_of(frame->bytes);
        return true;
    }
    history->lost_before = history->lost;
    const std::size_t frame_size = nv12_size(geometry);
    const std::uint64_t digest = digest_bytes(content, frame_size);
    const seen_digest *copy = earlier_copy(history->digests, digest, content, frame_size);
    frame->identical_to = copy != nullptr ? copy->name : nullptr;
    frame_inspection &inspection = frame->inspection;
    static_cast<void>(inspect_frame_rows(content, geometry, &inspection, history->row_digests,
                                         &later, &history->work));
    history->earlier_verdicts = inspection.verdicts;
    if (!remember_digest(&history->digests, {digest, frame->name, path})) {
        history->lost |= verdict_identical;
    }
    if (frame->identical_to != nullptr) {
        inspection.verdicts |= verdict_identical;
    } else {
        // A frame whose digest was lost may have these bytes all the same.
        inspection.not_judged |= history->lost_before & verdict_identical;
    }
    // Without its rows' digests no rows are compared.
    if (!inspection.measured) {
        inspection.not_judged |= verdict_copied | verdict_near_identical | scene_verdicts;
        return false;
    }
    if (look_for(verdict_copied, &inspection)) {
        find_copied_rows(content, path, history, frame);
    }
    // An earlier frame with no picture to compare tells nothing of this one.
    const bool compared = pair.frame != nullptr && earlier_shows && later.holds_picture;
    if (compared && shows_picture(inspection.verdicts) &&
        look_for(verdict_near_identical, &inspection)) {
        find_near_identical(content, pair, earlier, later, history, frame);
    }
    // Nor is a frame that fails for what it shows one sensor read twice,
    // darker, of another colour or turned beside it: its fault says why.
    if (compared && shows_picture(inspection.verdicts) &&
        (look_for(verdict_flipped, &inspection) || look_for(verdict_unlike_exposure, &inspection) ||
         look_for(verdict_unlike_colour, &inspection))) {
        find_unlike_scene(earlier, later, pair, earlier_verdicts, frame);
    }
    return inspection.not_judged == 0;
}
