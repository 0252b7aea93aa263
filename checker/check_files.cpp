#include "check_files.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "../formatted_output.h"
#include "frame_files.h"
#include "judge/judge.h"
#include "pictures/preview.h"
#include "reports/report.h"
#ifdef HAVE_FRAME_PNG
#include "pictures/png.h"
#endif

namespace {

// Everything one check of its files holds between them.
struct check_run {
    std::FILE *out;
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
        print_json_frame(run->out, *frame, run->reported);
    } else {
        print_text_frame(run->out, *frame, run->geometry);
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
        draw_previews(run->out, run->terminal, layout, pictures.data(), count);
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

int check_files(const check_options &options, const char *const *names, std::size_t name_count,
                std::FILE *out)
{
    check_run run{};
    run.out = out;
    run.geometry = options.geometry;
    run.json = options.json;
    run.png = options.png;
    run.show = options.show;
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
        print_error("%s: not enough memory\n", checker_name);
        end_history(&run.history);
        std::free(run.frame_buffer);
        std::free(run.previous_buffer);
        std::free(run.pixels);
        std::free(run.pending_frame);
        return check_status_trouble;
    }
    if (run.show) {
        run.terminal = read_terminal_settings();
    }
    run.all_pass = true;
    if (run.json) {
        print_json_start(out);
    }
    for (std::size_t index = 0; index < name_count && !run.out_of_memory; ++index) {
        check_file(&run, names[index]);
    }
    flush_pending(&run);
    run.out_of_memory = run.out_of_memory || run.not_judged;
    if (run.out_of_memory) {
        print_error("%s: not enough memory\n", checker_name);
    }
    if (run.json) {
        print_json_end(out, run.all_pass && !run.trouble && !run.out_of_memory);
    }
    std::free(run.frame_buffer);
    std::free(run.previous_buffer);
    std::free(run.pixels);
    std::free(run.pending_frame);
    end_history(&run.history);
    if (run.trouble || run.out_of_memory) {
        return check_status_trouble;
    }
    return run.all_pass ? check_status_pass : check_status_fail;
}
