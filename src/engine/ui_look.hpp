#pragma once
// Applies the look an animation state declares to an interface object: scale, offset, group
// alpha and graphic colour over the state's clip. The object may follow its own controller or
// another one (`source`) as one of that controller's named parts.

#include <string>

#include "engine/animation.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

namespace engine {

class UiLook;

// A setting of a look that wakes it when written (a quiet look reads it again then).
template <class T>
class LookSetting {
public:
    explicit LookSetting(UiLook& look, T value = {}) : look_(&look), value_(std::move(value)) {}
    LookSetting(const LookSetting&) = delete;
    LookSetting& operator=(T value);
    const T& value() const { return value_; }
    operator const T&() const { return value_; }

private:
    UiLook* look_;
    T value_{};
};

// A look whose output cannot change until its controller does (at rest, a look of constant
// curves, or a clip held at its end) goes quiet: its controller tells it when that may have
// changed, and so does its group when another writes the group's alpha or pointer blocking. A
// quiet look that writes no colour or placement others may write leaves the frame; one that does
// checks each frame that what it wrote is still there.
class UiLook : public Component, public LookWatcher, public GroupWatcher {
public:
    // Empty: the controller on this object.
    LookSetting<Ref<AnimationController>> source{*this};
    // Empty: the state's own look; else a named part.
    LookSetting<std::string> part{*this};
    // Faded by alpha curves; empty: the group on this object.
    LookSetting<Ref<UiGroup>> group{*this};
    // The alpha shown while the current state's look leaves alpha out (0: seen only when a
    // state shows it, as a flash is).
    LookSetting<float> rest_alpha{*this, 1};
    void set_rest_alpha(float alpha) { rest_alpha = alpha; }
    // A group faded out lets the pointer through.
    LookSetting<bool> fade_passes_pointer{*this, true};

    void start() override;
    // After the animation step, so a state entered in a frame shows in that frame.
    void late_update() override;
    void on_disable() override { quiet_ = false; }
    // Wakes a quiet look: it works out its look again in the next late update.
    void wake() {
        quiet_ = false;
        Component::wake(hook::kLateUpdate);
    }
    // A setting was written: it works its look out again, finding its part again if that
    // changed.
    void setting_changed() {
        settings_changed_ = true;
        wake();
    }
    void look_may_have_changed() override {
        watched_ = nullptr;
        wake();
    }
    void group_changed(const UiGroup& g) override {
        if (&g == group_watched_.get()) group_watched_ = {};
        wake();
    }

private:
    // The whole late update, out of line: the quiet check before it runs for most looks.
    [[gnu::noinline]] void refresh();
    // Shows the look at pose time t; rest() shows none.
    void apply(const PartLook& look, float t, UiGroup* g);
    void rest(UiGroup* g);
    // After a full late update of a look that holds still: goes quiet if nothing but its
    // controller can change the look.
    void settle(AnimationController* anim, AnimationController* leader, const PartLook* look,
                UiGroup* g);

    void remember_rest();
    // The part of the controller's look this object shows (null when it shows none, or only
    // empty curves), and what it was found from.
    void find_part(const AnimationController& anim, AnimationController::LookKey key);
    const AnimationController* seen_controller_ = nullptr;
    AnimationController::LookKey seen_key_;
    std::string seen_part_;
    bool settings_changed_ = false;  // since the part's name was last compared
    const PartLook* seen_look_ = nullptr;
    bool seen_constant_ = false;  // every curve of it holds one value
    // Which of its curves have keys, and where each curve was sampled last.
    static constexpr std::uint8_t kScale = 1, kScaleX = 2, kOffsetX = 4, kOffsetY = 8, kAlpha = 16,
                                  kShapes = kScale | kScaleX | kOffsetX | kOffsetY;
    std::uint8_t curves_ = 0;
    std::uint32_t hint_scale_ = 0, hint_scale_x_ = 0, hint_offset_x_ = 0, hint_offset_y_ = 0,
                  hint_alpha_ = 0;
    Ref<AnimationController> controller_;  // `source`, or the one on this object
    Ref<UiGraphic> graphic_;
    Vec3 rest_position_{};
    bool rest_known_ = false;
    bool moved_ = false;
    // Quiet: what it wrote last, as the next full update would write it again.
    bool quiet_ = false;
    static constexpr std::uint8_t kGroup = 1, kBlocks = 2, kColor = 4, kPlace = 8;
    std::uint8_t wrote_ = 0;
    bool blocks_ = false;
    float alpha_ = 0;
    Color color_{};
    std::uint64_t place_stamp_ = 0;
    const UiGroup* group_seen_ = nullptr;
    const UiGraphic* graphic_seen_ = nullptr;
    const AnimationController* watched_ = nullptr;  // the controller asked to tell it
    // The group asked to tell it; a handle, as another group may come where a destroyed one was.
    Ref<UiGroup> group_watched_;
};

template <class T>
LookSetting<T>& LookSetting<T>::operator=(T value) {
    value_ = std::move(value);
    look_->setting_changed();
    return *this;
}

}  // namespace engine
