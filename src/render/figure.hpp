#pragma once
// Fighters drawn as posed silhouettes. A pose is read from the animation state's name and time;
// the skeleton is solved in figure units (feet at the origin, y up, +x the way it faces, height
// 1) and then drawn scaled onto the screen.

#include <string_view>

#include "render/draw_list.hpp"

namespace render {

enum class PoseKind { Idle, Run, Attack, Hurt, Fall, Kick };

struct Pose {
    PoseKind kind = PoseKind::Idle;
    float t = 0;        // 0..1 through the clip (wraps for loops)
    float seconds = 0;  // time in the state, for the idle breathing
    int variant = 0;    // which of the attack swings
    bool armed = true;  // false: bare fists, the weapon put away
};

// The pose a state's look names ("idle", "run", "slash", "rising_slash", "thrust", "hurt",
// "fall", "kick"; unarmed: "guard", "fighter_run", "hook", "uppercut", "jab", "fighter_hurt",
// "fighter_fall"), at a normalized time of its clip. Nothing is guessed from a state's name: a
// state whose look names no pose, or a pose unknown here, stands idle.
Pose pose_named(std::string_view pose, float pose_time, float state_time);
// Whether `pose` is one the figures draw; any other name stands idle.
bool pose_known(std::string_view pose);

struct Skeleton {
    Vec2 hip, neck, head;
    Vec2 knee[2], foot[2];  // [0] the far leg, [1] the near one
    Vec2 elbow[2], hand[2];
    Vec2 blade_tip;  // the weapon held in the near hand
    bool armed = true;
    float head_radius = 0.09f;
    float swing = 0;                     // 0..1: how strongly a slash trail shows
    float swing_from = 0, swing_to = 0;  // limb angles the slash arc sweeps between
    bool thrust = false;                 // a straight stab: a streak instead of an arc
    float flash = 0;                     // 0..1: hit flash
};

Skeleton solve_pose(const Pose& pose, std::string_view style);

// The hero's blade, bright steel whatever the light.
inline constexpr Color kHeroSteel{0.86f, 0.92f, 1.0f, 1};

// A rim around the whole silhouette, `width` pixels outward, drawn under the figure.
struct FigureRim {
    float width = 0;
    Color color;
};

struct FigureLook {
    Color body{0.2f, 0.2f, 0.25f, 1};
    Color trim{0.9f, 0.9f, 0.9f, 1};
    std::string_view style;
    int facing = 1;
    FigureRim rims[2];  // widest first
    int rim_count = 0;
};

// Draws the figure standing with its feet at `feet` (target pixels), `height_px` tall.
void draw_figure(DrawList& out, Vec2 feet, float height_px, const FigureLook& look,
                 const Pose& pose);

}  // namespace render
