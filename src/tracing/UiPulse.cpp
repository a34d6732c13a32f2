/*
 * Turns animation states and time into scale, alpha, colour and position, without changing the
 * states themselves. Apart from TimedNotice, which counts its own time down, the components look
 * at their source afresh in each late_update. They write values computed from a fixed base, not
 * added to the last frame's, so nothing drifts.
 */
#include "tracing/UiPulse.hpp"

#include <algorithm>
#include <cmath>

#include "engine/animation.hpp"
#include "engine/ui.hpp"

namespace {
constexpr float kPi = 3.14159265f;
}

// The first entry that matches the state wins. moved_ and fading_ record what was touched, so that
// it is put back once on leaving and then left to others.
void UiPulse::late_update() {
    auto* anim = get_component<engine::AnimationController>();
    if (!anim) return;
    const std::string& state = anim->current_state();
    for (const Entry& e : entries) {
        if (e.state != state) continue;
        const float t = std::clamp(anim->pose_time(), 0.0f, 1.0f);
        if (e.curve == Curve::FadeIn) {
            if (fade) fade->alpha = t;
            fading_ = true;
            return;
        }
        float k = 1;
        // Amount 0.2 at t = 0.5 gives 1.2.
        if (e.curve == Curve::Bump) k = 1 + e.amount * std::sin(t * kPi);
        // Starts fast and settles: amount 0.2 gives 0.8 at t = 0, 0.95 at 0.5 and 1 at the end.
        if (e.curve == Curve::GrowIn) k = 1 - e.amount * (1 - t) * (1 - t);
        if (e.curve == Curve::FoldX)
            transform().set_local_scale({1 - t, 1, 1});
        else
            transform().set_local_scale({k, k, 1});
        moved_ = true;
        return;
    }
    if (fading_ && fade) fade->alpha = 1;
    fading_ = false;
    if (moved_) transform().set_local_scale({1, 1, 1});
    moved_ = false;
}

void UiStateFlash::start() {
    rest_ = transform().local_position();
    rest_known_ = true;
}

void UiStateFlash::late_update() {
    auto* group = get_component<engine::UiGroup>();
    auto* image = get_component<engine::UiImage>();
    // The rest position must be known before the first move, or a jolted position could be taken
    // for it.
    if (!rest_known_) start();
    const Entry* on = nullptr;
    float t = 0;
    if (source) {
        const std::string& state = source->current_state();
        // No early exit here: if a state is listed twice, the last entry counts.
        for (const Entry& e : entries)
            if (e.state == state) on = &e;
        t = std::clamp(source->pose_time(), 0.0f, 1.0f);
    }
    if (!on) {
        if (group) group->alpha = 0;
        transform().set_local_scale({1, 1, 1});
        transform().set_local_position(rest_);
        return;
    }
    if (image) image->color = on->color;
    // Full at once, then fading: the verdict lands in the frame it is given.
    if (group) group->alpha = 1 - t * t;
    // The pop fills the first half of the clip: it peaks at t = 0.25 and is back to 1 at 0.5.
    const float k = 1 + on->pop * std::sin(std::min(t * 2, 1.0f) * kPi);
    transform().set_local_scale({k, k, 1});
    // Three jolts that die away.
    const float dx = on->shake * std::sin(t * 6 * kPi) * (1 - t);
    transform().set_local_position({rest_.x + dx, rest_.y, rest_.z});
}

void PanelFade::late_update() {
    auto* anim = get_component<engine::AnimationController>();
    auto* group = get_component<engine::UiGroup>();
    if (!anim || !group) return;
    const float t = std::clamp(anim->pose_time(), 0.0f, 1.0f);
    if (anim->is_in_state("hide"))
        group->alpha = 1 - t;
    else if (anim->is_in_state("show"))
        group->alpha = t;
    else
        group->alpha = 1;
    // A hidden panel lets the pointer through.
    group->blocks_raycasts = group->alpha > 0.01f;
}

// Calling it again while the notice is up restarts both the time and the pop.
void TimedNotice::Show() {
    object().set_active(true);
    left_ = seconds;
    transform().set_local_scale({1.3f, 1.3f, 1});
}

void TimedNotice::update() {
    left_ -= scene().time.delta_time;
    // Pops from 1.3 down to 1 over its first fifth.
    const float shown = std::clamp((seconds - left_) / (seconds * 0.2f), 0.0f, 1.0f);
    // With seconds at 0.9 the pop takes 0.18; halfway through it, k is 1.15.
    const float k = 1.3f - 0.3f * shown;
    transform().set_local_scale({k, k, 1});
    if (left_ <= 0) object().set_active(false);
}

void CountdownWarning::late_update() {
    auto* image = get_component<engine::UiImage>();
    if (!image) return;
    const float left = transform().local_scale().x;
    if (left >= 1.0f / 3.0f) {
        image->color = ample;
        return;
    }
    // Pulses faster as the end comes.
    const float t = static_cast<float>(scene().time.time);
    // beat stays within 0 to 1. The factor on t rises from 10 at a third left to about 16.7 at
    // nothing left.
    const float beat = 0.5f + 0.5f * std::sin(t * (10 + 20 * (1.0f / 3.0f - left)));
    image->color = engine::Color{late.r, late.g + 0.25f * beat, late.b + 0.1f * beat, late.a};
}
