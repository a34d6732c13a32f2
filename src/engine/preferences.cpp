/*
 * Keeps named integers in a small text file that ends in a checksum, so that a crash or a power
 * cut leaves either a whole file or one recognised as damaged. Changes mark the object as dirty,
 * and save() writes the complete set one of two ways: flushed to disk in place of the main file,
 * or unflushed into a light file beside it. The light file carries the main file's checksum in
 * base_, which lets load() tell whether it belongs on top of what it just read. claim_directory()
 * locks the directory for one process and, when called after load(), also clears away a light file
 * that load() did not accept.
 */
#include "engine/preferences.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "engine/file_read.hpp"
#include "engine/json_reader.hpp"
#include "engine/log.hpp"

namespace engine {

namespace fs = std::filesystem;

// parse() requires this line exactly, so changing it makes load() treat existing files as damaged
// and move them aside.
static constexpr std::string_view kHeader = "traceblade-preferences 1";
// The light file's first line, with the checksum of the file it goes with.
static constexpr std::string_view kLightHeader = "traceblade-preferences-light 1";

// Bitwise CRC-32 with the reflected polynomial, eight shifts per byte. The term 0u - (crc & 1u) is
// all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch. Empty input gives 0. Stored files depend on the result, so it must not change.
std::uint32_t preferences_checksum(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : data) {
        crc ^= ch;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A relative XDG_DATA_HOME such as "data" is skipped and HOME is tried next; otherwise the place
// would shift with the working directory.
fs::path Preferences::default_directory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
        return fs::path(xdg) / "traceblade";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "traceblade";
    return fs::current_path() / ".traceblade";
}

// 1 << 20 is 1048576 bytes; the same limit goes to the reads of the main and the light file.
static constexpr std::uintmax_t kMaxFileBytes = 1u << 20;

Preferences::Preferences(fs::path directory) : directory_(std::move(directory)) {}

// Closing the descriptor releases the directory lock. The spare is either unfinished or, after a
// swap, the previous light file, so nothing current goes with it.
Preferences::~Preferences() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    if (!spare_.empty()) ::unlink(spare_.c_str());
}

// The descriptor is exchanged for -1 so that one object alone closes it; copying the number would
// let the moved-from object's destructor drop the lock.
Preferences::Preferences(Preferences&& o) noexcept
    : directory_(std::move(o.directory_)),
      values_(std::move(o.values_)),
      dirty_(o.dirty_),
      unsynced_change_(o.unsynced_change_),
      light_keys_(std::move(o.light_keys_)),
      syncs_(o.syncs_),
      base_(o.base_),
      base_known_(o.base_known_),
      light_stale_(o.light_stale_),
      spare_(std::move(o.spare_)),
      held_elsewhere_(o.held_elsewhere_),
      unreadable_(o.unreadable_),
      lock_fd_(std::exchange(o.lock_fd_, -1)),
      last_failure_(std::move(o.last_failure_)),
      hooks_(std::move(o.hooks_)) {}

// Gives up this object's own lock and spare file before taking over the other's. The
// self-assignment test matters, since the lock would otherwise be closed and lost.
Preferences& Preferences::operator=(Preferences&& o) noexcept {
    if (this != &o) {
        if (lock_fd_ >= 0) ::close(lock_fd_);
        directory_ = std::move(o.directory_);
        values_ = std::move(o.values_);
        dirty_ = o.dirty_;
        unsynced_change_ = o.unsynced_change_;
        light_keys_ = std::move(o.light_keys_);
        syncs_ = o.syncs_;
        base_ = o.base_;
        base_known_ = o.base_known_;
        light_stale_ = o.light_stale_;
        // Must come before the next line, which overwrites the only record of the old spare's
        // name.
        if (!spare_.empty()) ::unlink(spare_.c_str());
        spare_ = std::move(o.spare_);
        held_elsewhere_ = o.held_elsewhere_;
        unreadable_ = o.unreadable_;
        lock_fd_ = std::exchange(o.lock_fd_, -1);
        last_failure_ = std::move(o.last_failure_);
        hooks_ = std::move(o.hooks_);
    }
    return *this;
}

// Returns nothing when the lock is taken, already held or cannot be created, and otherwise the
// line that was logged.
std::optional<std::string> Preferences::claim_directory() {
    // A second open of the lock file would conflict with the lock this object already holds, so a
    // repeated call stops here.
    if (lock_fd_ >= 0) return std::nullopt;
    // The hook stands in for the file lock: lock_fd_ stays -1, and a later call asks the hook
    // again.
    if (hooks_.claim) {
        std::optional<std::string> why = hooks_.claim();
        held_elsewhere_ = why.has_value();
        if (why) log_error(*why);
        return why;
    }
    std::error_code ec;
    fs::create_directories(directory_, ec);
    const fs::path file = directory_ / "preferences.lock";
    // Opened without O_TRUNC, because the file may hold the process number of a running holder,
    // which is read further down.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        // Nothing to lock with (a read-only disk): saving fails there anyway, and says why.
        return std::nullopt;
    }
    // The lock belongs to the open descriptor, not to the file's existence, so a lock file left by
    // a crashed run does not block this one.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lock_fd_ = fd;
        held_elsewhere_ = false;
        const std::string pid = std::to_string(::getpid()) + "\n";
        // The number serves just the message another process prints, so failing to write it does
        // not undo the claim.
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
        }
        // A light file that no longer goes with the file, or was damaged, is nobody's now.
        if (light_stale_) ::unlink(light_file_path().c_str());
        light_stale_ = false;
        // Temporary files of saves cut short by a crash: nobody else writes here now.
        const std::string stale = file_path().filename().string() + ".tmp-";
        // rfind with position 0 tests for a prefix. It also matches the spares of save_light(),
        // whose names go on with "light-" after ".tmp-".
        for (auto it = fs::directory_iterator(directory_, ec); !ec && it != fs::end(it);
             it.increment(ec))
            if (it->path().filename().string().rfind(stale, 0) == 0) fs::remove(it->path(), ec);
        return std::nullopt;
    }
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    // Stays 0 when the holder has locked the file but not yet written its number. With "4242\n",
    // from_chars stops at the newline and gives 4242.
    int holder = 0;
    if (n > 0) std::from_chars(buf, buf + n, holder);
    // From here on save() refuses, so the holder's file is not overwritten.
    held_elsewhere_ = true;
    std::string line = "preferences: " + directory_.string() + " is in use by " +
                       (holder > 0 ? "process " + std::to_string(holder) : "another process") +
                       "; this run saves no progress";
    log_error(line);
    return line;
}

// A space separates key from value and a newline ends the line, so neither may occur in a key. The
// limit is 64 bytes, not characters; bytes from 0x80 up pass, which admits UTF-8.
bool Preferences::valid_key(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (unsigned char c : key)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

// Affects later changes only: unsynced_change_ is not worked out again for changes already made.
void Preferences::set_light_keys(std::vector<std::string> keys) {
    light_keys_ = std::move(keys);
}

bool Preferences::light_key(std::string_view key) const {
    for (const std::string& k : light_keys_)
        if (k == key) return true;
    return false;
}

// One change to a key outside the light list sets unsynced_change_, and later light changes do not
// clear it; a successful save or a load does.
void Preferences::changed(std::string_view key) {
    dirty_ = true;
    if (!light_key(key)) unsynced_change_ = true;
}

bool Preferences::has_key(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int Preferences::get_int(std::string_view key, int default_value) const {
    auto it = values_.find(key);
    return it == values_.end() ? default_value : it->second;
}

// Returns false only for a refused key. Storing the value already held counts as success but
// leaves the flags alone, so it asks for no save.
bool Preferences::set_int(std::string_view key, int value) {
    if (!valid_key(key)) {
        log_error("preferences: refused key " + quote_text(key));
        return false;
    }
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else if (it->second == value)
        return true;
    else
        it->second = value;
    changed(key);
    return true;
}

void Preferences::delete_key(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        changed(key);  // before the erase: `key` may be the map's own string
        values_.erase(it);
    }
}

// Counts as a change that needs flushing even if the keys removed were all light ones.
void Preferences::delete_all() {
    if (!values_.empty()) dirty_ = unsynced_change_ = true;
    values_.clear();
}

// Builds the header, one "key value" line per entry and an end line, for instance "coins 12" and
// then "end " with eight hex digits. The checksum covers everything before the end line, header
// included.
std::string Preferences::serialize() const {
    std::string body(kHeader);
    body += '\n';
    for (const auto& [k, v] : values_)
        body += k + ' ' + std::to_string(v) + '\n';
    char tail[32];
    std::snprintf(tail, sizeof tail, "end %08x\n", preferences_checksum(body));
    return body + tail;
}

// Checks the header, the end line and the checksum before reading entries, and hands back no
// partial result: on failure error says why.
std::optional<std::map<std::string, int, std::less<>>> Preferences::parse(std::string_view text,
                                                                          std::string& error) {
    std::map<std::string, int, std::less<>> out;
    // The last match is wanted, because a key may itself be "end" or finish in it, as in "legend
    // 3". The newline test below rejects such a match inside a longer key when the real end line
    // is gone.
    std::size_t end_pos = text.rfind("end ");
    if (text.substr(0, kHeader.size() + 1) != std::string(kHeader) + "\n") {
        error = "unknown header";
        return std::nullopt;
    }
    if (end_pos == std::string_view::npos || (end_pos > 0 && text[end_pos - 1] != '\n')) {
        error = "file is cut short (no end line)";
        return std::nullopt;
    }
    std::string_view tail = text.substr(end_pos + 4);
    // Exactly eight hex digits and a newline, so bytes after the end line are refused too.
    if (tail.size() != 9 || tail[8] != '\n') {
        error = "bad end line";
        return std::nullopt;
    }
    std::uint32_t stored = 0;
    auto [p, ec] = std::from_chars(tail.data(), tail.data() + 8, stored, 16);
    if (ec != std::errc() || p != tail.data() + 8) {
        error = "bad checksum";
        return std::nullopt;
    }
    std::string_view body = text.substr(0, end_pos);
    if (preferences_checksum(body) != stored) {
        error = "checksum mismatch";
        return std::nullopt;
    }
    std::size_t line_no = 1;
    std::size_t pos = kHeader.size() + 1;
    // The end line was found right after a newline, so body ends in one and the find below cannot
    // fail.
    while (pos < body.size()) {
        ++line_no;
        std::size_t nl = body.find('\n', pos);
        std::string_view line = body.substr(pos, nl - pos);
        pos = nl + 1;
        std::size_t sp = line.find(' ');
        std::string_view key = line.substr(0, sp);
        if (sp == std::string_view::npos || !valid_key(key)) {
            error = "line " + std::to_string(line_no) + ": expected a key and a number";
            return std::nullopt;
        }
        std::string_view num = line.substr(sp + 1);
        int value = 0;
        auto [q, ec2] = std::from_chars(num.data(), num.data() + num.size(), value);
        // Overflow and leftover characters are both refused: "2147483648" does not fit a 32-bit
        // int, and "5x" stops short of the end.
        if (ec2 != std::errc() || q != num.data() + num.size()) {
            error =
                "line " + std::to_string(line_no) + ": " + quote_text(num) + " is not an integer";
            return std::nullopt;
        }
        out[std::string(key)] = value;
    }
    return out;
}

// Returns nothing on success or when there is no file yet, and otherwise a report for the caller.
// The flags are reset first, so unsaved changes are dropped.
std::optional<std::string> Preferences::load() {
    values_.clear();
    dirty_ = unsynced_change_ = false;
    unreadable_ = false;
    base_known_ = false;
    light_stale_ = fs::exists(light_file_path());  // until it proves to go with the file
    const fs::path file = file_path();
    // Checked before a byte is read: a pipe, a device or a huge file is damage, not data.
    FileText read = read_small_file(file, kMaxFileBytes, Links::Refuse);
    if (read.failure == ReadFailure::Missing) return std::nullopt;
    std::string error = read.reason;
    // save() refuses while unreadable_ is set, which keeps defaults from replacing values that may
    // be intact. Other failures fall through to the damaged case.
    if (read.failure == ReadFailure::Permission || read.failure == ReadFailure::Io) {
        // Not damaged, only out of reach: left as it is, and never saved over.
        unreadable_ = true;
        std::string report = "preferences: " + file.string() + " cannot be read (" + error +
                             "); playing from defaults without saving";
        log_error(report);
        return report;
    }
    if (read.ok()) {
        if (auto parsed = parse(read.text, error)) {
            values_ = std::move(*parsed);
            // Taken over the whole text, end line included, so it differs from the number stored
            // in that end line. save_flushed() computes it the same way, and the two must agree
            // for light files to match.
            base_ = preferences_checksum(read.text);
            base_known_ = true;
            return load_light();
        }
    }
    // Keep the damaged file for whoever wants to look at it; start from defaults.
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    fs::path aside = file;
    aside += std::string(".damaged-") + stamp;
    std::error_code ec;
    fs::rename(file, aside, ec);
    std::string report = "preferences: " + file.string() + " is damaged (" + error + "); kept as " +
                         aside.filename().string() + ", starting from defaults";
    if (ec) report += " (could not move it aside: " + ec.message() + ")";
    log_error(report);
    // Called only if the rename worked, so the path it gets names the moved file.
    if (!ec && hooks_.moved_aside) hooks_.moved_aside(aside);
    return report;
}

// For a base of 0x1a2b the line ends in " 00001a2b". The fixed width lets load_light() compare it
// as a plain prefix.
static std::string light_header(std::uint32_t base) {
    char line[64];
    std::snprintf(line, sizeof line, "%.*s %08x\n", static_cast<int>(kLightHeader.size()),
                  kLightHeader.data(), base);
    return line;
}

// Needs base_ from the main file just read. A missing or outdated light file is no error; when it
// is outdated, light_stale_ stays true so that claim_directory() can remove it.
std::optional<std::string> Preferences::load_light() {
    const fs::path light = light_file_path();
    FileText read = read_small_file(light, kMaxFileBytes, Links::Refuse);
    if (read.failure == ReadFailure::Missing) {
        light_stale_ = false;
        return std::nullopt;
    }
    std::string error = read.reason;
    if (read.ok()) {
        const std::string header = light_header(base_);
        std::string_view text = read.text;
        if (text.substr(0, kLightHeader.size() + 1) == std::string(kLightHeader) + " " &&
            text.substr(0, header.size()) != header) {
            // Written before the file's last flushed save: the file is newer.
            return std::nullopt;
        }
        if (text.substr(0, header.size()) == header) {
            // What follows the light header is a complete preferences text with its own header and
            // checksum.
            if (auto parsed = parse(text.substr(header.size()), error)) {
                // Replaces the values rather than merging them, so a key deleted before the light
                // save stays deleted.
                values_ = std::move(*parsed);
                light_stale_ = false;
                return std::nullopt;
            }
        } else {
            error = "unknown header";
        }
    }
    // Only light values can be lost here (a power cut during a turn): the file has the rest.
    std::string report = "preferences: " + light.string() + " is damaged (" + error +
                         "); using the values of the last flushed save";
    log_error(report);
    return report;
}

// Repeated saves on a full disk would log the same line each time; a successful save clears
// last_failure_, so the same trouble is reported anew afterwards.
void Preferences::report_save_failure(const std::string& line) {
    if (line == last_failure_) return;
    last_failure_ = line;
    log_error(line);
}

bool Preferences::save() {
    const fs::path file = file_path();
    if (held_elsewhere_ || unreadable_) {
        // Said once when it was found; the stored file is left as it is.
        return false;
    }
    std::error_code ec;
    fs::create_directories(directory_, ec);
    const std::string text = serialize();
    // The flags are cleared only after success, so a failed save leaves the changes marked for the
    // next try.
    if (!(needs_sync() ? save_flushed(text) : save_light(text))) return false;
    dirty_ = unsynced_change_ = false;
    last_failure_.clear();
    if (hooks_.saved) hooks_.saved(text);
    return true;
}

// The order carries the guarantee: write a temporary file, flush it, rename it over the old one,
// then flush the directory. Renaming before the flush could leave the name on incomplete data
// after a power cut.
bool Preferences::save_flushed(const std::string& text) {
    const fs::path file = file_path();
    // A name of this process's own: two writers never share a temporary file.
    static unsigned serial = 0;
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    int fd = -1;
    auto fail = [&](const char* what) {
        // Read first, since close and unlink may overwrite errno.
        const int e = errno;
        if (fd >= 0) ::close(fd);
        // After a failed open the name may belong to a file not made here, so it is left alone.
        if (fd >= 0 || std::string_view(what) == "rename") ::unlink(tmp.c_str());
        report_save_failure("preferences: could not save " + file.string() + " (" + what + ": " +
                            std::strerror(e) + ")");
        return false;
    };
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open");
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    ++syncs_;
    if (::fsync(fd) != 0) return fail("fsync");
    const int closing = fd;
    // Cleared before closing so that fail() does not close the descriptor a second time; the
    // failure branch therefore removes the temporary file itself.
    fd = -1;
    if (::close(closing) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        return fail("close");
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) return fail("rename");
    // Make the rename itself durable.
    int dfd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or flush the directory does not fail the save, as the new file is already in
    // place.
    if (dfd >= 0) {
        ++syncs_;
        ::fsync(dfd);
        ::close(dfd);
    }
    // Updated only once the rename has succeeded, so light saves refer to the file really on disk.
    base_ = preferences_checksum(text);
    base_known_ = true;
    // The file now holds the light values too; a light file left by a kill here no longer
    // matches it and is passed over.
    ::unlink(light_file_path().c_str());
    light_stale_ = false;
    return true;
}

// Does not flush: the data survives the death of the process, while a power cut may lose it, which
// the checksums then reveal on load.
bool Preferences::save_light(const std::string& text) {
    const fs::path light = light_file_path();
    const std::string whole = light_header(base_) + text;
    // A spare file of this process's own is filled and then swapped with the light file in
    // one step: a kill leaves one or the other whole. Filling a file that exists and swapping
    // names asks nothing of the disk; writing a new file over an old name would (ext4 starts
    // writing it out at the rename), and that is what made a turn wait.
    if (spare_.empty()) {
        spare_ = file_path();
        spare_ += ".tmp-light-" + std::to_string(::getpid());
    }
    auto fail = [&](const char* what) {
        const int e = errno;
        report_save_failure("preferences: could not save " + light.string() + " (" + what + ": " +
                            std::strerror(e) + ")");
        return false;
    };
    // Neither O_EXCL nor O_TRUNC, because the spare is meant to be reused and after a swap holds
    // the previous light file.
    const int fd = ::open(spare_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("open");
    std::size_t done = 0;
    while (done < whole.size()) {
        ssize_t n =
            ::pwrite(fd, whole.data() + done, whole.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            errno = e;
            return fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Cuts off the rest of a longer earlier text: writing 100 bytes over 120 would leave 20 after
    // the end line, and parse() would refuse the file.
    if (::ftruncate(fd, static_cast<off_t>(whole.size())) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return fail("write");
    }
    if (::close(fd) != 0) return fail("close");
#if defined(RENAME_EXCHANGE) && !defined(__EMSCRIPTEN__)
    // The swap needs both names to exist, so the first light save gets ENOENT and takes the plain
    // rename.
    if (::renameat2(AT_FDCWD, spare_.c_str(), AT_FDCWD, light.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    // No light file yet, or a file system that cannot swap: a plain rename, atomic too.
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return fail("rename");
#endif
    // This uses up the spare's name; the next light save creates it again through O_CREAT.
    if (::rename(spare_.c_str(), light.c_str()) != 0) return fail("rename");
    return true;
}

}  // namespace engine
