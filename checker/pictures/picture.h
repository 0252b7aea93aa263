// An NV12 frame as RGB, as ffmpeg's exact conversion of an untagged one
// (-sws_flags bicubic+accurate_rnd+full_chroma_int): BT.601 colours in
// limited range, the chroma interpolated bicubically between rows and along
// them. For pictures and previews of frames.
#ifndef CHECKER_PICTURES_PICTURE_H
#define CHECKER_PICTURES_PICTURE_H

#include <cstddef>

#include "../frame/findings.h"

struct rgb {
    unsigned char red;
    unsigned char green;
    unsigned char blue;
};

// The whole frame into width x height x 3 bytes, row after row; false when
// there is no memory for it.
bool frame_to_rgb(const unsigned char *frame, frame_geometry geometry, unsigned char *pixels);

// A thumbnail of columns x rows cells, each the mean of the pixels it
// covers (in YCbCr, then as RGB), row after row.
void frame_thumbnail(const unsigned char *frame, frame_geometry geometry, long columns, long rows,
                     rgb *cells);

#endif
