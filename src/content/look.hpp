#pragma once
// The game's palette and layout constants, in one place.

#include "engine/math.hpp"
#include "tracing/dot_colors.hpp"

namespace content::look {

using engine::Color;

// Dots of the draw area and the prompt grids.
inline constexpr Color kDotIdle = tracing::colors::kIdle;
inline constexpr Color kDotFirst = tracing::colors::kFirst;
inline constexpr Color kDotLater = tracing::colors::kLater;
inline constexpr Color kHint = tracing::colors::kHint;

// Interface.
inline constexpr Color kSky{0.55f, 0.78f, 0.95f, 1};
inline constexpr Color kPanel{1, 1, 1, 0.92f};
inline constexpr Color kPanelShadow{0, 0, 0, 0.18f};
// Dark, so the light edges and cores of the dots, the red trace and the white judged trace
// all stand off it.
inline constexpr Color kDrawAreaBg{0.07f, 0.08f, 0.12f, 0.88f};
inline constexpr Color kPlaceholder{0.2f, 0.2f, 0.25f, 0.35f};
inline constexpr Color kTitle{1, 1, 1, 1};
inline constexpr Color kInk{0.1f, 0.1f, 0.14f, 1};
// The rim of smaller text on bright backdrops (the sky, the health bars' fills), canvas pixels:
// the default rim of such sizes is too thin to stand them off on a phone.
inline constexpr float kSmallTextRim = 5;
inline constexpr Color kHealthPlayer{0.25f, 0.85f, 0.35f, 1};
inline constexpr Color kHealthEnemy{0.95f, 0.25f, 0.2f, 1};
inline constexpr Color kBarBack{0, 0, 0, 0.45f};
inline constexpr Color kTimer{1.0f, 0.75f, 0.1f, 1};
inline constexpr Color kWin{1.0f, 0.8f, 0.2f, 1};
inline constexpr Color kGameOver{0.12f, 0.02f, 0.04f, 0.82f};
inline constexpr Color kButton{1.0f, 0.45f, 0.15f, 1};
inline constexpr Color kPauseDim{0, 0, 0, 0.6f};
inline constexpr Color kBoss{0.45f, 0.1f, 0.55f, 1};
// Verdicts: right and wrong never look alike.
inline constexpr Color kRight{0.2f, 0.85f, 0.35f, 0.6f};
inline constexpr Color kWrong{0.95f, 0.15f, 0.15f, 0.6f};
inline constexpr Color kMiss{1.0f, 0.3f, 0.25f, 1};

// Progress tracks. The cards under them are light (the chapter tints them), so the marks on them
// are dark or outlined.
inline constexpr Color kTrackCard{0.9f, 0.9f, 0.9f, 0.94f};
inline constexpr Color kTrackRoad{0.1f, 0.1f, 0.14f, 0.35f};
inline constexpr Color kMarkerAhead{0.42f, 0.45f, 0.5f, 1};
inline constexpr Color kMarkerAheadDot{0.72f, 0.74f, 0.78f, 1};
inline constexpr float kSkullAhead = 0.55f;  // a boss level's skull before it is reached
inline constexpr Color kMarkerMet{1.0f, 0.55f, 0.12f, 1};
inline constexpr Color kBossMet{0.85f, 0.15f, 0.15f, 1};
inline constexpr Color kSlotBackdrop{0.95f, 0.95f, 0.95f, 0.9f};
inline constexpr Color kSlotEnemy{0.62f, 0.1f, 0.12f, 1};
// The interface backdrops before a chapter colours them.
inline constexpr Color kBackdropTop{0.1f, 0.25f, 0.55f, 0.5f};
// Fog over the far world; its colour is the chapter's.
inline constexpr float kFogStart = 40;
inline constexpr float kFogEnd = 150;

// World.
inline constexpr Color kGround{0.32f, 0.26f, 0.22f, 1};
inline constexpr Color kGroundTop{0.45f, 0.7f, 0.3f, 1};
inline constexpr Color kHero{0.12f, 0.14f, 0.2f, 1};
inline constexpr Color kHeroBlade{0.9f, 0.95f, 1.0f, 1};
// The hero's body, from its feet at the origin where it starts: the encounter triggers of a
// level must lie across the path it sweeps running along +x.
inline constexpr engine::Vec3 kHeroBody{0.8f, 1.8f, 0.8f};
inline constexpr engine::Vec3 kHeroBodyCenter{0, 0.9f, 0};

// Camera: the fighters are seen from the side; the interface canvas lies in the plane
// kCanvasDistance in front of the camera so world trails line up with the dots.
// Low and nearly level: the fighters stand on a thin strip of grass in the middle of the
// screen, between the countdown bar and the dot panel, which lies on the ground's face.
inline constexpr engine::Vec3 kCameraStart{0, 0.6f, -12.5f};
inline constexpr float kCameraFov = 40;
inline constexpr float kCameraPitch = 4;
inline constexpr float kCanvasDistance = 1;

// Draw area: three rows of three dots in the lower part of the screen (canvas pixels).
inline constexpr float kDrawAreaCenterY = 1480;
// The panel behind the dots: room for the enlarged hint ring, clear of the grass above.
inline constexpr engine::Vec2 kDrawAreaPanel{960, 830};
inline constexpr float kDotSpacing = 290;
inline constexpr float kDotSize = 170;   // the touch area and the visible dot
inline constexpr float kDotChild = 100;  // the hint ring at rest (enlarged to 230)

}  // namespace content::look
