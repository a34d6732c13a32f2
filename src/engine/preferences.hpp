#pragma once
// Persistent integers by key, kept in one small text file in the user's data directory.
//
// File format (one entry per line, keys without spaces):
//   traceblade-preferences 1
//   Chapter 2
//   Level 7
//   end 1f3a9c02          <- CRC-32 of every byte before this line, in hex
// A save writes a temporary file, flushes it to disk and renames it over the old one, so a
// crash leaves either the old file or the new one, never a broken mix.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Preferences {
public:
    // Data directory: `override_dir` when given, else $XDG_DATA_HOME/traceblade, else
    // ~/.local/share/traceblade.
    static std::filesystem::path default_directory();

    Preferences() = default;
    explicit Preferences(std::filesystem::path directory);

    // Reads the file. A missing file means defaults. A damaged or unreadable file is moved
    // aside (its name gets ".damaged-<time>"), reported in one line, and defaults are used.
    // Returns the report line, if there was one.
    std::optional<std::string> load();
    // Writes the file atomically. Returns false (and reports) when it could not.
    bool save();

    bool has_key(std::string_view key) const;
    int get_int(std::string_view key, int default_value = 0) const;
    // Keys are non-empty, at most 64 characters, with no spaces or control characters.
    bool set_int(std::string_view key, int value);
    void delete_key(std::string_view key);
    void delete_all();
    bool dirty() const { return dirty_; }

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path file_path() const { return directory_ / "preferences.txt"; }
    const std::map<std::string, int, std::less<>>& values() const { return values_; }

    static bool valid_key(std::string_view key);
    // Exposed for tests: the text a save would write, and parsing of such text.
    std::string serialize() const;
    static std::optional<std::map<std::string, int, std::less<>>> parse(std::string_view text,
                                                                        std::string& error);

private:
    std::filesystem::path directory_;
    std::map<std::string, int, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace engine
