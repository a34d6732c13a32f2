#include "engine/ui_look.hpp"

#include <algorithm>

namespace engine {

void UiLook::start() {
    remember_rest();
}

void UiLook::remember_rest() {
    rest_position_ = transform().local_position();
    controller_ = source ? source : Ref<AnimationController>(get_component<AnimationController>());
    if (!group) group = get_component<UiGroup>();
    graphic_ = get_component<UiGraphic>();
    rest_known_ = true;
}

void UiLook::find_part(const AnimationController& anim, AnimationController::LookKey key) {
    seen_controller_ = &anim;
    seen_key_ = key;
    seen_part_ = part;
    seen_look_ = anim.current_look().part(part);
    if (seen_look_ && seen_look_->empty()) seen_look_ = nullptr;
}

void UiLook::late_update() {
    // Each reference read once: this runs for every look every frame.
    AnimationController* const leader = source.get();
    AnimationController* anim = controller_.get();
    if (!rest_known_ || (leader && leader != anim)) {
        remember_rest();
        anim = controller_.get();
    }
    // A leader put away plays nothing, though its controller keeps the state it stopped in:
    // its followers go to rest rather than hold that state's look where the leader was.
    if (anim && leader && !anim->object().active_in_hierarchy()) anim = nullptr;
    // The state's look, and the part in it, are found again only when what they are chosen
    // from changes: the controller, its definition, state or parameters, or the part's name.
    const PartLook* look = nullptr;
    if (anim) {
        const AnimationController::LookKey key = anim->look_key();
        if (anim != seen_controller_ || !(key == seen_key_) || part != seen_part_)
            find_part(*anim, key);
        look = seen_look_;
    }
    UiGroup* g = group.get();
    if (!look) {
        // At rest: put back what a look moved, once.
        if (moved_) {
            transform().set_local_scale({1, 1, 1});
            transform().set_local_position(rest_position_);
            moved_ = false;
        }
        if (g) {
            g->alpha = rest_alpha;
            if (fade_passes_pointer) g->set_blocks_raycasts(rest_alpha > 0.01f);
        }
        return;
    }
    const float t = std::clamp(anim->pose_time(), 0.0f, 1.0f);
    const bool shapes = !look->scale.empty() || !look->scale_x.empty() || !look->offset_x.empty() ||
                        !look->offset_y.empty();
    if (shapes) {
        const float k = look->scale.empty() ? 1 : look->scale.at(t);
        const float kx = look->scale_x.empty() ? 1 : look->scale_x.at(t);
        transform().set_local_scale({k * kx, k, 1});
        const float dx = look->offset_x.empty() ? 0 : look->offset_x.at(t);
        const float dy = look->offset_y.empty() ? 0 : look->offset_y.at(t);
        transform().set_local_position(
            {rest_position_.x + dx, rest_position_.y + dy, rest_position_.z});
        moved_ = true;
    } else if (moved_) {
        transform().set_local_scale({1, 1, 1});
        transform().set_local_position(rest_position_);
        moved_ = false;
    }
    if (g) {
        g->alpha = look->alpha.empty() ? rest_alpha : look->alpha.at(t);
        if (fade_passes_pointer) g->set_blocks_raycasts(g->alpha > 0.01f);
    }
    if (!look->color.empty())
        if (UiGraphic* graphic = graphic_.get()) graphic->color = look->color.at(t);
}

}  // namespace engine
