#include "render/offscreen_backend.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/log.hpp"

namespace render {

OffscreenBackend::OffscreenBackend(int width, int height, engine::SafeInsets safe_area)
    : frame_(Frame::fit({static_cast<float>(width), static_cast<float>(height)}, safe_area)) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        engine::log_error(std::string("cannot make an offscreen picture: ") + SDL_GetError());
        return;
    }
    painter_ = std::make_unique<SdlPainter>(renderer_, surface_);
}

OffscreenBackend::~OffscreenBackend() {
    painter_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenBackend::paint(const DrawList& list) {
    if (!renderer_) return;
    painter_->paint(list);
    SDL_RenderFlush(renderer_);
}

namespace {

// Writes the whole buffer or nothing: every write is checked, and a partial regular file is
// removed (a device such as /dev/full is only written to, never removed).
bool write_whole_file(const std::string& path, const std::vector<unsigned char>& bytes,
                      std::string& why) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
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
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (regular && ::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        why = std::strerror(errno);
        if (regular) ::unlink(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool OffscreenBackend::save_png(const std::string& path, std::string* error) const {
    std::string why;
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    if (!surface_) return fail("no picture was made");
    // Encoded in memory first, so nothing reaches the file unless the whole picture does.
    // A PNG is never much larger than its raw pixels.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(surface_->h) *
                                          static_cast<std::size_t>(surface_->pitch) * 2 +
                                      (1u << 16));
    SDL_RWops* mem = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (!mem) return fail(SDL_GetError());
    if (IMG_SavePNG_RW(surface_, mem, 0) != 0) {
        std::string reason = std::string("cannot encode the picture: ") + IMG_GetError();
        SDL_RWclose(mem);
        return fail(reason);
    }
    const Sint64 size = SDL_RWtell(mem);
    SDL_RWclose(mem);
    if (size <= 0) return fail("cannot encode the picture");
    buffer.resize(static_cast<std::size_t>(size));
    if (!write_whole_file(path, buffer, why)) return fail(why);
    return true;
}

Rgba8 OffscreenBackend::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
    Rgba8 c;
    SDL_GetRGBA(v, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

}  // namespace render
