// The short forms a property's rows are written in: each a record of what
// rows of one kind give (the frame, its verdicts, what its text and JSON
// say), and the function that makes them verdict cases. A row is the same
// brace list in each form's list, wherever its property puts it.
#ifndef TESTS_VERDICT_CASES_ROW_FORMS_H
#define TESTS_VERDICT_CASES_ROW_FORMS_H

#include <cstddef>
#include <string>
#include <vector>

#include "frame_making.h"
#include "verdict_case.h"

// A picture that must pass, with ffmpeg's signalstats' figures: made by
// ffmpeg from a source, or by the test.
struct real_picture_row {
    const char *name;
    std::string ffmpeg_source; // empty: made by make
    std::string (*make)();
    std::string size = "1920x1080";
};
std::vector<verdict_case> real_picture_cases(const std::vector<real_picture_row> &rows);

// A fault made from ffmpeg's testsrc2, checked after a good first file.
struct faulty_frame_row {
    const char *name;
    std::string (*make)(const std::string &good);
    std::vector<std::string> verdicts; // of the faulty file, the second
    std::string stride;                // with sheared
    int shell_status;
    std::string text; // what its line must say to a person
    std::string json; // what its JSON must say besides its verdicts, if anything
};
std::vector<verdict_case> faulty_frame_cases(const std::vector<faulty_frame_row> &rows);

// A fault at the edge of what tells it, each frame checked alone: the
// verdicts it must get and those it must not, and what its JSON must say.
struct frame_at_the_edge_row {
    const char *name;
    made_from source;
    std::string (*make)(const std::string &dir);
    std::vector<std::string> present;
    std::vector<std::string> absent;
    std::string json;
    std::string size = "1920x1080";
};
std::vector<verdict_case> frame_at_the_edge_cases(const std::vector<frame_at_the_edge_row> &rows);

// A fault made from a photograph with noise (photograph_frame), checked
// alone; a copy (Garden's rows from LadyBird) after the other photograph,
// whose rows it holds.
struct row_fault_row {
    const char *name;
    const char *photograph;
    const char *other; // the other photograph
    std::string (*make)(const std::string &picture, const std::string &other);
    std::vector<std::string> verdicts; // of the faulty frame, its failing ones
    std::string text;
    std::string json;
};
std::vector<verdict_case> row_fault_cases(const std::vector<row_fault_row> &rows);

// A real frame whose rows do not continue one another everywhere, which no
// verdict of rows may fail: a photograph alone, with noise or none.
struct row_real_frame_row {
    const char *name;
    const char *photograph;
    std::string filters; // before the noise
    bool noise;
};
std::vector<verdict_case> row_real_frame_cases(const std::vector<row_real_frame_row> &rows);

// A picture that passes with exactly these warnings, checked alone.
struct warned_picture_row {
    const char *name;
    made_from source;
    std::string (*make)(const std::string &dir);
    std::vector<std::string> verdicts;
    std::string json; // in its JSON line besides its verdicts
};
std::vector<verdict_case> warned_picture_cases(const std::vector<warned_picture_row> &rows);

// An ffmpeg source's frame laid at a padded stride, after the frame itself.
struct padded_stride_row {
    const char *name;
    std::string source;
    std::string size;
    std::size_t stride;
};
std::vector<verdict_case> padded_stride_cases(const std::vector<padded_stride_row> &rows);

// A fault made from a nature photograph (photograph_as), checked alone.
struct layout_fault_row {
    const char *name;
    const char *photograph; // of photograph_dir, without .jpg
    std::string (*make)(const std::string &dir, const std::string &photograph);
    std::vector<std::string> verdicts; // the failing ones
    std::string text;                  // what its line must say to a person
    std::string json;                  // what its JSON must say besides its verdicts
};
std::vector<verdict_case> layout_fault_cases(const std::vector<layout_fault_row> &rows);

// A nature photograph through filters after the scaling, which passes as it
// is and in I420's layout, each checked alone.
struct layout_photo_row {
    const char *name;
    const char *photograph;
    std::string after; // ffmpeg's filters after the scaling
};
std::vector<verdict_case> layout_photo_cases(const std::vector<layout_photo_row> &rows);

// A photograph made by make, then given Gaussian noise of sigma in luma and
// in chroma (seed 7): its failing verdicts alone.
struct layout_edge_row {
    const char *name;
    const char *photograph; // under mate_backgrounds, without .jpg
    std::string (*make)(const std::string &frame);
    double luma_sigma;
    double chroma_sigma;
    std::vector<std::string> verdicts; // the failing ones
    std::string json;                  // what its JSON must say besides its verdicts
};
std::vector<verdict_case> layout_edge_cases(const std::vector<layout_edge_row> &rows);

// A frame made from one or two clean photographs (photograph_clean), noise
// given last as a camera gives it; the failing verdicts it gets, and its
// tear's row (-1 for none).
struct row_verdict_row {
    const char *name;
    const char *photograph; // under backgrounds
    const char *other;      // the picture below a tear, or null
    std::string (*make)(const std::string &photograph, const std::string &other);
    std::vector<std::string> failing;
    long torn_row;
    int mjpeg_quality = 0;      // the frame made then through MJPEG at this -q:v, 0 for none
    const char *size = nullptr; // --size, for a frame of fewer rows than 1080
};
std::vector<verdict_case> row_verdict_cases(const std::vector<row_verdict_row> &rows);

// A fault made from a photograph of the set (made_photograph), checked
// alone: all its verdicts.
struct made_photograph_fault_row {
    const char *name;
    const char *photograph;
    std::string (*make)(const std::string &photo);
    std::vector<std::string> verdicts;
    std::string text; // what its line must say to a person
    std::string json; // what its JSON must say besides its verdicts
};
std::vector<verdict_case>
made_photograph_fault_cases(const std::vector<made_photograph_fault_row> &rows);

// A photograph of the set that gets no verdict about its chroma.
std::vector<verdict_case> chroma_real_frame_cases(const std::vector<std::string> &photographs);

// A photograph of the set through a JPEG of libjpeg's quality, then a fault
// (or none): all its verdicts.
struct compressed_frame_row {
    const char *name;
    const char *photograph;
    int quality;
    std::string (*fault)(const std::string &compressed); // null for none
    std::vector<std::string> verdicts;
    std::string json; // what its JSON must say besides its verdicts
};
std::vector<verdict_case> compressed_frame_cases(const std::vector<compressed_frame_row> &rows);

// Two frames of a check: one sensor read twice, or the two views of a
// stereo pair, which near-identical must tell apart even where the whole
// frames are as close as a sensor's noise makes them.
struct near_identical_pair_row {
    const char *name;
    std::string (*first)();
    std::string (*second)();
    double least_psnr; // over all bytes, as ffmpeg's psnr filter gives it
    bool near_identical;
};
std::vector<verdict_case>
near_identical_pair_cases(const std::vector<near_identical_pair_row> &rows);

// The first frame: the photograph with noise of sigma 3, and where a case
// says so made again (then it gets its own verdicts). The second as a case
// makes it, checked after the first as cam1's frame after cam0's.
struct frame_pair_row {
    const char *name;
    const char *first;  // photograph
    const char *second; // photograph
    view how;
    std::vector<std::string> verdicts; // of the second
    std::string json;                  // in its JSON line besides its verdicts
    std::string text;                  // in its text line
    std::string (*first_made)(std::string) = nullptr;
    std::vector<std::string> first_verdicts = {};
    // The second frame with this share of the first photograph laid over
    // it, seen upright, at the second's exposure and without noise.
    double first_share = 0;
    // Both photographs made so before either frame is seen from them.
    std::string (*pictured)(std::string) = nullptr;
    // The first frame sees the left share of the photograph's width alone.
    double first_width_share = 1;
};
std::vector<verdict_case> frame_pair_cases(const std::vector<frame_pair_row> &rows);

// A frame of the set, checked alone: status 0 and exactly these warnings.
// sample: a case the slow runs (valgrind, qemu) take too.
struct set_frame_row {
    std::string name;
    std::string file; // under the photographs' directory
    std::vector<std::string> warnings;
    bool sample = false;
};
std::vector<verdict_case> set_frame_cases(const std::vector<set_frame_row> &rows);

// Two frames of the set as a capture leaves them, cam0's and cam1's: both
// pass, with these warnings.
struct capture_pair_row {
    std::string name;
    std::string cam0; // under the photographs' directory
    std::string cam1;
    std::vector<std::string> cam0_warnings;
    std::vector<std::string> cam1_warnings;
    bool sample = false;
};
std::vector<verdict_case> capture_pair_cases(const std::vector<capture_pair_row> &rows);

// A fault made from a frame of the set, checked alone: its failing
// verdicts, status 1, and what its text and JSON say.
struct set_fault_row {
    const char *name;
    const char *photograph; // under the photographs' directory
    std::string (*make)(const std::string &photograph);
    std::vector<std::string> verdicts; // the failing ones, in the report's order
    std::string text;                  // in its text line
    std::string json;                  // in its JSON line besides its verdicts
    bool sample = false;
};
std::vector<verdict_case> set_fault_cases(const std::vector<set_fault_row> &rows);

// The rows of several forms as one table.
std::vector<verdict_case> joined(std::vector<std::vector<verdict_case>> parts);

#endif
