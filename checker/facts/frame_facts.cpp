/*
 * Measures facts about a frame on demand. Each accessor at the end looks at its flag in
 * frame_facts, measures on the first call and hands back the stored result afterwards. Whether the
 * planes are zero or constant is worked out here, in two stages: first from the per-row figures,
 * then from the frame's bytes, but only if those figures leave it possible. The rows must
 * therefore be measured before planes_of or rows_are_fields_of is called.
 */
#include "frame_facts.h"

#include <array>
#include <cstddef>

namespace {

// A plane that strays from zero or from one colour by at most one byte in
// this many still counts as zero or constant. A guard: the rows cases'
// buffer of zeros but 300 bytes is zero, but 1,000 not.
constexpr std::size_t stray_ratio = 10000;

// The bytes of count, every step-th from the first, that are not the most
// common of them.
std::size_t bytes_off_the_commonest(const unsigned char *bytes, std::size_t count, std::size_t step)
{
    // One counter for each value a byte can hold, so the index cannot leave the array.
    std::array<std::size_t, 256> histogram{};
    for (std::size_t index = 0; index < count; index += step) {
        ++histogram[bytes[index]]; // NOLINT(*-constant-array-index)
    }
    std::size_t commonest = 0;
    for (const std::size_t seen : histogram) {
        commonest = seen > commonest ? seen : commonest;
    }
    // The samples visited, rounded up, less the commonest: 5 bytes at step 2 visit indices 0, 2
    // and 4, and (5 + 1) / 2 is 3.
    return (count + step - 1) / step - commonest;
}

std::size_t nonzero_bytes(const unsigned char *bytes, std::size_t count)
{
    std::size_t nonzero = 0;
    for (std::size_t index = 0; index < count; ++index) {
        nonzero += bytes[index] != 0 ? 1 : 0;
    }
    return nonzero;
}

uniform_planes measure_uniform_planes(const unsigned char *frame, frame_geometry geometry,
                                      const row_figures &rows)
{
    uniform_planes planes{};
    const std::size_t luma_size =
        static_cast<std::size_t>(geometry.width) * static_cast<std::size_t>(geometry.height);
    const std::size_t chroma_size = luma_size / 2;
    const unsigned char *chroma = frame + luma_size;
    const long chroma_rows = geometry.height / 2;
    // Rounded down, so a plane of under 10,000 bytes may not stray at all; a 1920 by 1080 frame
    // allows 207 luma bytes and 103 chroma bytes.
    const std::size_t luma_strays_allowed = luma_size / stray_ratio;
    const std::size_t chroma_strays_allowed = chroma_size / stray_ratio;

    // Each plane counts as zero or constant only when few enough of its rows
    // stray that its bytes are worth counting.
    std::size_t nonzero_luma_rows = 0;
    // A row that is not uniform holds at least one byte off the plane's commonest value, and a row
    // that is not zero at least one nonzero byte. The count of such rows is thus a lower bound on
    // the strays, and too many rows settle the matter without reading the plane.
    std::size_t nonuniform_luma_rows = 0;
    for (long row = 0; row < geometry.height; ++row) {
        nonzero_luma_rows += rows.luma_max[row] != 0 ? 1 : 0;
        nonuniform_luma_rows += rows.luma_min[row] != rows.luma_max[row] ? 1 : 0;
    }
    std::size_t nonzero_chroma_rows = 0;
    std::size_t nonuniform_chroma_rows = 0;
    for (long row = 0; row < chroma_rows; ++row) {
        nonzero_chroma_rows += rows.chroma_u_sum[row] + rows.chroma_v_sum[row] != 0 ? 1 : 0;
        nonuniform_chroma_rows += rows.chroma_uniform[row] == 0 ? 1 : 0;
    }
    planes.chroma_zero = nonzero_chroma_rows == 0;

    // Start at the whole plane, which is over the allowance, so that the test for zero fails when
    // the bytes were not counted.
    std::size_t luma_strays = luma_size;
    std::size_t chroma_strays = chroma_size;
    if (nonzero_luma_rows <= luma_strays_allowed && nonzero_chroma_rows <= chroma_strays_allowed) {
        luma_strays = nonzero_bytes(frame, luma_size);
        chroma_strays = nonzero_bytes(chroma, chroma_size);
    }
    if (luma_strays <= luma_strays_allowed && chroma_strays <= chroma_strays_allowed) {
        // No room for constant, nor for green.
        planes.zero = true;
        planes.chroma_zero = false;
        planes.stray_bytes = luma_strays + chroma_strays;
        return planes;
    }
    // Uniform rows may still differ from one another, as stripes across the frame do, so passing
    // this only earns the count of the bytes.
    if (nonuniform_luma_rows <= luma_strays_allowed &&
        nonuniform_chroma_rows <= chroma_strays_allowed) {
        luma_strays = bytes_off_the_commonest(frame, luma_size, 1);
        // Cb and Cr each have a commonest value of their own: the even bytes are counted first,
        // then the odd ones, from one byte further in and so over one byte less. Both counts share
        // the one chroma allowance.
        chroma_strays = bytes_off_the_commonest(chroma, chroma_size, 2) +
                        bytes_off_the_commonest(chroma + 1, chroma_size - 1, 2);
        if (luma_strays <= luma_strays_allowed && chroma_strays <= chroma_strays_allowed) {
            planes.constant = true;
            planes.stray_bytes = luma_strays + chroma_strays;
        }
    }
    return planes;
}

} // namespace

const uniform_planes &planes_of(frame_facts *facts)
{
    if (!facts->planes_measured) {
        facts->planes = measure_uniform_planes(facts->frame, facts->geometry, *facts->rows);
        facts->planes_measured = true;
    }
    return facts->planes;
}

const scene_match &scene_of(frame_facts *facts)
{
    // Both small pictures are dereferenced unchecked, so the caller must know that they are there.
    if (!facts->scene_matched) {
        match_scene(*facts->earlier_picture, *facts->later_picture, &facts->scene);
        facts->scene_matched = true;
    }
    return facts->scene;
}

long luma_shear_of(frame_facts *facts)
{
    if (!facts->luma_shear_searched) {
        facts->luma_shear = luma_shear_stride(facts->frame, facts->geometry, facts->work);
        // A search that ran short of memory leaves the flag unset, so the next call searches again
        // instead of taking this result as final.
        facts->luma_shear_searched = !facts->work->ran_short;
    }
    return facts->luma_shear;
}

long chroma_shear_of(frame_facts *facts)
{
    if (!facts->chroma_shear_searched) {
        facts->chroma_shear = chroma_shear_stride(facts->frame, facts->geometry, facts->work);
        facts->chroma_shear_searched = !facts->work->ran_short;
    }
    return facts->chroma_shear;
}

bool rows_are_fields_of(frame_facts *facts)
{
    // The field test takes no working memory, so unlike a shear its answer is kept
    // unconditionally.
    if (!facts->fields_measured) {
        facts->fields = rows_are_fields(facts->geometry, *facts->rows);
        facts->fields_measured = true;
    }
    return facts->fields;
}
