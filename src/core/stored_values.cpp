/*
 * One table of keys, ranges and defaults serves the lookup, the sweep that deletes bad values and
 * the list of light keys. It is built on first use and then stays unchanged until the program
 * ends, so a pointer from stored_range() stays valid.
 */
#include "core/stored_values.hpp"

#include <string>
#include <vector>

#include "core/stars.hpp"
#include "engine/log.hpp"

namespace core {

namespace {

constexpr StoredRange kFixedRanges[] = {
    {"Level", 1, 10, 1},    {"Chapter", 1, 3, 1},   {"at", 0, 4, 0, true},
    {"at2", 0, 4, 0, true}, {"at3", 0, 5, 0, true},
};

// The fixed keys, then the best stars of every level of the three chapters.
const std::vector<StoredRange>& ranges() {
    // StoredRange only views its key, so these strings must outlive the table and must not move
    // once it is built.
    static const std::vector<std::string> star_keys = [] {
        std::vector<std::string> keys;
        for (int chapter = 1; chapter <= 3; ++chapter)
            for (int level = 1; level <= 10; ++level)
                keys.push_back(stars_key(chapter, level));
        return keys;
    }();
    static const std::vector<StoredRange> all = [] {
        std::vector<StoredRange> out(std::begin(kFixedRanges), std::end(kFixedRanges));
        for (const std::string& key : star_keys)
            out.push_back({key, 0, kMaxStars, 0});
        return out;
    }();
    return all;
}

}  // namespace

const StoredRange* stored_range(std::string_view key) {
    for (const StoredRange& r : ranges())
        if (r.key == key) return &r;
    // Null means the key has no declared range.
    return nullptr;
}

int drop_out_of_range(engine::Preferences& prefs) {
    int dropped = 0;
    for (const StoredRange& r : ranges()) {
        // An absent key has no value to judge and is not counted.
        if (!prefs.has_key(r.key)) continue;
        const int v = prefs.get_int(r.key);
        // Both ends are allowed: "Chapter" 3 stays, 4 is dropped.
        if (v >= r.min && v <= r.max) continue;
        engine::log_error("preferences: stored \"" + std::string(r.key) + "\" = " +
                          std::to_string(v) + " is outside " + std::to_string(r.min) + " to " +
                          std::to_string(r.max) + "; using " + std::to_string(r.default_value));
        prefs.delete_key(r.key);
        ++dropped;
    }
    return dropped;
}

void declare_light_keys(engine::Preferences& prefs) {
    std::vector<std::string> light;
    for (const StoredRange& r : ranges())
        if (r.light) light.emplace_back(r.key);
    prefs.set_light_keys(std::move(light));
}

}  // namespace core
