/*
 * Grades a won try and stores the grade only when it beats the level's best.
 */
#include "core/stars.hpp"

#include <algorithm>

namespace core {

namespace {
constexpr int kThreeStarHealth = 70;
constexpr int kTwoStarHealth = 40;
constexpr int kTwoStarMistakes = 2;
}  // namespace

int stars_for(const TryRecord& won) {
    // Negative counts become 0, so one cannot cancel the other; 1 wrong trace, 1 time-out and
    // health 80 give 2 stars.
    const int mistakes = std::max(0, won.wrong_traces) + std::max(0, won.time_outs);
    if (mistakes == 0 && won.health >= kThreeStarHealth) return 3;
    if (mistakes <= kTwoStarMistakes && won.health >= kTwoStarHealth) return 2;
    return 1;
}

std::string stars_key(int chapter, int level) {
    return "Stars_" + std::to_string(chapter) + "_" + std::to_string(level);
}

int best_stars(const engine::Preferences& prefs, int chapter, int level) {
    const int v = prefs.get_int(stars_key(chapter, level), 0);
    return v >= 0 && v <= kMaxStars ? v : 0;
}

bool keep_best_stars(engine::Preferences& prefs, int chapter, int level, int stars) {
    stars = std::clamp(stars, 0, kMaxStars);
    // A stored 9 reads as 0 here, so 1 star replaces it; 0 stars never gets written.
    if (stars <= best_stars(prefs, chapter, level)) return false;
    prefs.set_int(stars_key(chapter, level), stars);
    return true;
}

}  // namespace core
