#pragma once
// The game-flow manager on the hub: the stored progress, the loaded level, start of play,
// boss fight, win, game over and retry, and the two process-wide flags the fight consults.

#include "engine/scene.hpp"
#include "engine/sequence.hpp"
#include "engine/ui.hpp"

class PlayerHealthBar;

class MainManager : public engine::Component {
public:
    engine::Ref<engine::SceneObject> MainMenu_Panel;
    engine::Ref<engine::SceneObject> InGame_Panel;
    engine::Ref<engine::SceneObject> Win_Panel;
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

    void TaptoPlay();
    void Boss_Fight();
    void Win();
    void _GameOver();
    void Retry();
};
