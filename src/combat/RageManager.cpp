/*
 * Counts rage points, shows them on the bars and the progress fill, and starts rage once the last
 * bar is reached. number_of_rages is the index of the last filled bar, so -1 means empty and 4
 * means full. AddOne and AddTwo queue ActivateRage, which calls Rage after its wait; Chill, called
 * from PlayerHealthBar::StopRage, brings the meter back to empty.
 */
#include "combat/RageManager.hpp"

#include <algorithm>

#include "combat/PlayerHealthBar.hpp"
#include "engine/animation.hpp"
#include "engine/ui.hpp"

namespace {
constexpr engine::Color kFilled{1, 0, 0, 1};
constexpr engine::Color kEmpty{0, 0, 0, 143.0f / 255.0f};
}  // namespace

void RageManager::fill_bar(int n) {
    // An index outside the five bars, or a bar that was not set, is skipped.
    if (n < 0 || n > 4 || !rages_bars[static_cast<std::size_t>(n)]) return;
    engine::SceneObject& bar = *rages_bars[static_cast<std::size_t>(n)];
    if (auto* anim = bar.get_component<engine::AnimationController>()) anim->set_trigger("go");
    if (auto* img = bar.get_component<engine::UiImage>()) img->color = kFilled;
}

void RageManager::show_fill(float share) {
    if (ProgressBar)
        if (auto* img = ProgressBar->get_component<engine::UiImage>()) img->fill_amount = share;
}

void RageManager::show_plus(const char* text) {
    if (!PlusAmount) return;
    if (auto* label = PlusAmount->get_component_in_children<engine::UiText>(true))
        label->text = text;
    if (auto* anim = PlusAmount->get_component<engine::AnimationController>())
        anim->set_trigger("go");
}

void RageManager::AddOne() {
    if (isRaging) return;
    const int n = ++number_of_rages;
    // The call that reached 4 or 5 has already queued the rage, so further single points only
    // raise the count.
    if (n > 4) return;
    fill_bar(n);
    // The index is one less than the number of bars filled: n = 2 means three bars and a share of
    // 0.6.
    show_fill(static_cast<float>(n + 1) / 5.0f);
    show_plus("+1");
    if (n == 4) start_sequence(ActivateRage());
}

void RageManager::AddTwo() {
    if (isRaging) return;
    const int n = number_of_rages += 2;
    if (n > 5) {
        start_sequence(ActivateRage());
        return;
    }
    if (n != 5) fill_bar(n);  // there is no bar 5: at 5 only bar 4 fills
    fill_bar(n - 1);
    // From 3 the count becomes 5 and the share would be 1.2, so it is held at 1.
    show_fill(std::min(static_cast<float>(n + 1) / 5.0f, 1.0f));
    show_plus("+2");
    if (n >= 4) start_sequence(ActivateRage());
}

engine::Sequence RageManager::ActivateRage() {
    co_await engine::wait(0.1f);
    Rage();
}

void RageManager::Rage() {
    isRaging = true;
    if (FireRage) FireRage->set_active(true);
    if (playerHealthBar) playerHealthBar->Rage();
}

void RageManager::Chill() {
    isRaging = false;
    if (FireRage) FireRage->set_active(false);
    // Back to -1, not 0, so that the next AddOne fills bar 0.
    number_of_rages = -1;
    show_fill(0);
    for (auto& bar : rages_bars)
        if (bar)
            if (auto* img = bar->get_component<engine::UiImage>()) img->color = kEmpty;
}
