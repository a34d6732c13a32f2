#pragma once
// The names of the scene's objects that code outside the panel building looks up: the tools,
// the tests and the game's own look-ups by path. One list, so a rename is one edit.

namespace content {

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

}  // namespace content
