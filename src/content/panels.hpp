#pragma once
// The panels of the game scene. Each is built in one place: its objects, their components and
// their wiring, returning the references other panels and the scene set-up need. Nothing finds
// a panel's objects again by name afterwards.

#include <string_view>
#include <vector>

#include "engine/camera.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

class PatterDrawerNew;
class PatternsSpawner;
class PatternDrawerMainMenu;
class AudioManager;
class PlayerHealthBar;
class MainManager;
class WinStars;

namespace content {

// The camera (the hub the game's managers sit on), the hero and the ground.
struct World {
    engine::SceneObject* hub = nullptr;
    engine::Camera* camera = nullptr;
    engine::SceneObject* hero = nullptr;
};
World build_world(engine::Scene& scene);

// The interface canvas in front of the camera.
engine::SceneObject& build_canvas(World& world);

struct MenuPanel {
    engine::SceneObject* root = nullptr;
    engine::UiText* level_label = nullptr;
    engine::SceneObject* draw_area = nullptr;  // the unlock pattern's dots
    PatternDrawerMainMenu* drawer = nullptr;
    engine::SceneObject* tutorial = nullptr;
    engine::SceneObject* level_error = nullptr;
    engine::SceneObject* level_error_play = nullptr;  // plays the nearest level that loads
    std::vector<engine::SceneObject*> open_only;      // hidden when the level cannot load
};
MenuPanel build_menu(engine::SceneObject& canvas, World& world);

// In play: the health bars, the pattern prompt with its grids and countdown, the comment, the
// fight draw area and its placeholder, the tutorial hints. The prompt lives on the hub.
struct FightPanel {
    engine::SceneObject* root = nullptr;
    PatterDrawerNew* drawer = nullptr;
    PatternsSpawner* prompt = nullptr;
    engine::SceneObject* placeholder = nullptr;
    PlayerHealthBar* player_bar = nullptr;
    engine::UiText* current_enemy_name = nullptr;
    engine::UiText* level_label = nullptr;
};
FightPanel build_fight(engine::SceneObject& canvas, World& world);

// The chapter track on the menu and the encounter track with the enemy slots in play, wired to
// the track managers they add to the hub and to the theme manager there.
void build_chapter_track(engine::SceneObject& menu, World& world);
void build_level_tracks(engine::SceneObject& in_game, World& world);

// The boss fight's interface: the duel's pad with its swipe hint and reward figures, and the
// growth bar.
struct BossPanel {
    engine::SceneObject* root = nullptr;
    engine::SceneObject* swipe_area = nullptr;  // the pad, hidden when the duel ends
    engine::SceneObject* hint = nullptr;
    engine::SceneObject* figures = nullptr;   // where the +1 figures land
    engine::SceneObject* bar = nullptr;       // the growth bar's group
    engine::SceneObject* bar_fill = nullptr;  // its horizontal scale is the duel's progress
};
BossPanel build_boss(engine::SceneObject& canvas);

// The duel itself on its own object under the hub, inactive until the boss's camera transition
// ends: the swipe detector and the trail behind the finger, wired to the panels.
engine::SceneObject& build_duel(World& world, const BossPanel& boss, const FightPanel& fight,
                                MainManager& flow);

// The win screen (with its confetti) and the game-over screen.
struct ResultPanels {
    engine::SceneObject* win = nullptr;
    engine::SceneObject* next = nullptr;
    engine::SceneObject* confetti = nullptr;
    engine::SceneObject* game_over = nullptr;
    engine::SceneObject* retry = nullptr;
    engine::SceneObject* lost_duel = nullptr;  // why a lost duel was lost, shown only then
    WinStars* stars = nullptr;                 // the win's stars, landing one by one
};
ResultPanels build_results(engine::SceneObject& canvas);

// The pause button in play and the pause panel over everything.
void build_pause_panel(engine::SceneObject& canvas, engine::SceneObject& in_game);

// The sound-cue manager's object: its audio sources and clip lists.
AudioManager& build_sound_cues(engine::Scene& scene);
// Makes every cue's sound now. Cues are otherwise made when first heard; a window with sound
// runs this on a thread of its own at start, so no first play stalls a frame. Safe alongside
// the game's own use of the clips.
void prepare_sound_cues();
// Makes one cue's sound not made yet, for a front end without threads that spreads the work
// over frames. Returns the cue's name; empty once every cue is made.
std::string_view prepare_next_sound_cue();
// Hands the named cue the samples made by another worker from the same recipe (the browser
// makes them off its main thread). False for an unknown name, a wrong length, or a cue that
// is made already.
bool provide_sound_cue(std::string_view name, std::vector<float> samples);

}  // namespace content
