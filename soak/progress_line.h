// The one line of progress on a terminal, redrawn in place on standard error:
// "run 37/100: 36 pass, 1 fail; last: ...". Nothing where standard error is
// not a terminal.
#ifndef SOAK_PROGRESS_LINE_H
#define SOAK_PROGRESS_LINE_H

// Whether standard error is a terminal, asked once at the start.
void start_progress();

// run of runs, the counts so far, and the last failure's first kind or null.
void draw_progress(long run, long runs, long passed, long failed, const char *last_failure);

// Leaves the last line drawn as it stands, ended, before the summary.
void end_progress();

#endif
