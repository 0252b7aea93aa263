/*
 * Reads a run's saved frames from disk, passes them to the checker's judge, and can write the
 * checker's text and pictures beside them. One buffer per camera serves twice: the previous run's
 * frames go through it into the judge's history, then this run's frames replace them. After
 * check_saved_frames the buffers therefore hold this run's pixels, and write_check_files draws
 * from them without reading the files again, so it has to be called before the buffers are used
 * for another run.
 */
#include "saved_frames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../checker/frame/findings.h"
#include "../checker/judge/judge.h"
#ifdef HAVE_FRAME_PNG
#include "../checker/pictures/png.h"
#endif

namespace {

// An NV12 frame of this size takes 1920 * 1080 * 3 / 2 = 3110400 bytes.
constexpr frame_geometry capture_geometry = {1920, 1080};
using path_text = std::array<char, 4096>;

bool join_path(const char *directory, const char *name, path_text *path)
{
    // snprintf returns the length the whole path needs, without its ending null, so 4095
    // characters fit and 4096 count as cut off.
    const int length = std::snprintf(path->data(), path->size(), "%s/%s", directory, name);
    return length >= 0 && static_cast<std::size_t>(length) < path->size();
}

// Reads the frame whole when it has the frame's size, as the checker does;
// a file of another size is only measured. False when it cannot be read.
bool read_frame_file(const char *path, unsigned char *buffer, checked_frame *frame)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; anything but a regular
    // file is then turned away below.
    const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        return false;
    }
    frame->bytes = static_cast<std::size_t>(status.st_size);
    const std::size_t frame_size = nv12_size(capture_geometry);
    const char *reason = nullptr;
    // A file of another size counts as read though the buffer is left untouched, so callers look
    // at has_figures before they use the pixels.
    const bool read = frame->bytes != frame_size || read_fully(file, buffer, frame_size, &reason);
    close(file);
    frame->has_figures = frame->bytes == frame_size;
    return read;
}

// Keeps the previous run's frames of the capture's size in history, read
// into the buffers before this run's are.
void remember_previous_run(previous_run previous, frame_buffers *buffers,
                           std::array<path_text, camera_count> *paths, judge_history *history)
{
    if (previous.directory == nullptr) {
        return;
    }
    // Each camera stands alone here: when cam0's frame is missing or of another size, cam1's can
    // still be remembered.
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        checked_frame frame{};
        path_text &path = (*paths)[camera];
        previous_name_text &name = buffers->previous_names[camera];
        const int length =
            std::snprintf(name.data(), name.size(), "run %ld's cam%zu", previous.run, camera);
        if (length < 0 || static_cast<std::size_t>(length) >= name.size() ||
            !join_path(previous.directory, frame_file_names[camera], &path) ||
            !read_frame_file(path.data(), buffers->frames[camera], &frame) || !frame.has_figures) {
            continue;
        }
        // A frame that could not be kept leaves identical and copied not judged.
        static_cast<void>(
            remember_frame(buffers->frames[camera], name.data(), path.data(), history));
    }
}

} // namespace

// Pointers already in buffers are overwritten, not freed. After false one of the two frames may
// still be allocated, and free_frame_buffers releases it.
bool allocate_frame_buffers(frame_buffers *buffers)
{
    *buffers = frame_buffers{};
    for (unsigned char *&frame : buffers->frames) {
        frame = static_cast<unsigned char *>(std::malloc(nv12_size(capture_geometry)));
    }
    return buffers->frames[0] != nullptr && buffers->frames[1] != nullptr;
}

void free_frame_buffers(frame_buffers *buffers)
{
    for (unsigned char *&frame : buffers->frames) {
        std::free(frame);
        frame = nullptr;
    }
    std::free(buffers->pixels);
    buffers->pixels = nullptr;
}

bool check_saved_frames(const char *directory, const capture_lines &lines, previous_run previous,
                        frame_buffers *buffers, run_outcome *outcome)
{
    // cam1 is judged beside cam0, its pair, and both as the checker judges
    // `dual_mipi_min_check cam0... cam1...`.
    judge_history history{};
    // On this return outcome->frames has not been touched yet.
    if (!start_history(&history, capture_geometry)) {
        return false;
    }
    // Declared out here, not in remember_previous_run, so that the path texts outlast the judging,
    // up to end_history.
    std::array<path_text, camera_count> previous_paths{};
    remember_previous_run(previous, buffers, &previous_paths, &history);
    std::array<path_text, camera_count> paths{};
    frame_pair pair = {nullptr, nullptr};
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        frame_result &result = outcome->frames[camera];
        result = frame_result{};
        result.saved = lines.saved[camera];
        result.frame.name = frame_file_names[camera];
        unsigned char *buffer = buffers->frames[camera];
        // A frame that was saved but cannot be read keeps saved true and checked false, and leaves
        // no pair for the next camera.
        if (!result.saved || !join_path(directory, frame_file_names[camera], &paths[camera]) ||
            !read_frame_file(paths[camera].data(), buffer, &result.frame)) {
            pair = {nullptr, nullptr};
            continue;
        }
        result.checked = true;
        // A frame not judged for want of memory says so in its verdicts.
        static_cast<void>(judge_frame(buffer, paths[camera].data(), pair, &history, &result.frame));
        // Only a frame of full size can be a pair, since otherwise the buffer does not hold it.
        // cam0 is itself judged with an empty pair.
        pair = result.frame.has_figures ? frame_pair{buffer, result.frame.name}
                                        : frame_pair{nullptr, nullptr};
    }
    end_history(&history);
    return true;
}

bool writes_pictures()
{
#ifdef HAVE_FRAME_PNG
    return true;
#else
    return false;
#endif
}

void write_check_files(const char *directory, bool pictures, frame_buffers *buffers,
                       run_outcome *outcome)
{
    path_text path{};
    const bool any_checked = outcome->frames[0].checked || outcome->frames[1].checked;
    if (!any_checked || !join_path(directory, "check.txt", &path)) {
        return;
    }
    // When the report cannot be opened the loop still runs, so the pictures are written without
    // it.
    std::FILE *report = std::fopen(path.data(), "w");
    for (std::size_t camera = 0; camera < camera_count; ++camera) {
        frame_result &result = outcome->frames[camera];
        if (!result.checked) {
            continue;
        }
#ifdef HAVE_FRAME_PNG
        path_text frame_path{};
        // Allocated once and kept in buffers for later runs. Twice the NV12 size is 6220800 bytes,
        // which is three for each of the 1920 * 1080 pixels.
        if (pictures && buffers->pixels == nullptr) {
            buffers->pixels =
                static_cast<unsigned char *>(std::malloc(nv12_size(capture_geometry) * 2));
        }
        char *png_name = nullptr;
        if (pictures && result.frame.has_figures && buffers->pixels != nullptr &&
            join_path(directory, frame_file_names[camera], &frame_path)) {
            png_name = png_name_for(frame_path.data());
        }
        const char *reason = nullptr;
        if (png_name != nullptr && write_frame_png(buffers->frames[camera], capture_geometry,
                                                   buffers->pixels, png_name, &reason)) {
            // The report names the picture as it names the frame, by itself.
            result.frame.png_name = std::strrchr(png_name, '/') + 1;
        }
#else
        static_cast<void>(pictures);
        static_cast<void>(buffers);
#endif
        if (report != nullptr) {
            print_text_frame(report, result.frame, capture_geometry);
        }
#ifdef HAVE_FRAME_PNG
        // png_name points into the text freed next, so it is cleared first and the outcome keeps
        // no pointer to freed memory.
        result.frame.png_name = nullptr;
        std::free(png_name);
#endif
    }
    if (report != nullptr) {
        static_cast<void>(std::fclose(report));
    }
}
