#pragma once
// The ranges of the integers the game keeps in the preferences store. The file's checksum
// proves only that it is whole; a value outside its range (an edited store) would index past
// a table or stop a rotation, so it is reported once and the default takes its place.

#include <string_view>

#include "engine/preferences.hpp"

namespace core {

struct StoredRange {
    std::string_view key;
    int min;
    int max;
    int default_value;
    // Rewritten every turn: a save of these alone need not outlive a power cut.
    bool light = false;
};

// "Level" 1..10, "Chapter" 1..3, the attack counters between rewards, the best stars of each
// level ("Stars_C_L", 0..3).
const StoredRange* stored_range(std::string_view key);

// Drops every known key whose value is out of its range, one report line each; the game then
// reads the default as it does for an absent key. Returns the number dropped.
int drop_out_of_range(engine::Preferences& prefs);

// Tells the store which keys are light (the attack counters), so a turn's save does not wait
// on the disk while progress and settings still do.
void declare_light_keys(engine::Preferences& prefs);

}  // namespace core
