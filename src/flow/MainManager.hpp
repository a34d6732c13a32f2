#pragma once
// The game-flow manager on the hub: the stored progress, the loaded level, start of play,
// boss fight, win, game over and retry, and the two process-wide flags the fight consults.

#include <string>

#include "core/analytics.hpp"
#include "engine/scene.hpp"
#include "engine/sequence.hpp"
#include "engine/ui.hpp"

class PlayerHealthBar;

class MainManager : public engine::Component {
public:
    engine::Ref<engine::SceneObject> MainMenu_Panel;
    engine::Ref<engine::SceneObject> InGame_Panel;
    engine::Ref<engine::SceneObject> Win_Panel;
    engine::Ref<engine::SceneObject> Confetti;
    engine::Ref<engine::SceneObject> Win_next;
    engine::Ref<engine::SceneObject> DrawArea_Panel;
    engine::Ref<engine::SceneObject> DrawArea_PanelDummy;
    engine::Ref<engine::SceneObject> BossFight_Panel;
    engine::Ref<engine::SceneObject> Boss_DrawArea_Panel;
    engine::Ref<engine::SceneObject> GettingBigger_Bar;
    engine::Ref<engine::SceneObject> SwipeManager;
    engine::Ref<engine::SceneObject> GameoverPanel;
    engine::Ref<engine::SceneObject> GO_retry;
    engine::Ref<engine::UiText> CurrentEnemyName;
    engine::Ref<PlayerHealthBar> playerHealthBar;
    static inline bool bossfight = false;
    static inline bool gameover = false;
    engine::Ref<engine::SceneObject> Player;
    engine::Ref<engine::UiText> MainMenu_level;
    engine::Ref<engine::UiText> InGame_level;
    engine::Ref<engine::SceneObject> Tutopanel_Parent;
    int max_enemies = 0;
    int current_killed_enemy = 0;
    // Shown over the menu when the level file could not be loaded; optional.
    engine::Ref<engine::SceneObject> LevelError_Notice;

    MainManager();

    void on_create() override;
    void start() override;
    void update() override;

    void TaptoPlay();
    void Boss_Fight();
    void Win();
    void _GameOver();
    void Retry();
    void Initialisation();

    // The level template path and the shown number of a stored chapter and level.
    static std::string level_path(int chapter, int level);
    static int shown_level(int chapter, int level);
    // The copy of the level template; empty when it could not be loaded.
    engine::SceneObject* loaded_level() const { return level_root_.get(); }

private:
    engine::Sequence go();
    engine::Sequence disableMenu();
    engine::Sequence _win();
    engine::Sequence ShowRetry();

    void report(core::ProgressionStatus status);
    std::string level_string() const;

    int chapter = 1;
    int level = 1;
    engine::Ref<engine::SceneObject> level_root_;
};
