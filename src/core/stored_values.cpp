#include "core/stored_values.hpp"

#include <string>

#include "engine/log.hpp"

namespace core {

namespace {

constexpr StoredRange kRanges[] = {
    {"Level", 1, 10, 1}, {"Chapter", 1, 3, 1}, {"at", 0, 4, 0}, {"at2", 0, 4, 0}, {"at3", 0, 5, 0},
};

}  // namespace

const StoredRange* stored_range(std::string_view key) {
    for (const StoredRange& r : kRanges)
        if (r.key == key) return &r;
    return nullptr;
}

int drop_out_of_range(engine::Preferences& prefs) {
    int dropped = 0;
    for (const StoredRange& r : kRanges) {
        if (!prefs.has_key(r.key)) continue;
        const int v = prefs.get_int(r.key);
        if (v >= r.min && v <= r.max) continue;
        engine::log_error("preferences: stored \"" + std::string(r.key) + "\" = " +
                          std::to_string(v) + " is outside " + std::to_string(r.min) + " to " +
                          std::to_string(r.max) + "; using " + std::to_string(r.default_value));
        prefs.delete_key(r.key);
        ++dropped;
    }
    return dropped;
}

}  // namespace core
