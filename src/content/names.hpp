#pragma once
// The names of the scene's objects that code outside the panel building looks up: the tools,
// the tests and the game's own look-ups by path. One list, so a rename is one edit.

#include <string>
#include <string_view>

namespace content {

namespace names {
inline constexpr const char* kMainCamera = "Main Camera";
inline constexpr const char* kCanvas = "Canvas";
inline constexpr const char* kMainMenu = "MainMenu";
inline constexpr const char* kMenuDrawArea = "MenuDrawArea";
inline constexpr const char* kUnlockCard = "UnlockCard";
inline constexpr const char* kLevelError = "LevelError";
inline constexpr const char* kLevelErrorPlay = "LevelErrorPlay";
inline constexpr const char* kInGame = "InGame";
inline constexpr const char* kDrawArea = "DrawArea";
inline constexpr const char* kDrawAreaBg = "DrawArea_bg";
inline constexpr const char* kDrawAreaDummy = "DrawAreaDisabled_Dummy";
inline constexpr const char* kPatternPanel = "PatternPanel";
inline constexpr const char* kTimer = "Timer";
inline constexpr const char* kTimesUp = "TimesUp";
inline constexpr const char* kBossFight = "BossFight";
inline constexpr const char* kSwipeArea = "SwipeArea";
inline constexpr const char* kSwipeBar = "SwipeBar";
inline constexpr const char* kSwipeFill = "SwipeBar/Back/Fill";  // below the boss panel
inline constexpr const char* kWin = "Win";
inline constexpr const char* kNextButton = "NextButton";
inline constexpr const char* kWinStars = "Stars";
inline constexpr const char* kConfetti = "Confetti";
inline constexpr const char* kGameOver = "GameOver";
inline constexpr const char* kRetry = "Retry";
inline constexpr const char* kLostDuelReason = "Reason";
inline constexpr const char* kPause = "Pause";
inline constexpr const char* kSoundSwitch = "SoundSwitch";
inline constexpr const char* kVibrationSwitch = "VibrationSwitch";
inline constexpr const char* kPauseButton = "PauseButton";
inline constexpr const char* kResume = "Resume";
inline constexpr const char* kRestart = "Restart";
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kAudioManager = "AudioManager";

// The scene path of an interface object, given its path below the canvas.
inline std::string canvas_path(std::string_view below) {
    return std::string(kMainCamera) + "/" + kCanvas + "/" + std::string(below);
}
}  // namespace names

}  // namespace content
