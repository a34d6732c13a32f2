#include "engine/ui_look.hpp"

#include <algorithm>
#include <cstring>

namespace engine {

void UiLook::start() {
    remember_rest();
}

void UiLook::remember_rest() {
    // Switched to another leader mid-pose, it keeps the place it rests at, not where the pose
    // has it now.
    if (!moved_) rest_position_ = transform().local_position();
    controller_ = source.value() ? source.value()
                                 : Ref<AnimationController>(get_component<AnimationController>());
    if (!group.value()) group = get_component<UiGroup>();
    graphic_ = get_component<UiGraphic>();
    rest_known_ = true;
}

void UiLook::find_part(const AnimationController& anim, AnimationController::LookKey key) {
    seen_controller_ = &anim;
    seen_key_ = key;
    seen_part_ = part.value();
    seen_look_ = anim.current_look().part(part.value());
    if (seen_look_ && seen_look_->empty()) seen_look_ = nullptr;
    // A curve of one key holds its value all through the clip.
    const PartLook* l = seen_look_;
    seen_constant_ = l && l->scale.keys.size() <= 1 && l->scale_x.keys.size() <= 1 &&
                     l->offset_x.keys.size() <= 1 && l->offset_y.keys.size() <= 1 &&
                     l->alpha.keys.size() <= 1 && l->color.keys.size() <= 1;
    curves_ = 0;
    if (l) {
        if (!l->scale.empty()) curves_ |= kScale;
        if (!l->scale_x.empty()) curves_ |= kScaleX;
        if (!l->offset_x.empty()) curves_ |= kOffsetX;
        if (!l->offset_y.empty()) curves_ |= kOffsetY;
        if (!l->alpha.empty()) curves_ |= kAlpha;
    }
    hint_scale_ = hint_scale_x_ = hint_offset_x_ = hint_offset_y_ = hint_alpha_ = 0;
}

template <class T>
static bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void UiLook::settle(AnimationController* anim, AnimationController* leader, const PartLook* look,
                    UiGroup* g) {
    // A leader switched off tells nothing when its object comes and goes.
    if (leader && !leader->enabled()) return;
    if (AnimationController* told = leader ? leader : anim; told && watched_ != told) {
        told->watch_look(*this, *this);
        watched_ = told;
    }
    wrote_ = 0;
    group_seen_ = g;
    if (g) {
        wrote_ |= fade_passes_pointer.value() ? kGroup | kBlocks : kGroup;
        alpha_ = g->alpha();
        blocks_ = g->blocks_raycasts();
        if (group_watched_.get() != g) {
            g->watch(*this, *this);
            group_watched_ = g;
        }
    }
    const UiGraphic* graphic = look && !look->color.empty() ? graphic_.get() : nullptr;
    graphic_seen_ = graphic;
    if (graphic) {
        wrote_ |= kColor;
        color_ = graphic->color;
    }
    if (moved_) wrote_ |= kPlace;
    place_stamp_ = transform().own_stamp();
    quiet_ = true;
    // The group tells of every write to it; colour and placement are checked each frame.
    if (!(wrote_ & (kColor | kPlace))) Component::sleep(hook::kLateUpdate);
}

void UiLook::late_update() {
    if (quiet_) {
        // Quiet: nothing to do while what it wrote still stands.
        bool shown = true;
        if (wrote_ & kGroup) {
            const UiGroup* g = group.value().get();
            shown = g == group_seen_ && same_bits(g->alpha(), alpha_) &&
                    (!(wrote_ & kBlocks) || g->blocks_raycasts() == blocks_);
        }
        if (shown && (wrote_ & kPlace)) shown = transform().own_stamp() == place_stamp_;
        if (shown && (wrote_ & kColor)) {
            const UiGraphic* graphic = graphic_.get();
            shown = graphic == graphic_seen_ && same_bits(graphic->color, color_);
        }
        if (shown) return;
        quiet_ = false;
    }
    refresh();
}

// Inline: only refresh() calls it, for every animating look every frame.
[[gnu::always_inline]] inline void UiLook::apply(const PartLook& look, float t, UiGroup* g) {
    const std::uint8_t curves = curves_;
    if (curves & kShapes) {
        const float k = curves & kScale ? look.scale.at(t, hint_scale_) : 1;
        const float kx = curves & kScaleX ? look.scale_x.at(t, hint_scale_x_) : 1;
        transform().set_local_scale({k * kx, k, 1});
        const float dx = curves & kOffsetX ? look.offset_x.at(t, hint_offset_x_) : 0;
        const float dy = curves & kOffsetY ? look.offset_y.at(t, hint_offset_y_) : 0;
        transform().set_local_position(
            {rest_position_.x + dx, rest_position_.y + dy, rest_position_.z});
        moved_ = true;
    } else if (moved_) {
        transform().set_local_scale({1, 1, 1});
        transform().set_local_position(rest_position_);
        moved_ = false;
    }
    if (g) {
        g->set_alpha(curves & kAlpha ? look.alpha.at(t, hint_alpha_) : rest_alpha.value());
        if (fade_passes_pointer.value()) g->set_blocks_raycasts(g->alpha() > 0.01f);
    }
    if (!look.color.empty())
        if (UiGraphic* graphic = graphic_.get()) graphic->color = look.color.at(t);
}

void UiLook::refresh() {
    // Each reference read once: this runs for every animating look every frame. A leader
    // followed already is the controller.
    AnimationController* anim = controller_.get();
    const Ref<AnimationController>& named = source.value();
    AnimationController* const leader = named.handle() == controller_.handle() ? anim : named.get();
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
        if (anim != seen_controller_ || !(key == seen_key_) ||
            (settings_changed_ && part.value() != seen_part_))
            find_part(*anim, key);
        settings_changed_ = false;
        look = seen_look_;
    }
    UiGroup* g = group.value().get();
    if (!look) {
        rest(g);
    } else {
        const float t = std::clamp(anim->pose_time(), 0.0f, 1.0f);
        apply(*look, t, g);
        // Still playing: worked out again next frame. A held clip holds at 1, so below 1 it
        // is not held.
        if (!seen_constant_ && (t < 1 || !anim->pose_held())) return;
    }
    settle(anim, leader, look, g);
}

void UiLook::rest(UiGroup* g) {
    // At rest: put back what a look moved, once.
    if (moved_) {
        transform().set_local_scale({1, 1, 1});
        transform().set_local_position(rest_position_);
        moved_ = false;
    }
    if (g) {
        g->set_alpha(rest_alpha.value());
        if (fade_passes_pointer.value()) g->set_blocks_raycasts(rest_alpha.value() > 0.01f);
    }
}

}  // namespace engine
