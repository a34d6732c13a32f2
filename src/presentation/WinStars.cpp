/*
 * Splits the reveal in two: a sequence decides when each star lands, and update animates those
 * that have. pop_age_ joins the halves, with -1 for a star not yet landed and 0 handing it to
 * update. Show on an inactive object only leaves pending_ set, and on_enable picks it up.
 */
#include "presentation/WinStars.hpp"

#include <algorithm>
#include <cmath>

#include "presentation/AudioManager.hpp"

void WinStars::Show(int count) {
    count_ = std::clamp(count, 0, static_cast<int>(Stars.size()));
    pending_ = true;
    if (object().active_in_hierarchy()) begin();
}

void WinStars::on_enable() {
    if (pending_) begin();
}

void WinStars::begin() {
    pending_ = false;
    // Ends a reveal still under way, so two sequences never advance shown_ and pop_age_ together.
    stop_all_sequences();
    shown_ = 0;
    pop_age_.assign(Stars.size(), -1);
    for (auto& s : Stars)
        if (s) s->set_active(false);
    start_sequence(appear());
}

engine::Sequence WinStars::appear() {
    co_await engine::wait(first_delay);
    for (int i = 0; i < count_; ++i) {
        if (i > 0) co_await engine::wait(between);
        const auto& star = Stars[static_cast<std::size_t>(i)];
        if (star) {
            star->transform().set_local_scale({0, 0, 1});
            star->set_active(true);
        }
        pop_age_[static_cast<std::size_t>(i)] = 0;
        ++shown_;
        if (AudioManager::Instance && AudioManager::Instance->StarSFX) {
            AudioManager::Instance->StarSFX->set_pitch(1 + pitch_step * static_cast<float>(i));
            AudioManager::Instance->Play_Star_SFX();
        }
    }
}

void WinStars::update() {
    for (std::size_t i = 0; i < pop_age_.size() && i < Stars.size(); ++i) {
        float& age = pop_age_[i];
        if (age < 0 || age >= pop_seconds || !Stars[i]) continue;
        age = std::min(age + scene().time.delta_time, pop_seconds);
        // Grows past its size and settles back: it lands rather than fades in.
        const float t = pop_seconds > 0 ? age / pop_seconds : 1;
        // Halfway through, the scale is 0.5 + 0.35 = 0.85; it peaks near 1.01 at t 0.86 and ends
        // at 1, where the sine is zero.
        const float scale = t + 0.35f * std::sin(t * 3.14159265f);
        Stars[i]->transform().set_local_scale({scale, scale, 1});
    }
}
