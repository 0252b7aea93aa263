#include "png.h"

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "picture.h"

namespace {

// The mode a new file gets under the umask, as open gives it: the umask can
// only be read by setting it, so it is set back at once.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666) & ~mask;
}

// libpng's words for the write that failed last.
std::array<char, 128> png_message{};

// libpng stops a write by a jump back to write_png's setjmp, from here.
[[noreturn]] void png_failed(png_structp png, png_const_charp message)
{
    static_cast<void>(std::snprintf(png_message.data(), png_message.size(), "%s", message));
    png_longjmp(png, 1);
}

// Its warnings are of what this writer never asks for; not printed.
void png_warned(png_structp png, png_const_charp message)
{
    static_cast<void>(png);
    static_cast<void>(message);
}

void write_rows(png_structp png, const unsigned char *pixels, frame_geometry geometry)
{
    const auto row_bytes = static_cast<std::size_t>(geometry.width) * 3;
    for (long row = 0; row < geometry.height; ++row) {
        png_write_row(png, pixels + static_cast<std::size_t>(row) * row_bytes);
    }
}

// The RGB picture into file. Each row is filtered by the one above (Up),
// which leaves a drawn frame's rows all but zero and a photograph's its
// noise, and deflated as runs alone (Z_RLE): on a noisy photograph that is
// under half the time of no filter at level 3, in a smaller file, since
// noise leaves the matches that a longer search looks for too few to pay.
// The pixels are the same whatever the filter and the deflating.
bool write_png(std::FILE *file, const unsigned char *pixels, frame_geometry geometry)
{
    static_cast<void>(std::snprintf(png_message.data(), png_message.size(), "not enough memory"));
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng's way out of a failed write; nothing here has a destructor, and
    // png and info are not changed between the setjmp and the jump.
    if (setjmp(png_jmpbuf(png)) != 0) { // NOLINT(cert-err52-cpp)
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(geometry.width),
                 static_cast<png_uint_32>(geometry.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    write_rows(png, pixels, geometry);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

char *png_name_for(const char *frame_name)
{
    const std::size_t length = std::strlen(frame_name);
    const bool raw = length >= 4 && std::strcmp(frame_name + length - 4, ".yuv") == 0;
    const std::size_t stem = raw ? length - 4 : length;
    auto *name = static_cast<char *>(std::malloc(stem + 5));
    if (name != nullptr) {
        std::memcpy(name, frame_name, stem);
        std::memcpy(name + stem, ".png", 5);
    }
    return name;
}

bool write_frame_png(const unsigned char *frame, frame_geometry geometry, unsigned char *pixels,
                     const char *png_name, const char **reason)
{
    if (!frame_to_rgb(frame, geometry, pixels)) {
        *reason = "not enough memory";
        return false;
    }
    // A name of its own beside the picture, made with O_EXCL: never a file
    // that someone else put there.
    const std::size_t length = std::strlen(png_name);
    auto *temporary = static_cast<char *>(std::malloc(length + 8));
    if (temporary == nullptr) {
        *reason = "not enough memory";
        return false;
    }
    std::memcpy(temporary, png_name, length);
    std::memcpy(temporary + length, ".XXXXXX", 8);
    const int descriptor = mkstemp(temporary);
    if (descriptor < 0) {
        *reason = std::strerror(errno);
        std::free(temporary);
        return false;
    }
    std::FILE *file = fchmod(descriptor, new_file_mode()) == 0 ? fdopen(descriptor, "wb") : nullptr;
    bool written = file != nullptr;
    if (!written) {
        *reason = std::strerror(errno);
        close(descriptor);
    } else {
        errno = 0;
        written = write_png(file, pixels, geometry);
        if (!written) {
            // The C library's words for a write that failed, or libpng's.
            *reason = errno != 0 ? std::strerror(errno) : png_message.data();
        }
        const bool flushed = std::fflush(file) == 0;
        if (written && !flushed) {
            *reason = std::strerror(errno);
            written = false;
        }
        const bool closed = std::fclose(file) == 0;
        if (written && !closed) {
            *reason = std::strerror(errno);
            written = false;
        }
    }
    if (written && std::rename(temporary, png_name) != 0) {
        *reason = std::strerror(errno);
        written = false;
    }
    if (!written) {
        static_cast<void>(unlink(temporary));
    }
    std::free(temporary);
    return written;
}
