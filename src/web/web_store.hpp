#pragma once
// The preferences' file kept in the browser's storage. The page asks for the store's lock and
// reads the stored text before the module runs (Module.tbStore); at start the text goes into
// the data directory for the preferences to load as they would on the desktop, and from then
// on every save is written to the storage in the same frame. A tab that did not get the lock
// plays without saving, as a second desktop instance does.

#include <filesystem>
#include <string>

#include "engine/preferences.hpp"

namespace web {

class WebStore {
public:
    // Puts the stored text (if any) into directory/preferences.txt.
    void open(const std::filesystem::path& directory);
    // What the preferences call: the claim answers with the page's lock, saves and damaged
    // files are followed into the storage.
    engine::Preferences::Hooks hooks();
    bool owner() const { return owner_; }

private:
    void saved(std::string_view text);
    void moved_aside(const std::filesystem::path& aside);
    void report(const std::string& line);

    bool owner_ = false;
    std::string last_failure_;  // a storage that keeps refusing is said once
};

}  // namespace web
