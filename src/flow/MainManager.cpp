#include "flow/MainManager.hpp"

#include "combat/PlayerController.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "combat/PlayerMovementNew.hpp"
#include "core/stars.hpp"
#include "engine/animation.hpp"
#include "engine/data.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "engine/templates.hpp"
#include "flow/ChapterCursusManager.hpp"
#include "flow/ThemeManager.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/PauseMenu.hpp"
#include "presentation/WinStars.hpp"

namespace {

constexpr float kMenuHideDelay = 0.3f;
constexpr float kMenuGoneDelay = 0.8f;
constexpr float kWinPanelDelay = 0.1f;
constexpr float kLeadOnDelay = 1.8f;

void set_active(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (o) o->set_active(active);
}

void play(AudioManager::Source AudioManager::*source) {
    if (!AudioManager::Instance) return;
    if (const auto& s = AudioManager::Instance.get()->*source) s->play();
}

constexpr int kChapters = 3;
constexpr int kLevelsPerChapter = 10;

bool valid_level(int chapter, int level) {
    return chapter >= 1 && chapter <= kChapters && level >= 1 && level <= kLevelsPerChapter;
}

}  // namespace

MainManager::MainManager() {
    register_operation("TaptoPlay", [this] { TaptoPlay(); });
    register_operation("Boss_Fight", [this] { Boss_Fight(); });
    register_operation("Win", [this] { Win(); });
    register_operation("_GameOver", [this] { _GameOver(); });
    register_operation("Retry", [this] { Retry(); });
}

std::string MainManager::level_path(int chapter, int level) {
    return "Chapters/Chapter " + std::to_string(chapter) + "/Level_" + std::to_string(level);
}

int MainManager::shown_level(int chapter, int level) {
    return level + 10 * chapter - 10;
}

void MainManager::on_create() {
    if (auto* analytics = scene().service<core::Analytics>()) analytics->initialize();
    if (auto* prefs = scene().service<engine::Preferences>()) {
        if (!prefs->has_key("Level")) {
            prefs->set_int("Level", 1);
            prefs->save();
        }
        if (!prefs->has_key("Chapter")) {
            prefs->set_int("Chapter", 1);
            prefs->save();
        }
        level = prefs->get_int("Level", 1);
        chapter = prefs->get_int("Chapter", 1);
    }
    if (replay) {
        chapter = replay->chapter;
        level = replay->level;
        replaying_ = true;
    }
    // Templates are cached by the library and released with it; nothing to let go here.
    Initialisation();
    if (auto* theme = object().get_component<ThemeManager>()) theme->Theme(chapter);
    // The chapter track shows the progress; a replay within its chapter leaves it there.
    int track_level = level;
    if (replaying_)
        if (auto* prefs = scene().service<engine::Preferences>())
            if (prefs->get_int("Chapter", 1) == chapter) track_level = prefs->get_int("Level", 1);
    if (auto* cursus = object().get_component<ChapterCursusManager>()) {
        cursus->SetCursus(track_level);
        // What the player has won of the shown chapter: all of an earlier chapter, the levels
        // before the progress in its own.
        int won = 0;
        if (auto* prefs = scene().service<engine::Preferences>()) {
            const int stored_chapter = prefs->get_int("Chapter", 1);
            won = chapter < stored_chapter    ? 10
                  : chapter == stored_chapter ? prefs->get_int("Level", 1) - 1
                                              : 0;
        }
        cursus->ShowWon(chapter, won);
    }
    // The tutorial teaches the start trace, which a level that did not load does not take.
    if (level == 1 && chapter == 1 && level_root_) set_active(Tutopanel_Parent, true);
}

void MainManager::Initialisation() {
    const std::string path = level_path(chapter, level);
    std::string error;
    engine::Template t;
    if (auto* library = scene().service<engine::TemplateLibrary>())
        t = library->load(path, error);
    else
        error = path + ": no level library in this scene";
    if (engine::SceneObject* copy = t ? engine::instantiate(scene(), t, nullptr, true) : nullptr) {
        level_root_ = copy;
    } else {
        // The menu stays usable; the player is told instead of being sent into an empty level.
        engine::log_error("level " + std::to_string(chapter) + ":" + std::to_string(level) +
                          " could not be loaded: " + (error.empty() ? path : error));
        show_level_error();
    }
    const std::string label = "LEVEL " + std::to_string(shown_level(chapter, level));
    if (MainMenu_level) MainMenu_level->text = label;
    if (InGame_level) InGame_level->text = label;
}

// The menu says so, closes (its draw area does when it starts) and offers the nearest level
// that loads, earlier ones first: the player is never left on a level with nothing to fight.
void MainManager::show_level_error() {
    set_active(LevelError_Notice, true);
    for (const auto& o : MainMenu_OpenOnly)
        set_active(o, false);
    fallback_.reset();
    if (auto* library = scene().service<engine::TemplateLibrary>()) {
        const int here = (chapter - 1) * kLevelsPerChapter + level;  // 1 to 30
        const int last = kChapters * kLevelsPerChapter;
        auto loads = [&](int n) {
            std::string ignored;
            const LevelId id{(n - 1) / kLevelsPerChapter + 1, (n - 1) % kLevelsPerChapter + 1};
            if (library->load(level_path(id.chapter, id.level), ignored)) fallback_ = id;
            return fallback_.has_value();
        };
        for (int n = here - 1; n >= 1 && !fallback_; --n)
            loads(n);
        for (int n = here + 1; n <= last && !fallback_; ++n)
            loads(n);
    }
    if (!fallback_) return;
    set_active(LevelError_Play, true);
    if (LevelError_Play)
        if (engine::SceneObject* label = LevelError_Play->find("Label"))
            if (auto* text = label->get_component<engine::UiText>())
                text->text = "Play level " +
                             std::to_string(shown_level(fallback_->chapter, fallback_->level));
}

void MainManager::start() {
    Player = scene().find_with_tag("Player");
    bossfight = false;
    gameover = false;
}

void MainManager::update() {
    // A development aid: P pauses through the game's own pause. A paused game reads no keys,
    // so it is left by the pause panel or Esc.
    if (scene().input.key_down("P"))
        if (auto* pause = scene().find_component<PauseMenu>()) pause->pause();
}

MainManager::LevelId MainManager::played(const engine::Scene& scene) {
    if (replay) return *replay;
    auto* prefs = scene.service<engine::Preferences>();
    if (!prefs) return {};
    return {prefs->get_int("Chapter", 1), prefs->get_int("Level", 1)};
}

// A replay reports and scores the level replayed, even once its hold is let go at the win.
MainManager::LevelId MainManager::reported_level() const {
    return replaying_ ? LevelId{chapter, level} : played(scene());
}

std::string MainManager::level_string() const {
    const LevelId at = reported_level();
    return "Chapter: " + std::to_string(at.chapter) + " Level: " + std::to_string(at.level);
}

// The strings are read from the store at each report: a win reports before it advances. A
// replay reports the level replayed.
void MainManager::report(core::ProgressionStatus status) {
    auto* analytics = scene().service<core::Analytics>();
    if (!analytics) return;
    const LevelId at = reported_level();
    analytics->progression(status, "Chapter: " + std::to_string(at.chapter),
                           " Level: " + std::to_string(at.level), "Level_Progress");
    if (status == core::ProgressionStatus::Start)
        analytics->game_started(level_string());
    else
        analytics->game_finished(status == core::ProgressionStatus::Complete, 0, level_string());
}

void MainManager::TaptoPlay() {
    if (!level_root_) {
        // No enemy would ever come: the run would never end.
        engine::log_error("no level loaded: play does not start");
        return;
    }
    play_started_ = true;
    report(core::ProgressionStatus::Start);
    play(&AudioManager::StartSFX);
    start_sequence(go());
}

engine::Sequence MainManager::go() {
    co_await engine::wait(kMenuHideDelay);
    if (MainMenu_Panel)
        if (auto* anim = MainMenu_Panel->get_component<engine::AnimationController>())
            anim->set_trigger("hide");
    set_active(InGame_Panel, true);
    if (Player)
        if (auto* movement = Player->get_component<PlayerMovementNew>()) movement->run = true;
    start_sequence(disableMenu());
}

engine::Sequence MainManager::disableMenu() {
    co_await engine::wait(kMenuGoneDelay);
    set_active(MainMenu_Panel, false);
}

void MainManager::Boss_Fight() {
    set_active(DrawArea_PanelDummy, false);
    set_active(BossFight_Panel, true);
    bossfight = true;
    if (Player)
        if (auto* anim = Player->get_component<engine::AnimationController>())
            anim->set_bool("Rage", true);
    if (playerHealthBar) playerHealthBar->BossFight();
}

void MainManager::Win() {
    report(core::ProgressionStatus::Complete);
    play(&AudioManager::WinSFX);
    play(&AudioManager::WinMusic);
    set_active(Confetti, true);
    start_sequence(_win());
    store_stars();
    auto* prefs = scene().service<engine::Preferences>();
    if (!prefs) return;
    if (replaying_) {
        // A replay keeps the progress where it was, a second win included; the next scene
        // goes back to it.
        replay.reset();
        prefs->save();
        return;
    }
    const int l = prefs->get_int("Level", 1);
    const int c = prefs->get_int("Chapter", 1);
    if (l <= 9) {
        prefs->set_int("Level", l + 1);
    } else {
        prefs->set_int("Level", 1);
        prefs->set_int("Chapter", c <= 2 ? c + 1 : 1);
    }
    prefs->save();
}

void MainManager::store_stars() {
    core::TryRecord record{wrong_traces, time_outs, PlayerController::kFullHealth};
    if (Player)
        if (auto* hero = Player->get_component<PlayerController>()) record.health = hero->hp;
    const int stars = core::stars_for(record);
    const LevelId won = reported_level();
    engine::log("Stars " + std::to_string(stars) + " (wrong traces " +
                std::to_string(wrong_traces) + ", time-outs " + std::to_string(time_outs) +
                ", health " + std::to_string(record.health) + ")");
    if (auto* prefs = scene().service<engine::Preferences>())
        core::keep_best_stars(*prefs, won.chapter, won.level, stars);
    if (Win_Stars) Win_Stars->Show(stars);
}

void MainManager::count_miss(bool time_out) {
    ++(time_out ? time_outs : wrong_traces);
}

void MainManager::Play_Level(int chapter_to_play, int level_to_play) {
    if (!valid_level(chapter_to_play, level_to_play)) {
        engine::log_error("no level " + std::to_string(chapter_to_play) + ":" +
                          std::to_string(level_to_play) + " to play");
        return;
    }
    replay.reset();
    const LevelId wanted{chapter_to_play, level_to_play};
    if (!(played(scene()) == wanted)) replay = wanted;
    Retry();
}

void MainManager::Play_Fallback() {
    if (fallback_) Play_Level(fallback_->chapter, fallback_->level);
}

engine::Sequence MainManager::_win() {
    co_await engine::wait(kWinPanelDelay);
    // The boss fight's interface lies beside the fight's, not in it: it goes too.
    set_active(InGame_Panel, false);
    set_active(BossFight_Panel, false);
    set_active(Win_Panel, true);
    co_await engine::wait(kLeadOnDelay);
    set_active(Win_next, true);
}

void MainManager::_GameOver() {
    report(core::ProgressionStatus::Fail);
    set_active(GameoverPanel, true);
    set_active(DrawArea_PanelDummy, false);
    start_sequence(ShowRetry());
}

engine::Sequence MainManager::ShowRetry() {
    co_await engine::wait(kLeadOnDelay);
    set_active(GO_retry, true);
}

void MainManager::Retry() {
    scene().load_scene(0);
}
