#include "engine/preferences.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "engine/log.hpp"

namespace engine {

namespace fs = std::filesystem;

static constexpr std::string_view kHeader = "traceblade-preferences 1";

static std::uint32_t crc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : data) {
        crc ^= ch;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

fs::path Preferences::default_directory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/')
        return fs::path(xdg) / "traceblade";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "traceblade";
    return fs::current_path() / ".traceblade";
}

Preferences::Preferences(fs::path directory) : directory_(std::move(directory)) {}

bool Preferences::valid_key(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (unsigned char c : key)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

bool Preferences::has_key(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int Preferences::get_int(std::string_view key, int default_value) const {
    auto it = values_.find(key);
    return it == values_.end() ? default_value : it->second;
}

bool Preferences::set_int(std::string_view key, int value) {
    if (!valid_key(key)) {
        log_error("preferences: refused key \"" + std::string(key) + "\"");
        return false;
    }
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else if (it->second == value)
        return true;
    else
        it->second = value;
    dirty_ = true;
    return true;
}

void Preferences::delete_key(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

void Preferences::delete_all() {
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

std::string Preferences::serialize() const {
    std::string body(kHeader);
    body += '\n';
    for (const auto& [k, v] : values_)
        body += k + ' ' + std::to_string(v) + '\n';
    char tail[32];
    std::snprintf(tail, sizeof tail, "end %08x\n", crc32(body));
    return body + tail;
}

std::optional<std::map<std::string, int, std::less<>>> Preferences::parse(std::string_view text,
                                                                          std::string& error) {
    std::map<std::string, int, std::less<>> out;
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
    if (crc32(body) != stored) {
        error = "checksum mismatch";
        return std::nullopt;
    }
    std::size_t line_no = 1;
    std::size_t pos = kHeader.size() + 1;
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
        if (ec2 != std::errc() || q != num.data() + num.size()) {
            error = "line " + std::to_string(line_no) + ": \"" + std::string(num) +
                    "\" is not an integer";
            return std::nullopt;
        }
        out[std::string(key)] = value;
    }
    return out;
}

std::optional<std::string> Preferences::load() {
    values_.clear();
    dirty_ = false;
    const fs::path file = file_path();
    std::error_code ec;
    if (!fs::exists(file, ec)) return std::nullopt;
    std::string text;
    std::string error;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream ss;
            ss << in.rdbuf();
            text = ss.str();
        }
        if (!in) error = "cannot be read";
    }
    if (error.empty() && text.size() > (1u << 20)) error = "is too large";
    if (error.empty()) {
        if (auto parsed = parse(text, error)) {
            values_ = std::move(*parsed);
            return std::nullopt;
        }
    }
    // Keep the damaged file for whoever wants to look at it; start from defaults.
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    fs::path aside = file;
    aside += std::string(".damaged-") + stamp;
    fs::rename(file, aside, ec);
    std::string report = "preferences: " + file.string() + " is damaged (" + error + "); kept as " +
                         aside.filename().string() + ", starting from defaults";
    if (ec) report += " (could not move it aside: " + ec.message() + ")";
    log_error(report);
    return report;
}

bool Preferences::save() {
    std::error_code ec;
    fs::create_directories(directory_, ec);
    const fs::path file = file_path();
    fs::path tmp = file;
    tmp += ".tmp";
    const std::string text = serialize();
    auto fail = [&](const char* what) {
        log_error("preferences: could not save " + file.string() + " (" + what + ": " +
                  std::strerror(errno) + ")");
        return false;
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open");
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail("fsync");
    }
    if (::close(fd) != 0) return fail("close");
    if (::rename(tmp.c_str(), file.c_str()) != 0) return fail("rename");
    // Make the rename itself durable.
    int dfd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    dirty_ = false;
    return true;
}

}  // namespace engine
