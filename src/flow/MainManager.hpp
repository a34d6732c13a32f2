#pragma once
// The game-flow manager on the hub: the stored progress, the loaded level, start of play,
// boss fight, win, game over and retry, and the two process-wide flags the fight consults.

#include <optional>
#include <string>
#include <vector>

#include "core/analytics.hpp"
#include "engine/scene.hpp"
#include "engine/sequence.hpp"
#include "engine/ui.hpp"

class PlayerHealthBar;
class WinStars;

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
    // The notice's way on: a button that plays the nearest level that loads (its child text
    // "Label" names it). Shown only when there is one.
    engine::Ref<engine::SceneObject> LevelError_Play;
    // What only an open menu shows (the start hint, the unlock pattern): hidden with the notice.
    std::vector<engine::Ref<engine::SceneObject>> MainMenu_OpenOnly;
    // The win screen's stars; optional.
    engine::Ref<WinStars> Win_Stars;
    // This try's turns that went wrong, for the stars of a win: counted where the fight judges
    // a trace wrong and where its countdown runs out.
    int wrong_traces = 0;
    int time_outs = 0;

    struct LevelId {
        int chapter = 1;
        int level = 1;
        bool operator==(const LevelId&) const = default;
    };
    // A level played again without moving the stored progress, held across scene loads (a
    // retry replays it again) until it is won or another level is asked for. Not stored: a
    // restart of the game goes back to the progress.
    static inline std::optional<LevelId> replay;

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

    // Plays chapter:level from its menu: the stored progress itself, or a replay of another
    // level (the stored progress stays). Reloads the scene.
    void Play_Level(int chapter, int level);
    // The notice's button: the nearest level that loads, when the stored one does not.
    void Play_Fallback();
    // A turn of this try went wrong: a wrong trace, or a countdown that ran out.
    void count_miss(bool time_out);

    // The level this scene plays: the held replay, else the stored progress.
    static LevelId played(const engine::Scene& scene);
    bool replaying() const { return replaying_; }
    // The menu's trace has started the level (the menu is on its way out).
    bool play_started() const { return play_started_; }
    // The level the notice's button offers; none when the loaded level is fine or none loads.
    std::optional<LevelId> fallback() const { return fallback_; }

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

    void show_level_error();
    LevelId reported_level() const;
    void store_stars();

    int chapter = 1;
    int level = 1;
    engine::Ref<engine::SceneObject> level_root_;
    bool replaying_ = false;
    bool play_started_ = false;
    std::optional<LevelId> fallback_;
};
