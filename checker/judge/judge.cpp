#include "judge.h"

#include <cstdlib>
#include <cstring>

#include "../facts/frame_facts.h"
#include "../facts/frame_pass.h"
#include "../facts/row_bands.h"
#include "../facts/row_figures.h"
#include "../frame/byte_sums.h"

namespace {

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

// The verdicts found that rule this one out in part.
bool ruled_out_in_part(unsigned found, unsigned verdict)
{
    for (const verdict_row &row : verdict_table) {
        if ((found & row.bit) != 0 && (row.rules_out_in_part & verdict) != 0) {
            return true;
        }
    }
    return false;
}

// Runs the table's steps first to last over the frame: each verdict looked
// for while those found leave it open (and, from first_pair_step, those of
// the pair's frame, earlier_verdicts), not judged where its detector found
// too little working memory. A verdict found takes back those found before
// it that lie in the part it rules out.
void run_steps(int first, int last, unsigned earlier_verdicts, frame_facts *facts,
               checked_frame *frame)
{
    frame_inspection &inspection = frame->inspection;
    for (int step = first; step <= last; ++step) {
        for (const verdict_row &row : verdict_table) {
            if (row.step != step ||
                (step >= first_pair_step && !left_open(earlier_verdicts, row.bit)) ||
                !look_for(row.bit, &inspection)) {
                continue;
            }
            facts->verdict = row.bit;
            facts->ruled_out_in_part = ruled_out_in_part(inspection.verdicts, row.bit);
            const bool found = row.behaviour->find(facts, frame);
            if (facts->work->ran_short) {
                facts->work->ran_short = false;
                inspection.not_judged |= row.bit;
                continue;
            }
            if (!found) {
                continue;
            }
            inspection.verdicts |= row.bit;
            const unsigned in_part = inspection.verdicts & row.rules_out_in_part;
            for (const verdict_row &other : verdict_table) {
                if ((in_part & other.bit) != 0 && row.behaviour->takes_back != nullptr &&
                    row.behaviour->takes_back(*frame, other.bit)) {
                    inspection.verdicts &= ~other.bit;
                }
            }
        }
    }
}

constexpr unsigned steps_alone_verdicts = [] {
    unsigned verdicts = 0;
    for (const verdict_row &row : verdict_table) {
        verdicts |= row.step <= last_step_alone ? row.bit : 0U;
    }
    return verdicts;
}();

} // namespace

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
    checked_frame alone{};
    alone.has_figures = true;
    frame_inspection &found = alone.inspection;
    found.unfilled_luma = {-1, -1};
    found.unfilled_chroma = {-1, -1};
    found.torn_row = -1;
    found.garbage = {-1, -1};
    found.doubled = {-1, -1};
    row_figures rows{};
    rows.work = work;
    const std::size_t mark = work->used;
    if (!measure_frame(frame, geometry, &rows, &found.figures)) {
        // Nothing of the frame is known.
        work->ran_short = false;
        give_back(work, mark);
        found.figures = frame_figures{};
        found.not_judged = all_verdicts & ~verdict_wrong_size;
        *inspection = found;
        return false;
    }
    found.measured = true;
    frame_facts facts{};
    facts.frame = frame;
    facts.geometry = geometry;
    facts.rows = &rows;
    facts.work = work;
    // The steps after wrong-size's: a frame of its size.
    run_steps(2, last_step_alone, 0, &facts, &alone);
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
    *inspection = found;
    return inspection->not_judged == 0;
}

std::size_t work_memory_size(frame_geometry geometry)
{
    // The rows' figures are kept while each step of the frame alone takes
    // its own on top of them, one step at a time; the steps beside the
    // frames before it come after.
    std::size_t largest = row_figures_memory(geometry);
    for (const verdict_row &row : verdict_table) {
        std::size_t size = row.behaviour->memory != nullptr ? row.behaviour->memory(geometry) : 0;
        size += row.step <= last_step_alone ? row_figures_memory(geometry) : 0;
        largest = size > largest ? size : largest;
    }
    return largest;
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
        history->lost |= frame_history_digest | frame_history_rows;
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
        history->lost |= frame_history_digest;
    }
    if (!remember_rows(&history->rows, history->row_digests, geometry, name, path)) {
        history->lost |= frame_history_rows;
    }
    return history->lost == 0;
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
    later.holds_picture = false;
    history->second_is_earlier = !second_is_earlier;
    frame_facts facts{};
    facts.frame = content;
    facts.geometry = geometry;
    facts.work = &history->work;
    facts.path = path;
    facts.history = history;
    run_steps(1, 1, 0, &facts, frame);
    if (!frame->has_figures) {
        history->earlier_verdicts = frame->inspection.verdicts;
        return true;
    }
    history->lost_before = history->lost;
    frame_inspection &inspection = frame->inspection;
    static_cast<void>(inspect_frame_rows(content, geometry, &inspection, history->row_digests,
                                         &later, &history->work));
    // The pair's verdicts read what the frame showed by itself.
    history->earlier_verdicts = inspection.verdicts & steps_alone_verdicts;
    // An earlier frame with no picture to compare tells nothing of this one.
    facts.pair_frame = pair.frame;
    facts.pair_name = pair.name;
    facts.earlier_picture = &earlier;
    facts.later_picture = &later;
    facts.pictures_compared = pair.frame != nullptr && earlier.holds_picture && later.holds_picture;
    // Without its rows' digests (a frame not measured) no rows are compared:
    // the verdicts not judged leave none of those steps open.
    run_steps(last_step_alone + 1, last_step, earlier_verdicts, &facts, frame);
    return inspection.not_judged == 0;
}
