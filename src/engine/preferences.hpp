#pragma once
// Persistent integers by key, kept in one small text file in the user's data directory.
//
// File format (one entry per line, keys without spaces):
//   traceblade-preferences 1
//   Chapter 2
//   Level 7
//   end 1f3a9c02          <- CRC-32 of every byte before this line, in hex
// A save that changed progress writes a temporary file of its own, flushes it to disk (fsync)
// and renames it over the old one, then flushes the directory: a killed process or a power cut
// leaves either the old file or the new one, never a broken mix. A save that changed only
// light keys (counters rewritten every turn) asks nothing of the disk, as a turn would wait on
// it: it puts the whole text, marked with the checksum of preferences.txt, in
// preferences.light, by filling a spare file and swapping the two names in one step, which a
// killed process cannot cut either. Loading takes the light file when it matches the file, so
// a power cut costs at most the light values saved since the last flushed save. One process
// owns a data directory at a time (claim_directory); another one reads it but saves nothing.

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
    // earlier list; every other key (and deleting all) makes the next save a flushed one, as
    // is the first save of a store whose file this object has not read or written.
    void set_light_keys(std::vector<std::string> keys);
    bool light_key(std::string_view key) const;
    // Whether the next save flushes to disk: a change other than to a light key is unsaved,
    // or the file on disk is not yet one this object read or wrote.
    bool needs_sync() const { return unsynced_change_ || !base_known_; }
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
    // Where saves of light keys alone go: the whole text again, marked with the checksum of
    // the file it follows, so it is used only on top of that very file.
    std::filesystem::path light_file_path() const { return directory_ / "preferences.light"; }
    const std::map<std::string, int, std::less<>>& values() const { return values_; }

    static bool valid_key(std::string_view key);
    // Exposed for tests: the text a save would write, and parsing of such text.
    std::string serialize() const;
    static std::optional<std::map<std::string, int, std::less<>>> parse(std::string_view text,
                                                                        std::string& error);

private:
    void report_save_failure(const std::string& line);
    void changed(std::string_view key);
    std::optional<std::string> load_light();
    bool save_flushed(const std::string& text);
    bool save_light(const std::string& text);

    std::filesystem::path directory_;
    std::map<std::string, int, std::less<>> values_;
    bool dirty_ = false;
    bool unsynced_change_ = false;
    std::vector<std::string> light_keys_;
    std::uint64_t syncs_ = 0;
    std::uint32_t base_ = 0;    // checksum of the file as last read or flushed
    bool base_known_ = false;   // the file on disk is one this object read or wrote
    bool light_stale_ = false;  // a light file that does not go with the file: the owner drops it
    std::filesystem::path spare_;  // this process's spare light file, once made
    bool held_elsewhere_ = false;
    bool unreadable_ = false;
    int lock_fd_ = -1;
    std::string last_failure_;  // a failing save is reported once, not at every save
    Hooks hooks_;
};

}  // namespace engine
