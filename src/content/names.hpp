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
// The chapter track on the menu, its markers named by level (1 to 10); the encounter track in
// play with its boss marker and the enemy slots' backdrop.
inline constexpr const char* kChapterTrack = "ChapterTrack";
inline constexpr const char* kLevelTrack = "LevelTrack";
inline constexpr const char* kBossMarker = "Boss";
inline constexpr const char* kSlots = "Slots";
inline constexpr const char* kSlotBackdrop = "SlotBg";
inline std::string chapter_marker(int level) {
    return "Level_" + std::to_string(level);
}
inline constexpr const char* kAudioManager = "AudioManager";

// The scene path of an interface object, given its path below the canvas.
inline std::string canvas_path(std::string_view below) {
    return std::string(kMainCamera) + "/" + kCanvas + "/" + std::string(below);
}
// The chapter track's marker of a level, below the canvas.
inline std::string chapter_marker_path(int level) {
    return std::string(kMainMenu) + "/" + kChapterTrack + "/" + chapter_marker(level);
}
}  // namespace names

}  // namespace content
