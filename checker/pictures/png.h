// A PNG picture of a frame, beside it, through libpng.
#ifndef CHECKER_PICTURES_PNG_H
#define CHECKER_PICTURES_PNG_H

#include "../frame/findings.h"

// The picture's name for a frame's: .yuv replaced by .png, or .png added.
// Allocated; null when there is no memory.
char *png_name_for(const char *frame_name);

// Writes the frame as an RGB picture to png_name, through a new file in the
// same directory renamed over it, so that a reader never sees half a
// picture and a failed write leaves the old one. pixels holds room for the
// RGB picture. False, with *reason set, when it could not.
bool write_frame_png(const unsigned char *frame, frame_geometry geometry, unsigned char *pixels,
                     const char *png_name, const char **reason);

#endif
