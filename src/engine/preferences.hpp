#pragma once
// Persistent integers by key, kept in one small text file in the user's data directory.
//
// File format (one entry per line, keys without spaces):
//   traceblade-preferences 1
//   Chapter 2
//   Level 7
//   end 1f3a9c02          <- CRC-32 of every byte before this line, in hex
// A save writes a temporary file of its own and renames it over the old one, so a killed
// process leaves either the old file or the new one, never a broken mix. A save that changed
// progress also flushes the file and the directory to disk (fsync), so a power cut keeps it; a
// save that changed only light keys (counters rewritten every turn) skips those flushes, as
// they would make every turn wait on the disk. A power cut can then cost the light keys'
// latest values (the file comes back as the last flushed save or a later one); on a
// filesystem that does not put a renamed file's data down before the rename (ext4 and btrfs
// do), the file could come back empty, which load() reports as damage. One process owns a data
// directory at a time (claim_directory); another one reads it but saves nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The checksum on the last line of a preferences file (CRC-32 of everything before it).
std::uint32_t preferences_checksum(std::string_view body);

class Preferences {
public:
    // Where a platform keeps the file somewhere of its own as well (the browser's storage),
    // it follows the file through these; each is optional.
    struct Hooks {
        // Takes the place of the lock file in claim_directory(): nullopt when this process
        // owns the store, else the one line saying why it may not save.
        std::function<std::optional<std::string>()> claim;
        // After every successful save, with the text now in the file.
        std::function<void(std::string_view text)> saved;
        // After load() moved a damaged file aside, with where it now is.
        std::function<void(const std::filesystem::path& aside)> moved_aside;
    };

    // Data directory: `override_dir` when given, else $XDG_DATA_HOME/traceblade, else
    // ~/.local/share/traceblade.
    static std::filesystem::path default_directory();

    Preferences() = default;
    explicit Preferences(std::filesystem::path directory);
    ~Preferences();
    Preferences(Preferences&& other) noexcept;
    Preferences& operator=(Preferences&& other) noexcept;
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Reads the file. A missing file means defaults. A damaged file (not a regular file, too
    // large, cut short, a wrong checksum) is moved aside (its name gets ".damaged-<time>"),
    // reported in one line, and defaults are used. A file that cannot be read (permissions)
    // stays where it is, and this object then never saves over it.
    // Returns the report line, if there was one.
    std::optional<std::string> load();
    // Writes the file atomically, flushed to disk unless only light keys changed since the
    // last flushed save. Returns false (and reports, once per cause) when it could not, or
    // when the file is another process's or could not be read.
    bool save();

    // Keys whose changes need not outlive a power cut, only a killed process. Replaces any
    // earlier list; every other key (and deleting all) makes the next save a flushed one.
    void set_light_keys(std::vector<std::string> keys);
    bool light_key(std::string_view key) const;
    // Whether the next save flushes to disk: a change other than to a light key is unsaved.
    bool needs_sync() const { return unsynced_change_; }
    // The fsync calls saves have made (the file's and the directory's), for tests and
    // benchmarks.
    std::uint64_t syncs() const { return syncs_; }

    // Takes the directory for this process until this object goes (a lock the system drops
    // when the process dies). Returns nullopt when taken; otherwise the one line saying which
    // process holds it, and from then on saves are refused.
    std::optional<std::string> claim_directory();
    bool can_save() const { return !held_elsewhere_ && !unreadable_; }
    void set_hooks(Hooks hooks) { hooks_ = std::move(hooks); }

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
    void report_save_failure(const std::string& line);
    void changed(std::string_view key);

    std::filesystem::path directory_;
    std::map<std::string, int, std::less<>> values_;
    bool dirty_ = false;
    bool unsynced_change_ = false;
    std::vector<std::string> light_keys_;
    std::uint64_t syncs_ = 0;
    bool held_elsewhere_ = false;
    bool unreadable_ = false;
    int lock_fd_ = -1;
    std::string last_failure_;  // a failing save is reported once, not at every save
    Hooks hooks_;
};

}  // namespace engine
