#pragma once
// The game scene (scene number 0), built in code: the main camera as the hub with the interface
// canvas and its panels, the hero, the ground, and the sound-cue manager's object.

#include <string>
#include <vector>

#include "engine/scene.hpp"
#include "engine/ui.hpp"

namespace content {

// Names the game and the tools look objects up by.
namespace names {
inline constexpr const char* kMainCamera = "Main Camera";
inline constexpr const char* kCanvas = "Canvas";
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kInGame = "InGame";
inline constexpr const char* kDrawArea = "DrawArea";
inline constexpr const char* kDrawAreaBg = "DrawArea_bg";
inline constexpr const char* kDrawAreaDummy = "DrawAreaDisabled_Dummy";
inline constexpr const char* kPatternPanel = "PatternPanel";
inline constexpr const char* kTimer = "Timer";
inline constexpr const char* kBossFight = "BossFight";
inline constexpr const char* kSwipeArea = "SwipeArea";
inline constexpr const char* kSwipeBar = "SwipeBar";
inline constexpr const char* kWin = "Win";
inline constexpr const char* kConfetti = "Confetti";
inline constexpr const char* kGameOver = "GameOver";
inline constexpr const char* kRetry = "Retry";
inline constexpr const char* kPause = "Pause";
inline constexpr const char* kSoundSwitch = "SoundSwitch";
inline constexpr const char* kVibrationSwitch = "VibrationSwitch";
inline constexpr const char* kPauseButton = "PauseButton";
inline constexpr const char* kResume = "Resume";
inline constexpr const char* kRestart = "Restart";
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kAudioManager = "AudioManager";
}  // namespace names

struct SceneSettings {
    // Practice mode: the in-game panel opens on a turn of these codes.
    std::vector<std::string> practice_codes;
};

// Builds the scene frame into `scene` (call inside the scene builder of scene 0).
void build_game_scene(engine::Scene& scene, const SceneSettings& settings);

// Registers the builder as scene 0 and builds it.
void install_game_scene(engine::Scene& scene, SceneSettings settings);

// Small helpers to lay out the interface in canvas pixels (top-left origin, y down).
engine::SceneObject& ui_object(engine::SceneObject& parent, const std::string& name,
                               engine::Vec2 center, engine::Vec2 size);
engine::SceneObject& ui_stretched(engine::SceneObject& parent, const std::string& name);
engine::UiImage& ui_image(engine::SceneObject& parent, const std::string& name, engine::Vec2 center,
                          engine::Vec2 size, engine::Color color, const std::string& sprite = "",
                          bool raycast = false);
engine::UiText& ui_text(engine::SceneObject& parent, const std::string& name, engine::Vec2 center,
                        engine::Vec2 size, const std::string& text, float font_size,
                        engine::Color color, bool bold = false);

}  // namespace content
