/*
 * Each function here turns the rows of one table into verdict_case values, one per row and in the
 * same order: how to make the files, which options to give, and what verdicts, JSON, text and exit
 * status to expect. Nothing is made while the tables are read. A case's make callback does that
 * when it is called, and returns no files after ADD_FAILURE where it finds its input unusable. The
 * callbacks hold copies of what they need from a row, so they may outlive the table. Where a case
 * makes two files the one under test comes last, because the also callbacks read
 * seen.frames.back().
 */
#include "row_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program_runner.h"
#include "test_config.h"
#include "verdict_words.h"

namespace {

namespace fs = std::filesystem;

// ffmpeg's signalstats of a raw NV12 frame.
figures signalstats(const std::string &dir, const std::string &file, const std::string &size)
{
    // A raw file has no header, so the pixel format and size must be given ahead of -i. The
    // metadata filter prints to standard output, which is where the figures are read from, and the
    // null output throws the frame itself away.
    const program_result result =
        run_native(dir, ffmpeg_path,
                   {"-v", "error", "-f", "rawvideo", "-pixel_format", "nv12", "-video_size", size,
                    "-i", file, "-vf", "signalstats,metadata=print:file=-", "-f", "null", "-"});
    std::map<std::string, double> values;
    // Picks the name and the number out of each printed entry: lavfi.signalstats.YMIN=16 gives
    // YMIN and 16. If a name is printed twice, the later value replaces the earlier.
    static const std::regex entry(R"re(lavfi\.signalstats\.([A-Z]+)=([0-9.]+))re");
    for (std::sregex_iterator at(result.out.begin(), result.out.end(), entry), end; at != end;
         ++at) {
        values[(*at)[1]] = std::stod((*at)[2]);
    }
    // A figure that was not printed reads as 0, since operator[] adds the missing key. The casts
    // lose nothing, as the least and greatest luma of an 8-bit frame are whole numbers.
    return {static_cast<int>(values["YMIN"]), static_cast<int>(values["YMAX"]), values["YAVG"],
            values["UAVG"], values["VAVG"]};
}

// A frame's line without test-pattern's warning and meaning.
std::string without_test_pattern_text(const std::string &line)
{
    // Three places can name the verdict. Alone, ": pass, warning: test-pattern; 3110400 bytes"
    // becomes ": pass; 3110400 bytes". Last after others, "dark test-pattern;" becomes "dark;".
    // Ahead of another, "test-pattern dark;" becomes "dark;", which is what beside_others is for.
    // The meaning is cut from its semicolon up to the next one.
    static const std::regex warning("(, warning:)? test-pattern;");
    static const std::regex beside_others("test-pattern ");
    static const std::regex meaning("; test-pattern: [^;]*");
    const std::string without_meaning = std::regex_replace(line, meaning, "");
    return std::regex_replace(std::regex_replace(without_meaning, warning, ";"), beside_others, "");
}

using files = std::vector<frame_file>;

// One file, or none where it is not of size bytes (making it failed).
files one_file(const std::string &name, std::string bytes, std::size_t size = frame_bytes)
{
    // Checking the size here tells a picture that could not be made from a wrong verdict on it.
    // Callers that add a second file test for the empty result first, so that a failed first file
    // never leaves the second on its own.
    if (bytes.size() != size) {
        ADD_FAILURE() << name << ": " << bytes.size() << " bytes made, not " << size;
        return {};
    }
    return {{name, std::move(bytes)}};
}

// Any entry at all gives 1, so the list must hold failing verdicts: a warning in it would count as
// a failure too.
int status_of(const std::vector<std::string> &failing)
{
    return failing.empty() ? 0 : 1;
}

// stoul stops at the x, so "1640x1232" gives 1640, and the text after the x gives 1232. NV12 has a
// byte of luma for each pixel and half as much chroma: 1640 * 1232 * 3 / 2 = 3030720. Multiplying
// before halving keeps the division exact for even sizes.
std::size_t bytes_of_size(const std::string &size)
{
    const std::size_t width = std::stoul(size);
    const std::size_t height = std::stoul(size.substr(size.find('x') + 1));
    return width * height * 3 / 2;
}

std::string set_path(const std::string &file)
{
    return std::string(photographs_dir) + "/" + file;
}

} // namespace

// The cases keep the order of the parts and of the rows within them. An empty part adds nothing.
std::vector<verdict_case> joined(std::vector<std::vector<verdict_case>> parts)
{
    std::vector<verdict_case> all;
    for (std::vector<verdict_case> &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::vector<verdict_case> real_picture_cases(const std::vector<real_picture_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const real_picture_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        // An empty ffmpeg_source means that the test draws the picture itself, so such a row must
        // have a make function. A row with a source may leave it null, since only the chosen
        // branch is evaluated.
        one.source = row.ffmpeg_source.empty() ? made_from::test_program : made_from::ffmpeg;
        one.make = [row](const std::string &dir) {
            return one_file("picture.yuv",
                            row.ffmpeg_source.empty() ? row.make()
                                                      : ffmpeg_frame(dir, row.ffmpeg_source),
                            bytes_of_size(row.size));
        };
        one.options = {"--size", row.size};
        // No verdicts are set, so no failing one may appear. Warnings stay out of that comparison,
        // because drawn sources such as testsrc2 rightly get test-pattern. The verdicts in absent
        // are ruled out by name.
        one.compared = verdicts_compared::failing;
        one.absent = {"planar", "bright", "near-identical"};
        one.also = [size = row.size](const case_outcome &seen) {
            const json_frame &frame = seen.frames.back();
            ASSERT_TRUE(frame.has_figures) << seen.json.out;
            if (!have_ffmpeg()) {
                return; // nothing here to measure the figures with
            }
            // signalstats prints six significant digits, the checker three decimals.
            const figures expected = signalstats(seen.dir, "picture.yuv", size);
            // The extremes are whole numbers and must match exactly. The means are rounded on both
            // sides: a mean of 100 or more, such as 127.123, has three decimals from ffmpeg as
            // well, so each side can be off by 0.0005 and the two together by 0.001.
            EXPECT_EQ(frame.seen.y_min, expected.y_min);
            EXPECT_EQ(frame.seen.y_max, expected.y_max);
            EXPECT_NEAR(frame.seen.y_mean, expected.y_mean, 0.001);
            EXPECT_NEAR(frame.seen.u_mean, expected.u_mean, 0.001);
            EXPECT_NEAR(frame.seen.v_mean, expected.v_mean, 0.001);
        };
        cases.push_back(one);
    }
    return cases;
}

// Each fault is made from the good frame and checked after it in the same run, so that verdicts
// which depend on an earlier frame, such as identical, have one to refer to.
std::vector<verdict_case> faulty_frame_cases(const std::vector<faulty_frame_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const faulty_frame_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::ffmpeg;
        one.make = [make = row.make](const std::string &dir) {
            const std::string good = ffmpeg_frame(dir, "testsrc2=size=1920x1080");
            files made = one_file("good.yuv", good);
            // The faulty file is added without a size check, since a wrong size is one of the
            // faults a row can ask for.
            if (!made.empty()) {
                made.push_back({"faulty.yuv", make(good)});
            }
            return made;
        };
        // testsrc2 is drawn, and so are the faults made from it that leave a
        // picture: test-pattern beside their own verdicts.
        one.earlier = {{verdicts_compared::all, {"test-pattern"}}};
        // Whether a damaged testsrc2 still looks drawn depends on the fault, so test-pattern is
        // left out of the comparison for the faulty file, while good.yuv must have exactly that
        // verdict.
        one.compared = verdicts_compared::but_test_pattern;
        one.verdicts = row.verdicts;
        one.json = row.json;
        one.status = row.shell_status;
        one.json_report = row.shell_status == 0 ? "\"pass\": true}" : "\"pass\": false}";
        // 3110400 is 1920 * 1080 * 3 / 2, the length of the good frame.
        one.text_starts = {"good.yuv: pass, warning: test-pattern; 3110400 bytes; Y min ",
                           "faulty.yuv: "};
        one.also = [row](const case_outcome &seen) {
            const json_frame &faulty = seen.frames.back();
            EXPECT_EQ(faulty.stride, row.stride) << faulty.line;
            // The first verdict in the row decides two checks, so its place matters: "identical"
            // must come first for good.yuv to be expected as the match, and "wrong-size" must come
            // first for the figures to be expected missing. A row without verdicts expects figures
            // and no match.
            const std::string first_verdict = row.verdicts.empty() ? "" : row.verdicts[0];
            EXPECT_EQ(faulty.identical_to, first_verdict == "identical" ? "good.yuv" : "");
            EXPECT_EQ(faulty.has_figures, first_verdict != "wrong-size") << faulty.line;
            std::istringstream lines(seen.text.out);
            std::string faulty_line;
            // The report has a line for each file. The first read takes good.yuv's line and the
            // second overwrites it with the faulty file's.
            std::getline(lines, faulty_line);
            std::getline(lines, faulty_line);
            // Removing the test-pattern words lets row.text be written once, whether or not the
            // fault leaves the picture looking drawn.
            EXPECT_NE(without_test_pattern_text(faulty_line).find(row.text), std::string::npos)
                << faulty_line;
        };
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> frame_at_the_edge_cases(const std::vector<frame_at_the_edge_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const frame_at_the_edge_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = row.source;
        one.make = [make = row.make](const std::string &dir) {
            std::string frame = make(dir);
            // Only an empty frame counts as not made. Its length is not compared with row.size
            // here.
            if (frame.empty()) {
                ADD_FAILURE() << "ffmpeg made no frame";
                return files{};
            }
            return files{{"frame.yuv", frame}};
        };
        one.options = {"--size", row.size};
        // These frames lie near a limit, so the row does not give the full list of verdicts, only
        // those that must and must not appear. The exit status cannot be fixed beforehand either,
        // and is judged by the verdicts the frame did get.
        one.verdicts_given = false;
        one.present = row.present;
        one.absent = row.absent;
        one.json = row.json;
        one.status = status_of_its_verdicts;
        one.also = [](const case_outcome &seen) {
            EXPECT_TRUE(seen.frames.back().has_figures) << seen.json.out;
        };
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> row_fault_cases(const std::vector<row_fault_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const row_fault_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photographs;
        // For this one pair the untouched second photograph is checked too, ahead of the faulty
        // frame. Comparing with a std::string compares the text even where the row holds a plain
        // char pointer.
        const bool copied =
            row.photograph == std::string("Garden") && row.other == std::string("LadyBird");
        one.make = [row, copied](const std::string &dir) {
            const std::string other = photograph_frame(dir, row.other);
            const std::string picture = photograph_frame(dir, row.photograph);
            // Both photographs must be whole before row.make combines them, so that it can count
            // on two buffers of frame_bytes.
            if (picture.size() != frame_bytes || other.size() != frame_bytes) {
                ADD_FAILURE() << "ffmpeg made no frame of " << row.photograph << " or "
                              << row.other;
                return files{};
            }
            files made;
            if (copied) {
                made.push_back({"other.yuv", other});
            }
            made.push_back({"faulty.yuv", row.make(picture, other)});
            return made;
        };
        one.compared = verdicts_compared::failing;
        one.verdicts = row.verdicts;
        one.json = row.json;
        one.status = 1;
        // Reads the first verdict without a test, so every row must list at least one, and the one
        // that the report names first must come first in the row.
        one.text = {"faulty.yuv: FAIL: " + row.verdicts[0], row.text};
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> row_real_frame_cases(const std::vector<row_real_frame_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const row_real_frame_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photographs;
        one.make = [row](const std::string &dir) {
            return one_file("picture.yuv",
                            photograph_frame(dir, row.photograph, row.filters, row.noise));
        };
        // The row gives no verdicts, so the filtered and noisy photograph must get no failing one.
        // Warnings are not compared.
        one.compared = verdicts_compared::failing;
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> warned_picture_cases(const std::vector<warned_picture_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const warned_picture_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = row.source;
        one.slow = true;
        one.make = [make = row.make](const std::string &dir) {
            return one_file("picture.yuv", make(dir));
        };
        one.verdicts = row.verdicts;
        one.json = row.json;
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> padded_stride_cases(const std::vector<padded_stride_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const padded_stride_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::ffmpeg;
        one.make = [row](const std::string &dir) {
            const std::string good = ffmpeg_frame(dir, row.source);
            const std::size_t width = std::stoul(row.size);
            if (good.size() % (width * 3 / 2) != 0) {
                ADD_FAILURE() << "ffmpeg made no frame of " << row.source;
                return files{};
            }
            // The sheared file keeps the good file's length, so that its size does not give the
            // fault away. The gaps between rows stay 0.
            std::string sheared(good.size(), '\0');
            // Row number at / width is moved to that number times the stride. With width 1920 and
            // stride 2016, row 1 goes from byte 1920 to byte 2016, leaving 96 zero bytes before
            // it. Of the 1620 rows of luma and chroma, 1543 begin within the file; the last begins
            // at 3108672 and std::min cuts it to 1728 bytes. The stride must be no less than the
            // width, or the loop would run past the end of good.
            for (std::size_t at = 0; at / width * row.stride < sheared.size(); at += width) {
                const std::size_t to = at / width * row.stride;
                sheared.replace(to, std::min(width, sheared.size() - to), good, at,
                                std::min(width, sheared.size() - to));
            }
            return files{{"good.yuv", good}, {"sheared.yuv", sheared}};
        };
        one.options = {"--size", row.size};
        // The unsheared frame must have no failing verdict, which shows that the shear, and not
        // the source, brings the verdict on the second file.
        one.earlier = {{verdicts_compared::failing, {}}};
        one.compared = verdicts_compared::but_test_pattern;
        one.verdicts = {"sheared"};
        one.status = 1;
        one.also = [stride = row.stride](const case_outcome &seen) {
            EXPECT_EQ(seen.frames.back().stride, std::to_string(stride));
        };
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> layout_fault_cases(const std::vector<layout_fault_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const layout_fault_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photographs;
        one.make = [row](const std::string &dir) {
            return one_file("faulty.yuv", row.make(dir, row.photograph));
        };
        one.compared = verdicts_compared::failing;
        one.verdicts = row.verdicts;
        one.json = row.json;
        one.status = 1;
        one.text = {row.text};
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> layout_photo_cases(const std::vector<layout_photo_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const layout_photo_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photographs;
        one.make = [row](const std::string &dir) {
            const std::string frame =
                photograph_as(dir, row.photograph, "1920x1080", "nv12", row.after);
            // The I420 copy holds the same picture as the NV12 file in another layout. Each file
            // is checked alone, so that neither is judged against its twin, and neither may get a
            // failing verdict.
            files made = one_file("picture.yuv", frame);
            if (!made.empty()) {
                made.push_back({"i420.yuv", as_i420(frame)});
            }
            return made;
        };
        one.checked = files_checked::each_alone;
        one.compared = verdicts_compared::failing;
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> layout_edge_cases(const std::vector<layout_edge_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const layout_edge_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photographs;
        one.slow = true;
        one.make = [row](const std::string &dir) {
            const std::string frame =
                photograph_as(dir, "../" + std::string(row.photograph), "1920x1080", "nv12", "");
            files made = one_file("frame.yuv", frame);
            if (!made.empty()) {
                // The size is checked on the photograph before row.make changes it. The noise goes
                // on last, so rows or planes that row.make copies do not carry the same grain, as
                // they would if the noise came first.
                made[0].bytes =
                    with_gaussian_noise(row.make(frame), row.luma_sigma, row.chroma_sigma, 7);
            }
            return made;
        };
        one.compared = verdicts_compared::failing;
        one.verdicts = row.verdicts;
        one.json = row.json;
        // The table can hold rows on both sides of the limit: one without verdicts must pass, one
        // with verdicts must fail.
        one.status = status_of(row.verdicts);
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> row_verdict_cases(const std::vector<row_verdict_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const row_verdict_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photographs;
        one.slow = true;
        one.make = [row](const std::string &dir) {
            const std::string picture = photograph_clean(dir, row.photograph);
            // A row without a second photograph gets a frame of zero bytes in its place, so the
            // size check below still holds and row.make always receives two full frames.
            const std::string other = row.other != nullptr ? photograph_clean(dir, row.other)
                                                           : std::string(frame_bytes, '\0');
            if (picture.size() != frame_bytes || other.size() != frame_bytes) {
                ADD_FAILURE() << "ffmpeg made no frame of " << row.photograph;
                return files{};
            }
            std::string frame = row.make(picture, other);
            // A quality of 0 skips the compression. It comes after row.make, so the fault itself
            // goes through the MJPEG loss and must still be found.
            if (row.mjpeg_quality > 0) {
                frame = mjpeg_round_trip(dir, frame, row.mjpeg_quality);
                if (frame.size() != frame_bytes) {
                    ADD_FAILURE() << "ffmpeg's MJPEG round trip";
                    return files{};
                }
            }
            return files{{"frame.yuv", frame}};
        };
        // Without a size in the row no option is passed at all.
        if (row.size != nullptr) {
            one.options = {"--size", row.size};
        }
        one.compared = verdicts_compared::failing;
        one.verdicts = row.failing;
        one.status = status_of(row.failing);
        // This sentence is looked for only where interlaced is the sole failing verdict, not where
        // others stand beside it.
        if (row.failing == std::vector<std::string>{"interlaced"}) {
            one.text = {"interlaced: the rows are two fields, one after the other"};
        }
        one.also = [torn_row = row.torn_row](const case_outcome &seen) {
            std::smatch match;
            // The pattern needs a number after "torn":, so the bare word in a list of verdicts
            // does not match. A row that expects no torn row must say -1, which is what a report
            // without the number is compared as.
            const bool has_row =
                std::regex_search(seen.json.out, match, std::regex(R"re("torn": (\d+))re"));
            EXPECT_EQ(has_row ? std::stol(match[1]) : -1, torn_row) << seen.json.out;
        };
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case>
made_photograph_fault_cases(const std::vector<made_photograph_fault_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const made_photograph_fault_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photograph_set;
        one.slow = true;
        one.make = [row](const std::string &) {
            const std::string photo = made_photograph(row.photograph);
            // row.make is called only on a whole frame, so it need not handle a photograph that is
            // missing or cut short.
            if (photo.size() != frame_bytes) {
                ADD_FAILURE() << row.photograph << " is not a frame";
                return files{};
            }
            return files{{"faulty.yuv", row.make(photo)}};
        };
        one.verdicts = row.verdicts;
        one.json = row.json;
        one.status = 1;
        one.text = {row.text};
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> chroma_real_frame_cases(const std::vector<std::string> &photographs)
{
    std::vector<verdict_case> cases;
    for (const std::string &photograph : photographs) {
        verdict_case one;
        // googletest names may hold only letters, digits and underscores, so a path such as
        // "a/b.yuv" becomes "a_b_yuv". Two paths that differ only in such signs would end up with
        // the same name.
        one.name = std::regex_replace(photograph, std::regex("[^A-Za-z0-9]"), "_");
        one.source = made_from::photograph_set;
        one.slow = true;
        one.make = [photograph](const std::string &) {
            return files{{"frame.yuv", made_photograph(photograph)}};
        };
        one.verdicts_given = false;
        one.absent = {"planar"};
        one.also = [](const case_outcome &seen) {
            for (const std::string &verdict : seen.frames.back().verdicts) {
                // rfind from position 0 can match only at the start, so this tests for the prefix.
                // Verdicts of other kinds are let through, apart from planar, which is ruled out
                // above.
                EXPECT_EQ(verdict.rfind("chroma-", 0), std::string::npos) << seen.json.out;
            }
        };
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> compressed_frame_cases(const std::vector<compressed_frame_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const compressed_frame_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photograph_set;
        one.slow = true;
        one.make = [row](const std::string &) {
            const std::string photo = made_photograph(row.photograph);
            if (photo.size() != frame_bytes) {
                ADD_FAILURE() << row.photograph << " is not a frame";
                return files{};
            }
            const std::string compressed = jpeg_round_trip(photo, row.quality);
            // The fault is made in the compressed picture, so its own edges stay sharp. In
            // row_verdict_cases the order is the reverse. A row without a fault checks the
            // compressed photograph as it is.
            return files{{"frame.yuv", row.fault != nullptr ? row.fault(compressed) : compressed}};
        };
        one.verdicts = row.verdicts;
        one.json = row.json;
        one.status = status_of(row.verdicts);
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case>
near_identical_pair_cases(const std::vector<near_identical_pair_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const near_identical_pair_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photograph_set;
        one.slow = true;
        one.make = [row](const std::string &) {
            const std::string first = row.first();
            const std::string second = row.second();
            if (first.size() != frame_bytes || second.size() != frame_bytes) {
                ADD_FAILURE() << "the pair's frames were not made";
                return files{};
            }
            // The whole frames are as close as the case says.
            EXPECT_GE(psnr(first, second), row.least_psnr);
            // The closeness is checked for pairs of either kind, so a pair that must not be called
            // near-identical is still shown to be as alike over the whole frame as its row claims.
            return files{{"first.yuv", first}, {"second.yuv", second}};
        };
        one.verdicts_given = false;
        one.also = [row](const case_outcome &seen) {
            const json_frame &second = seen.frames.back();
            // Counting, rather than searching, also catches the verdict being given twice.
            EXPECT_EQ(std::count(second.verdicts.begin(), second.verdicts.end(), "near-identical"),
                      row.near_identical ? 1 : 0)
                << second.line;
            if (row.near_identical) {
                std::smatch match;
                // An assertion, since the lines below read the match and must not run without one.
                // The two figures have to stand side by side in this order.
                ASSERT_TRUE(std::regex_search(
                    second.line, match,
                    std::regex(R"re("psnr": ([0-9.]+), "detail_psnr": ([0-9.]+))re")))
                    << second.line;
                // The reported figure is worked out again from the bytes the case made, so these
                // files must carry their bytes and not just a path. The second figure, for detail,
                // must be at least 28 whatever the row's own limit is.
                EXPECT_NEAR(std::stod(match[1]), psnr(seen.files[0].bytes, seen.files[1].bytes),
                            0.01);
                EXPECT_GE(std::stod(match[2]), 28.0);
            }
        };
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> frame_pair_cases(const std::vector<frame_pair_row> &rows)
{
    // Being constexpr, it can be used inside the callback without being captured.
    constexpr double sigma = 3;
    std::vector<verdict_case> cases;
    for (const frame_pair_row &row : rows) {
        verdict_case one;
        one.name = std::regex_replace(row.name, std::regex("\\."), "_");
        one.source = made_from::photograph_set;
        one.slow = true;
        one.make = [row](const std::string &) {
            std::string first_photo = made_clean_photograph(row.first);
            std::string second_photo = made_clean_photograph(row.second);
            if (first_photo.size() != frame_bytes || second_photo.size() != frame_bytes) {
                ADD_FAILURE() << "no photographs " << row.first << " and " << row.second;
                return files{};
            }
            // The same change is made to both photographs before either is turned into a camera's
            // view, so it is part of the scene and not a difference between the cameras.
            if (row.pictured != nullptr) {
                first_photo = row.pictured(first_photo);
                second_photo = row.pictured(second_photo);
            }
            const std::string first = seen(first_photo, {0, 0, 0, 0, false, false, false, sigma, 1,
                                                         1, 1, row.first_width_share});
            const std::string second = seen(second_photo, row.how);
            // Where first_share is above 0, the second file is a mix of its own view and the first
            // photograph. That photograph is taken with the second view's stops, so that the two
            // parts are exposed alike. The optional first_made changes only the first file, after
            // its view is made.
            return files{
                {"cam0_1920x1080_nv12.yuv",
                 row.first_made != nullptr ? row.first_made(first) : first},
                {"cam1_1920x1080_nv12.yuv",
                 row.first_share > 0
                     ? mixed(seen(first_photo, {0, row.how.stops, 0, 0, false, false, false, 0, 0}),
                             second, row.first_share)
                     : second}};
        };
        one.checked = files_checked::as_capture;
        one.earlier = {{verdicts_compared::all, row.first_verdicts}};
        one.verdicts = row.verdicts;
        one.json = row.json;
        one.text_checked = true;
        one.text = {row.text};
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> set_frame_cases(const std::vector<set_frame_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const set_frame_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photograph_set;
        // Only the rows marked as samples stay in the slow runs; the rest of the set is left to
        // the ordinary ones.
        one.slow = !row.sample;
        one.make = [file = row.file](const std::string &) {
            if (fs::file_size(set_path(file)) != frame_bytes) {
                ADD_FAILURE() << file << " is not a frame";
                return files{};
            }
            // The file is handed over by its path with its bytes left empty, so checks that read
            // seen.files[...].bytes cannot be used on these cases.
            return files{{file, "", set_path(file)}};
        };
        one.verdicts = row.warnings;
        one.json_report = "\"pass\": true}";
        // The report calls the file by its path within the set, as in "made/night_storm.yuv: pass,
        // warning: ". With no warnings expected, the semicolon straight after pass makes sure that
        // none is printed.
        one.text_starts = {row.file + (row.warnings.empty() ? ": pass; " : ": pass, warning: ")};
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> capture_pair_cases(const std::vector<capture_pair_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const capture_pair_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photograph_set;
        one.slow = !row.sample;
        one.make = [row](const std::string &) {
            // The set's files are given the names of a capture, with camera, size and layout in
            // them, whatever they are called in the set. The order counts: cam0's warnings are
            // compared as the earlier frame's, cam1's as the last one's.
            return files{{"cam0_1920x1080_nv12.yuv", "", set_path(row.cam0)},
                         {"cam1_1920x1080_nv12.yuv", "", set_path(row.cam1)}};
        };
        one.checked = files_checked::as_capture;
        one.earlier = {{verdicts_compared::all, row.cam0_warnings}};
        one.verdicts = row.cam1_warnings;
        one.json_report = "\"pass\": true}";
        cases.push_back(one);
    }
    return cases;
}

std::vector<verdict_case> set_fault_cases(const std::vector<set_fault_row> &rows)
{
    std::vector<verdict_case> cases;
    for (const set_fault_row &row : rows) {
        verdict_case one;
        one.name = row.name;
        one.source = made_from::photograph_set;
        one.slow = !row.sample;
        one.make = [row](const std::string &) {
            // The size is checked after row.make, so a fault in this table must keep the frame's
            // length. A photograph cut short is caught by the same check unless row.make alters
            // its length.
            return one_file("faulty.yuv", row.make(read_file(set_path(row.photograph))));
        };
        one.compared = verdicts_compared::failing;
        one.verdicts = row.verdicts;
        one.json = row.json;
        one.status = status_of(row.verdicts);
        // A row with no verdicts expects a pass, and the text may go on with warnings, since only
        // failing verdicts are compared. row.text is looked for in either case.
        one.text_starts = {row.verdicts.empty() ? "faulty.yuv: pass" : "faulty.yuv: FAIL: "};
        one.text = {row.text};
        cases.push_back(one);
    }
    return cases;
}
