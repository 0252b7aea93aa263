#include "preview.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <fnmatch.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "../../formatted_output.h"

namespace {

constexpr long default_columns = 80;
constexpr long default_lines = 24;
constexpr long min_side_by_side_columns = 40;
constexpr long gap_columns = 2;
// Between two pictures side by side: a character that no picture draws, so
// that no picture's edge runs into the gap (in characters, or in 8 colours
// where the grey is the light grey of a picture's), on a mid grey where
// there are colours, so that two dark edges (or two light ones) stand apart.
constexpr char gap_character = '|';
constexpr rgb gap_colour = {128, 128, 128};
constexpr rgb gap_character_colour = {0, 0, 0};
// U+2580, the upper half block: its foreground is the cell's top half.
constexpr const char *upper_half_block = "\xe2\x96\x80";

long positive_number(const char *text)
{
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value < 100000 ? value : 0;
}

// The 256-colour palette's 6 x 6 x 6 cube (16 to 231) and its 24 greys
// (232 to 255), as terminal image viewers pick from them. The cube's six
// levels are 0, then 95 to 255 in steps of 40.
int cube_level(int step)
{
    return step == 0 ? 0 : 55 + 40 * step;
}

int nearest_cube_step(int value)
{
    int best = 0;
    for (int step = 1; step < 6; ++step) {
        const int here = cube_level(step) - value;
        const int there = cube_level(best) - value;
        best = here * here < there * there ? step : best;
    }
    return best;
}

int squared_distance(rgb colour, int red, int green, int blue)
{
    const int r = colour.red - red;
    const int g = colour.green - green;
    const int b = colour.blue - blue;
    return r * r + g * g + b * b;
}

int palette_entry(rgb colour)
{
    const int red = nearest_cube_step(colour.red);
    const int green = nearest_cube_step(colour.green);
    const int blue = nearest_cube_step(colour.blue);
    const int cube = 16 + 36 * red + 6 * green + blue;
    const int cube_distance =
        squared_distance(colour, cube_level(red), cube_level(green), cube_level(blue));
    const int mean = (colour.red + colour.green + colour.blue) / 3;
    int grey = (mean - 8 + 5) / 10;
    grey = grey < 0 ? 0 : grey > 23 ? 23 : grey;
    const int grey_level = 8 + 10 * grey;
    const int grey_distance = squared_distance(colour, grey_level, grey_level, grey_level);
    return grey_distance < cube_distance ? 232 + grey : cube;
}

// The 8 colours as the linux console shows them by default, the VGA's, as
// an ANSI terminal does too. The console has no bright backgrounds, which
// coloured spaces and half blocks' bottoms need.
constexpr std::array<rgb, 8> basic_colours = {{{0, 0, 0},
                                               {170, 0, 0},
                                               {0, 170, 0},
                                               {170, 85, 0},
                                               {0, 0, 170},
                                               {170, 0, 170},
                                               {0, 170, 170},
                                               {170, 170, 170}}};

// The nearest, the first of equals; no .at(), whose throw would bring in
// the C++ runtime.
int basic_entry(rgb colour)
{
    int best = 0;
    int best_distance = 0;
    int entry = 0;
    for (const rgb &candidate : basic_colours) {
        const int distance =
            squared_distance(colour, candidate.red, candidate.green, candidate.blue);
        if (entry == 0 || distance < best_distance) {
            best = entry;
            best_distance = distance;
        }
        ++entry;
    }
    return best;
}

// From dark to light, as one draws on a dark screen: the space for black
// alone (luma under 8), the others in equal steps above it, so that a dark
// colour (75 % blue's luma is 22) is not taken for black.
constexpr const char *luma_ramp = " .:-=+*#%@";
constexpr int luma_ramp_steps = 9; // above the space
constexpr int black_luma_below = 8;

char luma_character(rgb colour)
{
    const int luma = (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000;
    if (luma < black_luma_below) {
        return luma_ramp[0];
    }
    return luma_ramp[1 + (luma - black_luma_below) * luma_ramp_steps / (256 - black_luma_below)];
}

// "38" sets the foreground, "48" the background.
void print_colour(std::FILE *out, const terminal_settings &terminal, const char *which, rgb colour)
{
    switch (terminal.colours) {
    case terminal_colours::truecolor:
        print_to(out, "\x1b[%s;2;%d;%d;%dm", which, colour.red, colour.green, colour.blue);
        break;
    case terminal_colours::palette_256:
        print_to(out, "\x1b[%s;5;%dm", which, palette_entry(colour));
        break;
    case terminal_colours::basic_8:
        // 30 to 37, and 40 to 47.
        print_to(out, "\x1b[%d%dm", which[0] == '3' ? 3 : 4, basic_entry(colour));
        break;
    case terminal_colours::none:
        break;
    }
}

// Two pixel rows a cell in half blocks, which need colours.
long rows_a_line(const terminal_settings &terminal)
{
    return terminal.utf8 && terminal.colours != terminal_colours::none ? 2 : 1;
}

bool names_one_of(const char *value, const char *const *names)
{
    for (; *names != nullptr; ++names) {
        if (std::strcmp(value, *names) == 0) {
            return true;
        }
    }
    return false;
}

// TERM's names, as shell patterns, of the terminals that show colours, and
// how many. Any other name (vt52 to vt220, dumb, one the table does not
// know), an empty TERM or none gets characters: a serial line's terminal
// may show no colour, and an escape it does not know is drawn as text.
struct term_colours {
    const char *pattern;
    terminal_colours colours;
};

constexpr std::array<term_colours, 6> colour_terms = {{
    {"ansi", terminal_colours::basic_8},
    {"linux", terminal_colours::basic_8},
    {"xterm*", terminal_colours::palette_256},
    {"screen*", terminal_colours::palette_256},
    {"tmux*", terminal_colours::palette_256},
    {"*-256color", terminal_colours::palette_256},
}};

bool same(rgb a, rgb b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The name as the terminal shows it, at most columns wide and padded to it
// (unpadded for 0, within the default width): control characters as '?', a
// UTF-8 sequence never cut.
void print_name_line(std::FILE *out, const char *name, long columns, long limit)
{
    long shown = 0;
    for (const char *at = name; *at != '\0';) {
        const auto byte = static_cast<unsigned char>(*at);
        std::size_t length = 1;
        while ((static_cast<unsigned char>(at[length]) & 0xc0U) == 0x80U) {
            ++length;
        }
        if (shown + 1 > limit) {
            break;
        }
        if (byte < 0x20 || byte == 0x7f) {
            static_cast<void>(std::putc('?', out));
        } else {
            static_cast<void>(std::fwrite(at, 1, length, out));
        }
        ++shown;
        at += length;
    }
    for (; shown < columns; ++shown) {
        static_cast<void>(std::putc(' ', out));
    }
}

} // namespace

terminal_colours colours_for(const char *no_color, const char *term, const char *colorterm)
{
    // no-color.org: set to anything but the empty string.
    if (no_color != nullptr && *no_color != '\0') {
        return terminal_colours::none;
    }
    terminal_colours colours = terminal_colours::none;
    for (const term_colours &entry : colour_terms) {
        if (term != nullptr && fnmatch(entry.pattern, term, 0) == 0) {
            colours = entry.colours;
            break;
        }
    }
    const std::array<const char *, 3> deep = {"truecolor", "24bit", nullptr};
    if (colours != terminal_colours::none && colorterm != nullptr &&
        names_one_of(colorterm, deep.data())) {
        return terminal_colours::truecolor;
    }
    return colours;
}

terminal_settings read_terminal_settings()
{
    terminal_settings terminal{default_columns, 0, terminal_colours::none, false};
    winsize size{};
    const bool on_terminal = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0;
    if (on_terminal && size.ws_col > 0) {
        terminal.columns = size.ws_col;
        terminal.lines = size.ws_row;
    } else {
        const long columns = positive_number(std::getenv("COLUMNS"));
        terminal.columns = columns > 0 ? columns : default_columns;
        terminal.lines = positive_number(std::getenv("LINES"));
    }
    // A serial console gives 0x0: its screen is most likely 80x24.
    if (on_terminal && terminal.lines == 0) {
        terminal.lines = default_lines;
    }
    terminal.colours =
        colours_for(std::getenv("NO_COLOR"), std::getenv("TERM"), std::getenv("COLORTERM"));
    static_cast<void>(std::setlocale(LC_CTYPE, ""));
    const char *codeset = nl_langinfo(CODESET);
    terminal.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    return terminal;
}

namespace {

// The lines of a picture columns wide, its aspect ratio kept: a cell is about
// twice as tall as it is wide, so a half block's two pixels are square and a
// coloured space's one pixel is two rows high.
long picture_lines(frame_geometry geometry, long columns)
{
    const long lines = (columns * geometry.height + geometry.width) / (2 * geometry.width);
    return lines > 0 ? lines : 1;
}

// As many lines as there is room for, up to the whole picture, and one
// where there is none: the report then pushes it off the screen's top.
long fitted_lines(long whole, long room)
{
    const long fitted = whole < room ? whole : room;
    return fitted > 1 ? fitted : 1;
}

} // namespace

preview_layout plan_preview(const terminal_settings &terminal, frame_geometry geometry,
                            long report_rows, int count)
{
    const long half = (terminal.columns - gap_columns) / 2;
    preview_layout layout{};
    layout.side_by_side = half >= min_side_by_side_columns;
    layout.columns = layout.side_by_side ? half : terminal.columns;
    long lines = picture_lines(geometry, layout.columns);
    if (terminal.lines > 0) {
        // All but the report's rows, a name's line under each row of
        // pictures and the cursor's line after the report.
        const long room = terminal.lines - 1 - report_rows;
        const long beside = fitted_lines(picture_lines(geometry, half), room - 1);
        if (count == 2 && !layout.side_by_side) {
            const long stacked =
                fitted_lines(picture_lines(geometry, terminal.columns), (room - 2) / 2);
            layout.side_by_side = beside >= stacked;
            layout.columns = layout.side_by_side ? half : terminal.columns;
            lines = layout.side_by_side ? beside : stacked;
        } else {
            lines = fitted_lines(picture_lines(geometry, layout.columns), room - 1);
        }
        if (lines < picture_lines(geometry, layout.columns)) {
            const long columns = lines * 2 * geometry.width / geometry.height;
            layout.columns = columns < layout.columns ? columns : layout.columns;
        }
    }
    layout.columns = layout.columns > 0 ? layout.columns : 1;
    layout.pixel_rows = lines * rows_a_line(terminal);
    return layout;
}

long text_rows(const terminal_settings &terminal, const char *text, std::size_t length)
{
    long rows = 0;
    long line_columns = 0;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < length;) {
        if (text[at] == '\n') {
            rows +=
                line_columns == 0 ? 1 : (line_columns + terminal.columns - 1) / terminal.columns;
            line_columns = 0;
            ++at;
            continue;
        }
        wchar_t character = 0;
        const std::size_t size = std::mbrtowc(&character, text + at, length - at, &state);
        if (size == 0 || size > length - at) {
            // Not a character of the locale: a byte the terminal shows as one.
            state = std::mbstate_t{};
            ++line_columns;
            ++at;
            continue;
        }
        const int width = wcwidth(character);
        line_columns += width >= 0 ? width : 1;
        at += size;
    }
    // A last line without its newline, if any.
    return rows + (line_columns + terminal.columns - 1) / terminal.columns;
}

bool make_preview(const unsigned char *frame, frame_geometry geometry, const preview_layout &layout,
                  preview_picture *picture)
{
    const auto cells = static_cast<std::size_t>(layout.columns * layout.pixel_rows);
    picture->cells = static_cast<rgb *>(std::malloc(cells * sizeof(rgb)));
    if (picture->cells == nullptr) {
        return false;
    }
    frame_thumbnail(frame, geometry, layout.columns, layout.pixel_rows, picture->cells);
    return true;
}

namespace {

// The lines of count pictures side by side, with their names under them.
void draw_row(std::FILE *out, const terminal_settings &terminal, const preview_layout &layout,
              const preview_picture *pictures, int count)
{
    const long rows = rows_a_line(terminal);
    const bool coloured = terminal.colours != terminal_colours::none;
    for (long line = 0; line < layout.pixel_rows / rows; ++line) {
        for (int index = 0; index < count; ++index) {
            if (index > 0) {
                print_colour(out, terminal, "48", gap_colour);
                print_colour(out, terminal, "38", gap_character_colour);
                for (long column = 0; column < gap_columns; ++column) {
                    static_cast<void>(std::putc(gap_character, out));
                }
                if (coloured) {
                    print_to(out, "\x1b[0m");
                }
            }
            const rgb *top = pictures[index].cells + line * rows * layout.columns;
            const rgb *bottom = top + (rows - 1) * layout.columns;
            for (long column = 0; column < layout.columns; ++column) {
                if (!coloured) {
                    static_cast<void>(std::putc(luma_character(top[column]), out));
                    continue;
                }
                // A colour is set again only where it changes.
                if (column == 0 || !same(bottom[column], bottom[column - 1])) {
                    print_colour(out, terminal, "48", bottom[column]);
                }
                if (rows == 2) {
                    if (column == 0 || !same(top[column], top[column - 1])) {
                        print_colour(out, terminal, "38", top[column]);
                    }
                    print_to(out, "%s", upper_half_block);
                } else {
                    static_cast<void>(std::putc(' ', out));
                }
            }
            if (coloured) {
                print_to(out, "\x1b[0m");
            }
        }
        static_cast<void>(std::putc('\n', out));
    }
    for (int index = 0; index < count; ++index) {
        if (index > 0) {
            print_to(out, "%*s", static_cast<int>(gap_columns), "");
        }
        // The last name unpadded, so that the line ends with it.
        print_name_line(out, pictures[index].name, index + 1 < count ? layout.columns : 0,
                        layout.columns);
    }
    static_cast<void>(std::putc('\n', out));
}

} // namespace

void draw_previews(std::FILE *out, const terminal_settings &terminal, const preview_layout &layout,
                   const preview_picture *pictures, int count)
{
    if (layout.side_by_side) {
        draw_row(out, terminal, layout, pictures, count);
        return;
    }
    for (int index = 0; index < count; ++index) {
        draw_row(out, terminal, layout, pictures + index, 1);
    }
}
