#include "tracing/UiPulse.hpp"

#include <algorithm>
#include <cmath>

#include "engine/animation.hpp"
#include "engine/ui.hpp"

void UiPulse::update() {
    auto* anim = get_component<engine::AnimationController>();
    if (!anim) return;
    const std::string& state = anim->current_state();
    for (const Entry& e : entries) {
        if (e.state != state) continue;
        const float t = std::clamp(anim->pose_time(), 0.0f, 1.0f);
        if (e.curve == Curve::FadeIn) {
            if (fade) fade->alpha = t;
            return;
        }
        float k = 1;
        if (e.curve == Curve::Bump) k = 1 + e.amount * std::sin(t * 3.14159265f);
        if (e.curve == Curve::GrowIn) k = 1 - e.amount * (1 - t) * (1 - t);
        if (e.curve == Curve::FoldX)
            transform().set_local_scale({1 - t, 1, 1});
        else
            transform().set_local_scale({k, k, 1});
        moved_ = true;
        return;
    }
    if (fade) fade->alpha = 1;
    if (moved_) transform().set_local_scale({1, 1, 1});
    moved_ = false;
}

void PanelFade::update() {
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
