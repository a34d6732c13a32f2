/*
 * Paints the chapter track and answers taps on it. SetCursus marks the current level and greens
 * those before it; ShowWon then greens the won levels and fills in their stars but leaves the
 * marked one alone, so SetCursus has to run first. Replay checks a tap against the win count that
 * ShowWon stored and hands it to the MainManager on the same object. Empty markers and absent
 * children are passed over.
 */
#include "flow/ChapterCursusManager.hpp"

#include <algorithm>

#include "core/stars.hpp"
#include "engine/animation.hpp"
#include "engine/preferences.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"

namespace {

void tint(engine::SceneObject& o, engine::Color c) {
    if (auto* image = o.get_component<engine::UiImage>()) image->color = c;
}

// The bounds check lets a marker with fewer children go without its dot or skull.
void tint_child(engine::SceneObject& o, std::size_t i, engine::Color c) {
    if (i < o.transform().child_count()) tint(o.transform().child(i).object(), c);
}

constexpr float k128 = 128 / 255.0f;
constexpr engine::Color kEarnedStar{1, 0.8f, 0.1f, 1};
constexpr engine::Color kMissingStar{0.15f, 0.15f, 0.2f, 0.35f};

}  // namespace

// A level outside the track marks nothing: the scene keeps the track as it is.
void ChapterCursusManager::SetCursus(int level) {
    const int count = static_cast<int>(Elements.size());
    if (level < 1 || level > count) return;
    marked_ = level;
    if (engine::SceneObject* current = Elements[static_cast<std::size_t>(level - 1)].get())
        Blue(*current);
    // Level 4 greens indices 0 to 2; for level 1 the bound is -1 and nothing turns green.
    for (int j = 0; j <= level - 2; ++j)
        if (engine::SceneObject* won = Elements[static_cast<std::size_t>(j)].get()) Green(*won);
    if (level == 5 || level == 10)
        if (engine::SceneObject* current = Elements[static_cast<std::size_t>(level - 1)].get())
            Skull(*current, 255);
}

void ChapterCursusManager::Blue(engine::SceneObject& a) {
    if (auto* anim = a.get_component<engine::AnimationController>()) anim->set_enabled(true);
    tint_child(a, 0, {0, 0, k128, 1});
    tint(a, {0, 0, 1, 1});
}

void ChapterCursusManager::Green(engine::SceneObject& a) {
    tint_child(a, 0, {0, k128, 0, 1});
    tint(a, {0, 1, 0, 1});
    // Won is told by the tick too, not by the colour alone.
    if (engine::SceneObject* tick = a.find("Tick")) tick->set_active(true);
}

void ChapterCursusManager::Skull(engine::SceneObject& a, std::uint8_t opacity) {
    tint_child(a, 1, {1, 1, 1, opacity / 255.0f});
}

void ChapterCursusManager::ShowWon(int chapter, int won) {
    chapter_ = chapter;
    // Clamped so that level - 1 stays a valid index below: 12 wins on 10 markers count as 10.
    won_ = std::clamp(won, 0, static_cast<int>(Elements.size()));
    const engine::Preferences* prefs = scene().service<engine::Preferences>();
    for (int level = 1; level <= won_; ++level) {
        engine::SceneObject* marker = Elements[static_cast<std::size_t>(level - 1)].get();
        // The current marker can lie among the won ones: replaying level 4 of a finished chapter
        // gives 10 wins, and marker 4 stays blue.
        if (!marker || level == marked_) continue;
        Green(*marker);
        engine::SceneObject* stars = marker->find("Stars");
        if (!stars) continue;
        stars->set_active(true);
        // Without preferences no star counts as earned, so all three are drawn as missing.
        const int earned = prefs ? core::best_stars(*prefs, chapter, level) : 0;
        for (int s = 1; s <= 3; ++s)
            if (engine::SceneObject* star = stars->find("Star_" + std::to_string(s)))
                if (auto* image = star->get_component<engine::UiImage>())
                    // Earned stars are gold and whole; the others a faint outline's worth.
                    image->color = s <= earned ? kEarnedStar : kMissingStar;
    }
}

void ChapterCursusManager::Replay(int level) {
    // Until ShowWon has run, won_ is 0 and every tap is refused.
    if (level < 1 || level > won_ || level == marked_) return;
    auto* flow = get_component<MainManager>();
    // Only from the menu: once the trace has started the level, the track is out of play.
    if (!flow || flow->play_started() || MainManager::gameover) return;
    flow->Play_Level(chapter_, level);
}
