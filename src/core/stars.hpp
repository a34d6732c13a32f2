#pragma once
// The stars a won level earns, and the best of them kept with the progress. The rule reads the
// try the player just won: how often a turn went wrong (a wrong trace or a countdown run out)
// and the health the hero has left.
//
//   3 stars: no wrong trace and no time-out, and health 70 or more
//   2 stars: at most 2 of them together, and health 40 or more
//   1 star:  any other win

#include <string>

#include "engine/preferences.hpp"

namespace core {

inline constexpr int kMaxStars = 3;

struct TryRecord {
    int wrong_traces = 0;
    int time_outs = 0;
    int health = 0;  // the hero's, at the win
};

int stars_for(const TryRecord& won);

// "Stars_" + chapter + "_" + level: the best stars of that level, 0 to 3, absent while unwon.
std::string stars_key(int chapter, int level);

// The best stars stored for a level; 0 for a level never won (and for a damaged value, which
// the start-up check drops).
int best_stars(const engine::Preferences& prefs, int chapter, int level);

// Keeps `stars` for the level when it beats the stored best; returns true when it did. The
// caller saves the store.
bool keep_best_stars(engine::Preferences& prefs, int chapter, int level, int stars);

}  // namespace core
