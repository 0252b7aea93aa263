// A frame drawn in the terminal: a thumbnail in coloured character cells,
// the frames of a check side by side where the terminal is wide enough.
#ifndef CHECKER_PICTURES_PREVIEW_H
#define CHECKER_PICTURES_PREVIEW_H

#include <cstddef>
#include <cstdio>

#include "../frame/findings.h"
#include "picture.h"

// The colours a terminal shows; none draws a ramp of characters by luma.
enum class terminal_colours { none, basic_8, palette_256, truecolor };

// What the terminal on standard output can show.
struct terminal_settings {
    long columns;
    long lines; // 0 when not known
    terminal_colours colours;
    bool utf8; // half blocks, two pixel rows a cell; else one pixel row a cell
};

// The terminal's own size, else COLUMNS (and LINES), else 80 columns, and
// 24 lines on a terminal that gives no size; the colours by the names in
// NO_COLOR, TERM and COLORTERM (no terminfo), whether standard output is a
// terminal or not; the locale's character set.
// Sets the locale's LC_CTYPE.
terminal_settings read_terminal_settings();

// The colours that these variables' values (null when unset) ask for: by
// TERM's name, none for a name the table does not know; COLORTERM's
// truecolor or 24bit makes a terminal of colours one of 24-bit colours.
terminal_colours colours_for(const char *no_color, const char *term, const char *colorterm);

// How the pictures are laid out: side by side when each can be at least
// 40 columns wide, else one above the other. Where the terminal's height is
// known, the pictures, their names and the report's rows fit it: the
// pictures made smaller, down to one line, and side by side below 40
// columns too when one above the other would be smaller still.
struct preview_layout {
    bool side_by_side;
    long columns;    // of each picture
    long pixel_rows; // of each picture: two a line in half blocks, else one
};

preview_layout plan_preview(const terminal_settings &terminal, frame_geometry geometry,
                            long report_rows, int count);

// The terminal rows that length bytes of text take, its lines wrapped at the
// terminal's width.
long text_rows(const terminal_settings &terminal, const char *text, std::size_t length);

// A frame's thumbnail for the layout: columns x pixel_rows cells.
struct preview_picture {
    const char *name;
    rgb *cells; // allocated; null when the frame cannot be shown
};

bool make_preview(const unsigned char *frame, frame_geometry geometry, const preview_layout &layout,
                  preview_picture *picture);

// Draws count pictures (1 or 2), side by side or one above the other as the
// layout says, each with its name under it, and between two side by side
// a gap of '|' that no picture draws, on a colour of its own.
void draw_previews(std::FILE *out, const terminal_settings &terminal, const preview_layout &layout,
                   const preview_picture *pictures, int count);

#endif
