/*
 * Converts a frame to RGB and saves it as a PNG that takes its final name only once complete. The
 * pixels are converted first, then written to a temporary file in the same directory, which is
 * flushed, closed and renamed into place. A failure along the way sets reason, and a temporary
 * file already made is unlinked.
 */
#include "frame_png.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame_picture.h"

namespace {

// The mode a new file gets under the umask, as open gives it: the umask can
// only be read by setting it, so it is set back at once.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    // With a umask of 022 this gives 0644.
    return static_cast<mode_t>(0666) & ~mask;
}

} // namespace

// "a.yuv" has length 5, so the stem is 1 and 6 bytes are taken: "a", then ".png" with its null.
// Other names gain the suffix whole. The caller frees the result, null without memory.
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

// pixels must hold width * height * 3 bytes; reason is set only on failure.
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
    // mkstemp makes the file with mode 0600, which the rename would carry over to the picture.
    std::FILE *file = fchmod(descriptor, new_file_mode()) == 0 ? fdopen(descriptor, "wb") : nullptr;
    bool written = file != nullptr;
    if (!written) {
        *reason = std::strerror(errno);
        close(descriptor);
    } else {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(geometry.width);
        image.height = static_cast<png_uint_32>(geometry.height);
        image.format = PNG_FORMAT_RGB;
#ifdef PNG_IMAGE_FLAG_FAST
        image.flags |= PNG_IMAGE_FLAG_FAST;
#endif
        // Cleared so that a nonzero value below comes from this write, not an earlier call.
        errno = 0;
        written = png_image_write_to_stdio(&image, file, 0, pixels, 0, nullptr) != 0;
        if (!written) {
            // libpng's own words, or the C library's for a write that failed.
            static std::array<char, sizeof image.message> message{};
            // image ends with this block, so its message is copied; being static, the copy lasts
            // until the next such failure overwrites it.
            std::memcpy(message.data(), &image.message[0], message.size());
            message.back() = '\0';
            *reason = errno != 0 ? std::strerror(errno) : message.data();
        }
        png_image_free(&image);
        const bool flushed = std::fflush(file) == 0;
        if (written && !flushed) {
            *reason = std::strerror(errno);
            written = false;
        }
        // Closed even after a failure, but the first reason stands.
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
