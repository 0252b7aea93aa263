// The shear search, for either plane: the stride at which a plane's rows
// line up, where the library wrote them at a padded stride and not at the
// plane's width.
#ifndef CHECKER_FACTS_SHEAR_H
#define CHECKER_FACTS_SHEAR_H

#include <cstddef>

#include "../frame/geometry.h"
#include "../frame/work_memory.h"

// Strides this close to the width line up the rows of a diagonal edge or
// stripe, which shift by a few pixels a row; they are tried first, so that a
// diagonal wins over a padded stride that fits it as well.
constexpr long shear_diagonal_change = 15;
// A padded stride must line the rows up at least this many times better
// than the width does, and the width must line them up worse than this
// many levels a byte on average, for a plane to count as sheared.
constexpr long shear_margin = 2;
constexpr long shear_flat_difference = 1;
// A padded stride shears the whole plane alike, so the sampled rows are cut
// into this many bands down the plane and strips across it, and in none
// may the width line the rows up shear_part_margin times better than the
// stride does, where the stride leaves them more than shear_flat_difference
// levels a byte apart: stripes on a screen turned a little line up at a
// stride of their own where they are, and the picture around them at the
// width. (At a real stride the width never lines a part up better; a
// sensor's noise alone moves the two figures of a flat part by a few
// hundredths.)
constexpr long shear_bands = 4;
constexpr long shear_strips = 4;
constexpr double shear_part_margin = 1.5;
// Strides that a library pads rows to, up to twice the width.
constexpr long shear_stride_alignment = 16;

// The stride the luma rows line up best with, when it is a padded one: a
// frame written with padded rows and read packed shifts each row against
// the one above by the padding. 0 when they line up best as they stand.
long luma_shear_stride(const unsigned char *frame, frame_geometry geometry, work_memory *work);

// The stride the chroma rows line up best with, when it is a padded one
// (a multiple of 16 above the width, up to twice it) and the chroma plane
// was read at the width: the luma rows right, the chroma rows written
// another stride apart. 0 when they line up best as they stand.
long chroma_shear_stride(const unsigned char *frame, frame_geometry geometry, work_memory *work);

// The working memory of each.
std::size_t luma_shear_memory(frame_geometry geometry);
std::size_t chroma_shear_memory(frame_geometry geometry);

#endif
