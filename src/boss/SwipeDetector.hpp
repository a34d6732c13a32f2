#pragma once
// The swipe duel that opens a boss fight: the player rubs left and right, every change of
// direction long enough lengthens the growth bar and swells the hero, and the bar drains once
// the first swipe has counted. A full bar transforms the hero and opens the pattern fight; an
// empty one lets the boss kick the hero down.

#include "engine/animation.hpp"
#include "engine/effects.hpp"
#include "engine/scene.hpp"
#include "engine/sequence.hpp"
#include "engine/templates.hpp"

class PatterDrawerNew;
class MainManager;
class PlayerHealthBar;

class SwipeDetector : public engine::Component {
public:
    // How long a rewarded swipe's feedback lasts without another.
    static constexpr float kResetDelay = 0.45f;
    static constexpr float kGain = 0.035f;
    static constexpr float kPitchStep = 0.1f;

    bool detectSwipeOnlyAfterRelease = false;
    // Horizontal distance a movement must exceed to count, in canvas pixels (the 1080 x 1920
    // reference), so a swipe means the same in any window.
    float SWIPE_THRESHOLD = 20;
    engine::Ref<engine::SceneObject> Panel;
    engine::Template PlusOnePrefab;
    // The growth bar: the horizontal component of its local scale is the duel's progress.
    engine::Ref<engine::SceneObject> GettingBigger_Progressbar;
    engine::Ref<engine::AnimationController> Player;
    engine::Ref<PatterDrawerNew> patterDrawer;
    engine::Ref<MainManager> mainManager;
    engine::Ref<engine::ParticleEffect> VFX;
    engine::Ref<engine::ParticleEffect> VFX_completed;
    engine::Ref<engine::SceneObject> SwipeTuto;
    engine::Ref<engine::SceneObject> BossDrawArea;
    engine::Ref<PlayerHealthBar> playerHealthBar;
    // Shown on the game-over screen when the duel is lost: what would have won it.
    engine::Ref<engine::SceneObject> LostReason;
    // Taken off the bar for every 1/60 s of game time once the duel has started.
    float speed = 0;
    // Added to the bar by every rewarded swipe; each boss may set its own (EnemyRange).
    float reward = kGain;

    void update() override;
    void late_update() override;

    // p: a point on the interface, in world space, where the reward figure appears.
    void RewardSwipe(engine::Vec3 p);
    void Win();
    void Gameover();

    // For the interface and the tests: the duel's progress and state.
    float progress() const;
    bool started() const { return start; }
    bool over() const { return stop; }

private:
    void checkSwipe();
    float horizontalValMove() const;
    void OnSwipeRight(engine::Vec3 p);
    void OnSwipeLeft(engine::Vec3 p);
    engine::Sequence Reset();
    // The finger's canvas point as a world point on the interface, where figures land.
    engine::Vec3 panel_point(engine::Vec2 canvas_point) const;
    void set_progress(float x);
    void set_hero_scale(float s);

    engine::Vec2 fingerDown;
    engine::Vec2 fingerUp;
    bool left = false;
    bool right = false;
    bool stop = false;
    bool start = false;
};
