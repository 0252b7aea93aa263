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
#include "check_files.h"
#include "frame/geometry.h"
#include "frame_files.h"
#include "judge/verdict_table.h"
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

constexpr int status_pass = check_status_pass;
constexpr int status_trouble = check_status_trouble;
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

} // namespace

int main(int argc, char **argv)
{
    check_options run{};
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
    const int status = check_files(run, names, name_count, stdout);
    // A report that did not reach its reader is no pass.
    return close_output(program_name) ? status : status_trouble;
}
