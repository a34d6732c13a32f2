/*
 * Opens the path once and makes the later checks on that descriptor, so the file that was judged
 * is the file that gets read. The order is open, fstat for type and size, then a read loop into a
 * buffer sized beforehand. Failures go through one lambda that sets kind and reason and empties
 * the text, so partial content is not returned with an error.
 */
#include "engine/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

FileText read_small_file(const std::filesystem::path& file, std::uintmax_t max_bytes, Links links) {
    FileText out;
    auto fail = [&](ReadFailure f, std::string why) {
        out.failure = f;
        out.reason = std::move(why);
        out.text.clear();
        return out;
    };
    // Non-blocking, so that opening a pipe with no writer returns at once.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                                            (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        const int e = errno;
        // O_NOFOLLOW makes open report ELOOP when the last path component is a link; under Follow
        // the same code means too many links and ends up as Io.
        if (e == ELOOP && links == Links::Refuse)
            return fail(ReadFailure::NotRegular, "a symbolic link, not a regular file");
        if (e == ENOENT || e == ENOTDIR) return fail(ReadFailure::Missing, "no such file");
        if (e == EACCES || e == EPERM) return fail(ReadFailure::Permission, std::strerror(e));
        return fail(ReadFailure::Io, std::strerror(e));
    }
    // Closes the descriptor on each return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(ReadFailure::Io, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(ReadFailure::NotRegular, "not a regular file");
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > max_bytes)
        return fail(ReadFailure::TooLarge,
                    "larger than " + std::to_string(max_bytes >> 10) + " KiB");
    out.text.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // One byte beyond the size, to notice a file that grows while it is read.
    char probe = 0;
    while (true) {
        // Once the buffer is full, reads go to the probe: 0 bytes there is the end, 1 byte means
        // the file grew.
        char* at = done < out.text.size() ? out.text.data() + done : &probe;
        const std::size_t want = done < out.text.size() ? out.text.size() - done : 1;
        const ssize_t n = ::read(fd, at, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(ReadFailure::Io, std::strerror(errno));
        }
        if (n == 0) break;
        if (at == &probe) return fail(ReadFailure::Io, "changed while it was read");
        done += static_cast<std::size_t>(n);
    }
    // A file that shrank meanwhile ends early, so the unfilled tail is cut off.
    out.text.resize(done);
    return out;
}

}  // namespace engine
