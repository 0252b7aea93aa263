// The frames a run saved, judged as dual_mipi_min_check judges them (its
// own judge, linked), and for a failing run kept whole the checker's lines
// and pictures beside them.
#ifndef SOAK_SAVED_FRAMES_H
#define SOAK_SAVED_FRAMES_H

#include "run_outcome.h"

// Room for both frames of a run, kept from one run to the next.
// "run 6's cam1": how a frame of the run before is named.
using previous_name_text = std::array<char, 32>;

struct frame_buffers {
    std::array<unsigned char *, camera_count> frames;
    unsigned char *pixels; // for a picture, made when first needed
    // The names of the run before's frames, which this run's verdicts
    // point to until its report and its files are written.
    std::array<previous_name_text, camera_count> previous_names;
};

// False when there is no memory for them.
bool allocate_frame_buffers(frame_buffers *buffers);
void free_frame_buffers(frame_buffers *buffers);

// The run before, whose frames are kept on disk until this run is judged:
// its number and directory, or 0 and null for none.
struct previous_run {
    long run;
    const char *directory;
};

// Checks the frames that lines say were saved in directory, cam0 then cam1,
// into outcome->frames, as `dual_mipi_min_check cam0... cam1...` would, and
// beside the previous run's noisy frames for identical and copied alone.
// False when there was no memory to start; a frame that could not be
// judged for want of memory has its not_judged verdicts.
bool check_saved_frames(const char *directory, const capture_lines &lines, previous_run previous,
                        frame_buffers *buffers, run_outcome *outcome);

// The checker's lines for the checked frames into check.txt in directory,
// and with pictures, where this build has libpng, their pictures: NAME.png
// beside NAME.yuv.
void write_check_files(const char *directory, bool pictures, frame_buffers *buffers,
                       run_outcome *outcome);

// Whether this build writes the checker's pictures.
bool writes_pictures();

#endif
