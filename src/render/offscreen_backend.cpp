/*
 * Keeps a picture in memory for the software painter to draw into, and reads it back as single
 * pixels or a PNG file. The constructor either allocates the pixels and points the painter at them
 * or leaves them empty, and that emptiness is what ok() reports to the other methods. Saving
 * unpacks the pixels to RGBA bytes, encodes them in memory and then writes the file.
 */
#include "render/offscreen_backend.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "engine/log.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace render {

namespace {

// Far beyond any screen; keeps width * height * 4 well inside an int for the encoder.
constexpr long long kMaxPixels = 1LL << 26;

}  // namespace

OffscreenBackend::OffscreenBackend(int width, int height, engine::SafeInsets safe_area)
    : frame_(Frame::fit({static_cast<float>(width), static_cast<float>(height)}, safe_area)) {
    // Widened before multiplying, so a huge size cannot overflow an int. 8192 x 8192 is exactly
    // the limit and passes; its four bytes per pixel come to 268,435,456.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) {
        engine::log_error("cannot make an offscreen picture of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels");
        return;
    }
    try {
        pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    } catch (const std::bad_alloc&) {
        engine::log_error("cannot make an offscreen picture: out of memory");
        return;
    }
    // Set only once the pixels exist, so a failed picture reports 0 x 0.
    width_ = width;
    height_ = height;
    PixelTarget target;
    // The painter goes on using this pointer, so pixels_ must not be resized afterwards.
    target.pixels = pixels_.data();
    target.width = width;
    target.height = height;
    // Counted in pixels, not bytes.
    target.pitch = width;
    painter_.retarget(target);
}

void OffscreenBackend::paint(const DrawList& list) {
    if (ok()) painter_.paint(list);
}

namespace {

// Writes the whole buffer or nothing: every write is checked, and a partial regular file is
// removed (a device such as /dev/full is only written to, never removed).
bool write_whole_file(const std::string& path, const std::vector<unsigned char>& bytes,
                      std::string& why) {
    // An existing file is emptied here already, so a later failure leaves no file rather than the
    // old contents.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Takes the error number by value, because close and unlink may overwrite errno.
    auto fail = [&](int e) {
        why = std::strerror(e);
        ::close(fd);
        if (regular) ::unlink(path.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so it is reported as a full disk; retrying it
        // could loop forever. Short writes just advance done.
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    // Brings out errors that write did not report because the data was still in the system's
    // cache.
    if (regular && ::fsync(fd) != 0) return fail(errno);
    // Does not go through fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        why = std::strerror(errno);
        if (regular) ::unlink(path.c_str());
        return false;
    }
    return true;
}

// The encoder's output callback; context is the vector that collects the PNG.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool OffscreenBackend::save_png(const std::string& path, std::string* error) const {
    std::string why;
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    if (!ok()) return fail("no picture was made");
    // Encoded in memory first, so nothing reaches the file unless the whole picture does.
    std::vector<unsigned char> rgba;
    std::vector<unsigned char> png;
    try {
        rgba.resize(pixels_.size() * 4);
        for (std::size_t i = 0; i < pixels_.size(); ++i) {
            const std::uint32_t v = pixels_[i];
            // The casts keep the low byte of each shift: 0xFF102030 becomes 16, 32, 48, 255.
            rgba[i * 4 + 0] = static_cast<unsigned char>(v >> 16);
            rgba[i * 4 + 1] = static_cast<unsigned char>(v >> 8);
            rgba[i * 4 + 2] = static_cast<unsigned char>(v);
            rgba[i * 4 + 3] = static_cast<unsigned char>(v >> 24);
        }
        // Only a guess at the encoded size, to save regrowing: a quarter of the raw bytes plus 64
        // KiB. The vector can still grow past it.
        png.reserve(rgba.size() / 4 + (1u << 16));
    } catch (const std::bad_alloc&) {
        return fail("cannot encode the picture: out of memory");
    }
    if (!stbi_write_png_to_func(append_bytes, &png, width_, height_, 4, rgba.data(), width_ * 4) ||
        png.empty())
        return fail("cannot encode the picture");
    if (!write_whole_file(path, png, why)) return fail(why);
    return true;
}

// Outside the picture, or without one, the answer is transparent black, which a painted pixel
// could also hold.
Rgba8 OffscreenBackend::pixel(int x, int y) const {
    if (!ok() || x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const std::uint32_t v = pixels_[static_cast<std::size_t>(y) * width_ + x];
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace render
