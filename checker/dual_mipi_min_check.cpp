// dual_mipi_min_check: tells whether saved NV12 frames are pictures that a
// camera took, or a buffer never filled (in whole or in part), a stuck
// colour, a luma-only frame, rows written with another stride, chroma laid
// after a padded luma plane or above a late one, chroma rows written with a
// stride of their own, a torn frame, garbage, doubled rows, rows of another
// file, or one frame saved twice. One line a
// frame for a person, or one JSON document for a script; the exit status
// says pass (0), fail (1) or a file or usage it could not take (2).
//
// Plain C library calls only (and libpng for --png), so that the deploy
// build needs no C++ runtime.
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <getopt.h>

#include "../formatted_output.h"
#include "../program_exit.h"
#include "facts/layouts.h"
#include "frame/findings.h"
#include "frame_files.h"
#include "judge/judge.h"
#include "pictures/preview.h"
#include "reports/report.h"
#ifdef HAVE_FRAME_PNG
#include "pictures/png.h"
#endif

#ifndef CHECK_VERSION
#define CHECK_VERSION "unknown"
#endif
#ifndef CHECK_COMMIT
#define CHECK_COMMIT "unknown"
#endif

namespace {

constexpr int status_pass = 0;
constexpr int status_fail = 1;
constexpr int status_trouble = 2;
constexpr long max_side = 16384;
constexpr const char *program_name = checker_name;
// The capture's own files, checked when no file is named.
constexpr std::array<const char *, 2> capture_files = {"cam0_1920x1080_nv12.yuv",
                                                       "cam1_1920x1080_nv12.yuv"};

// The verdicts that fail, or warn, in the table's order, wrapped at 76.
void print_verdict_words(const char *lead, bool failing)
{
    print_formatted("%s", lead);
    std::size_t column = std::strlen(lead) - (lead[0] == '\n' ? 1 : 0);
    const char *joint = " ";
    for (const verdict_row &row : verdict_table) {
        if (row.failing != failing) {
            continue;
        }
        const std::size_t width = std::strlen(joint) + std::strlen(row.word) + 1;
        if (column + width > 76) {
            print_formatted("%s\n", joint[0] == ',' ? "," : "");
            joint = "";
            column = 0;
        }
        print_formatted("%s%s", joint, row.word);
        column += std::strlen(joint) + std::strlen(row.word);
        joint = ", ";
    }
    print_formatted(".\n");
}

void print_usage()
{
    print_formatted(
        "Usage: %s [--json] [--size WIDTHxHEIGHT] [--png] [--show]\n"
        "                           [FILE...]\n"
        "Checks that saved NV12 frames are pictures a camera took. Without FILE it\n"
        "checks cam0_1920x1080_nv12.yuv and cam1_1920x1080_nv12.yuv here, the files\n"
        "that dual_mipi_min saves.\n"
        "\n"
        "  --json                one JSON document instead of a line a frame\n"
        "  --size WIDTHxHEIGHT   the frames' size, both even (default 1920x1080)\n"
        "  --png                 a PNG picture beside each frame: NAME.yuv as NAME.png\n"
        "  --show                draw each frame in the terminal before its line\n"
        "  -h, --help            this text\n"
        "  --version             the version, and the commit it was built from\n",
        program_name);
    print_verdict_words("\nFails a frame that is", true);
    print_verdict_words("Warns of a frame that is", false);
    print_formatted("%s(1) tells what each means and what to look at.\n"
                    "Exit status: 0 when every frame passes, 1 when one fails, 2 for a usage\n"
                    "error, a file it cannot read or a report it cannot write.\n",
                    program_name);
}

// In this program's name, with its status for trouble.
[[noreturn]] void usage_error(const char *problem, const char *argument)
{
    ::usage_error(program_name, problem, argument, status_trouble);
}

// A decimal number from 1 to max_side at text, digits only and no leading
// zero; end is set past it. 0 when there is none such.
long parse_side(const char *text, const char **end)
{
    long value = 0;
    const char *at = text;
    while (*at >= '0' && *at <= '9' && value <= max_side) {
        value = value * 10 + (*at - '0');
        ++at;
    }
    *end = at;
    const bool well_formed = at != text && text[0] != '0' && value <= max_side;
    return well_formed ? value : 0;
}

// "1920x1080": two even decimal numbers, each from 2 to max_side.
bool parse_size(const char *text, frame_geometry *geometry)
{
    const char *end = nullptr;
    const long width = parse_side(text, &end);
    if (width == 0 || *end != 'x') {
        return false;
    }
    const long height = parse_side(end + 1, &end);
    if (height == 0 || *end != '\0') {
        return false;
    }
    if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0) {
        return false;
    }
    *geometry = {width, height};
    return true;
}

// Everything one check of its files holds between them.
struct check_run {
    frame_geometry geometry;
    bool json;
    bool png;
    bool show;
    std::size_t frame_size;
    unsigned char *frame_buffer;    // the frame being checked
    unsigned char *previous_buffer; // the one before it, when previous_name is set
    const char *previous_name;
    unsigned char *pixels; // room for an RGB picture, with png
    judge_history history; // the earlier files' digests and rows
    std::size_t reported;
    bool all_pass;
    bool trouble; // a file it could not read, a picture it could not write
    bool out_of_memory;
    bool not_judged; // a frame not judged for want of memory
    // With show: the terminal, and a frame not yet drawn, to be drawn with
    // the next one: its report, the rows that takes, and its bytes.
    terminal_settings terminal;
    bool has_pending;
    checked_frame pending;
    long pending_rows;
    unsigned char *pending_frame;
};

void report(check_run *run, checked_frame *frame)
{
    run->all_pass = run->all_pass && frame_passes(*frame);
    if (run->json) {
        print_json_frame(stdout, *frame, run->reported);
    } else {
        print_text_frame(stdout, *frame, run->geometry);
    }
    ++run->reported;
    std::free(const_cast<char *>(frame->png_name)); // NOLINT(*-const-cast)
    frame->png_name = nullptr;
}

// The terminal rows a frame's report takes, from the report itself: the
// pictures above it are made to leave room for it. -1 when there is no
// memory for it.
long report_rows(const check_run &run, const checked_frame &frame)
{
    char *text = nullptr;
    std::size_t length = 0;
    std::FILE *stream = open_memstream(&text, &length);
    if (stream == nullptr) {
        return -1;
    }
    print_text_frame(stream, frame, run.geometry);
    const bool written = std::fclose(stream) == 0;
    const long rows = written ? text_rows(run.terminal, text, length) : -1;
    std::free(text);
    return rows;
}

// Count pictures (the frame waiting, then the one just checked, if any)
// laid out with their reports, drawn, then their reports. False when there
// is no memory for them; the reports are printed all the same.
bool draw_and_report(check_run *run, checked_frame *frame)
{
    const int count = frame != nullptr ? 2 : 1;
    long rows = run->pending_rows;
    const long frame_rows = frame != nullptr ? report_rows(*run, *frame) : 0;
    bool drawn = rows >= 0 && frame_rows >= 0;
    const preview_layout layout =
        plan_preview(run->terminal, run->geometry, rows + frame_rows, count);
    std::array<preview_picture, 2> pictures = {
        {{run->pending.name, nullptr}, {frame != nullptr ? frame->name : "", nullptr}}};
    drawn = drawn && make_preview(run->pending_frame, run->geometry, layout, &pictures[0]);
    drawn = drawn && (frame == nullptr ||
                      make_preview(run->frame_buffer, run->geometry, layout, &pictures[1]));
    if (drawn) {
        draw_previews(stdout, run->terminal, layout, pictures.data(), count);
    }
    report(run, &run->pending);
    run->has_pending = false;
    if (frame != nullptr) {
        report(run, frame);
    }
    std::free(pictures[0].cells);
    std::free(pictures[1].cells);
    return drawn;
}

// The frame that waits for another to be drawn with, drawn alone, then its report.
void flush_pending(check_run *run)
{
    if (run->has_pending && !draw_and_report(run, nullptr)) {
        run->out_of_memory = true;
    }
}

// The pictures first, then the report lines, two frames at a time: side by
// side where the terminal is wide enough, else one above the other. The
// first of two is kept until the second is checked.
void show_and_report(check_run *run, checked_frame *frame)
{
    if (!run->has_pending) {
        run->pending = *frame;
        run->pending_rows = report_rows(*run, *frame);
        std::memcpy(run->pending_frame, run->frame_buffer, run->frame_size);
        run->has_pending = true;
        return;
    }
    if (!draw_and_report(run, frame)) {
        run->out_of_memory = true;
    }
}

void write_picture(check_run *run, checked_frame *frame)
{
#ifdef HAVE_FRAME_PNG
    char *png_name = png_name_for(frame->name);
    const char *reason = "not enough memory";
    if (png_name != nullptr &&
        write_frame_png(run->frame_buffer, run->geometry, run->pixels, png_name, &reason)) {
        frame->png_name = png_name;
        return;
    }
    report_file_trouble(png_name != nullptr ? png_name : frame->name, reason);
    std::free(png_name);
    run->trouble = true;
#else
    static_cast<void>(run);
    static_cast<void>(frame);
#endif
}

void check_file(check_run *run, const char *name)
{
    checked_frame frame{};
    frame.name = name;
    if (!read_frame(name, run->frame_size, run->frame_buffer, &frame)) {
        run->trouble = true;
        run->previous_name = nullptr;
        return;
    }
    const bool paired = run->previous_name != nullptr && pairs_with(run->previous_name, name);
    const frame_pair pair = {paired ? run->previous_buffer : nullptr, run->previous_name};
    // A frame not judged for want of memory says so in its line; the files
    // after it are still checked.
    if (!judge_frame(run->frame_buffer, name, pair, &run->history, &frame)) {
        run->not_judged = true;
    }
    if (!frame.has_figures) {
        run->previous_name = nullptr;
        // A frame that cannot be shown gets its line after those drawn before it.
        flush_pending(run);
        report(run, &frame);
        return;
    }
    // A frame that fails still gets its picture: that is when one looks.
    if (run->png) {
        write_picture(run, &frame);
    }
    if (run->show) {
        show_and_report(run, &frame);
    } else {
        report(run, &frame);
    }
    run->previous_name = name;
    unsigned char *swapped = run->previous_buffer;
    run->previous_buffer = run->frame_buffer;
    run->frame_buffer = swapped;
}

} // namespace

int main(int argc, char **argv)
{
    check_run run{};
    run.geometry = {1920, 1080};
    enum option_code : int {
        option_json = 'j',
        option_size = 's',
        option_png = 'p',
        option_show = 'S',
        option_help = 'h',
        option_version = 'V'
    };
    const std::array<option, 7> options = {{{"json", no_argument, nullptr, option_json},
                                            {"size", required_argument, nullptr, option_size},
                                            {"png", no_argument, nullptr, option_png},
                                            {"show", no_argument, nullptr, option_show},
                                            {"help", no_argument, nullptr, option_help},
                                            {"version", no_argument, nullptr, option_version},
                                            {nullptr, 0, nullptr, 0}}};
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv, "h", options.data(), nullptr);
        if (code == -1) {
            break;
        }
        switch (code) {
        case option_json:
            run.json = true;
            break;
        case option_size:
            if (!parse_size(optarg, &run.geometry)) {
                usage_error("--size takes WIDTHxHEIGHT, both even, such as 1920x1080, not", optarg);
            }
            break;
        case option_png:
#ifndef HAVE_FRAME_PNG
            print_error("%s: --png: this build has no PNG pictures (libpng was not found when it "
                        "was built)\n",
                        program_name);
            return status_trouble;
#endif
            run.png = true;
            // Under a file size limit a picture too large for it is a write
            // that fails, told as any other, not the end of the check.
            static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
            break;
        case option_show:
            run.show = true;
            break;
        case option_help:
            print_usage();
            return close_output(program_name) ? status_pass : status_trouble;
        case option_version:
            print_formatted("%s %s (commit %s)\n", program_name, CHECK_VERSION, CHECK_COMMIT);
            return close_output(program_name) ? status_pass : status_trouble;
        default:
            usage_error("unknown option or missing argument:", argv[optind - 1]);
        }
    }
    if (run.show && run.json) {
        // The JSON document stays the only thing on standard output.
        usage_error("--show draws in the terminal and cannot go with", "--json");
    }

    const char *const *names = capture_files.data();
    auto name_count = static_cast<std::size_t>(capture_files.size());
    if (optind < argc) {
        names = argv + optind;
        name_count = static_cast<std::size_t>(argc - optind);
    }
    // The frame being checked and the one before it; nothing else of a frame
    // is kept but its digest, and with --png room for one picture.
    run.frame_size = nv12_size(run.geometry);
    run.frame_buffer = allocate_frame(run.frame_size);
    run.previous_buffer = allocate_frame(run.frame_size);
    const bool history_started = start_history(&run.history, run.geometry);
    if (run.png) {
        // In huge pages as a frame is: in small ones the picture took a
        // fault for each 4 KiB it filled.
        run.pixels = allocate_frame(run.frame_size * 2);
    }
    if (run.show) {
        run.pending_frame = static_cast<unsigned char *>(std::malloc(run.frame_size));
    }
    if (run.frame_buffer == nullptr || run.previous_buffer == nullptr || !history_started ||
        (run.png && run.pixels == nullptr) || (run.show && run.pending_frame == nullptr)) {
        print_error("%s: not enough memory\n", program_name);
        end_history(&run.history);
        std::free(run.frame_buffer);
        std::free(run.previous_buffer);
        std::free(run.pixels);
        std::free(run.pending_frame);
        return status_trouble;
    }
    if (run.show) {
        run.terminal = read_terminal_settings();
    }
    run.all_pass = true;
    if (run.json) {
        print_json_start(stdout);
    }
    for (std::size_t index = 0; index < name_count && !run.out_of_memory; ++index) {
        check_file(&run, names[index]);
    }
    flush_pending(&run);
    run.out_of_memory = run.out_of_memory || run.not_judged;
    if (run.out_of_memory) {
        print_error("%s: not enough memory\n", program_name);
    }
    if (run.json) {
        print_json_end(stdout, run.all_pass && !run.trouble && !run.out_of_memory);
    }
    std::free(run.frame_buffer);
    std::free(run.previous_buffer);
    std::free(run.pixels);
    std::free(run.pending_frame);
    end_history(&run.history);
    // A report that did not reach its reader is no pass.
    if (!close_output(program_name)) {
        return status_trouble;
    }
    if (run.trouble || run.out_of_memory) {
        return status_trouble;
    }
    return run.all_pass ? status_pass : status_fail;
}
