/*
 * Runs the pause panel with its sound and vibration switches. on_create reads the saved settings,
 * binds the controls to member functions and applies the settings. pause and resume are a matched
 * pair around the time hold and the input block, with paused_ recording whether they are in force.
 * A changed setting is stored first and then applied through the same apply_settings.
 */
#include "presentation/PauseMenu.hpp"

#include <string>

#include "core/haptics.hpp"
#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "engine/ui.hpp"

void PauseMenu::on_create() {
    // With nothing stored, both settings default to on; without a preferences service the members
    // keep their initial values.
    if (auto* prefs = scene().service<engine::Preferences>()) {
        sound_ = prefs->get_int(kSoundKey, 1) != 0;
        vibration_ = prefs->get_int(kVibrationKey, 1) != 0;
    }
    bind(pause_button, "pause button", &PauseMenu::pause);
    bind(resume_button, "resume button", &PauseMenu::resume);
    bind(restart_button, "restart button", &PauseMenu::restart);
    bind(sound_switch, "sound switch", &PauseMenu::flip_sound);
    bind(vibration_switch, "vibration switch", &PauseMenu::flip_vibration);
    if (!panel) engine::log_error("PauseMenu: no panel to show");
    if (panel) panel->set_active(paused_);
    apply_settings();
}

// A menu destroyed while paused has to give back the time hold and the input block itself, as no
// resume will follow.
void PauseMenu::on_destroy() {
    if (!paused_) return;
    paused_ = false;
    scene().time_owner.release(kPauseRequest);
    scene().input.set_blocked(false);
}

// A control that cannot be bound is logged and skipped, so the remaining ones still get their
// actions.
void PauseMenu::bind(const engine::Ref<engine::SceneObject>& control, const char* what,
                     void (PauseMenu::*action)()) {
    engine::SceneObject* o = control.get();
    engine::UiGraphic* g = o ? o->get_component<engine::UiGraphic>() : nullptr;
    if (!g || !g->raycast_target()) {
        engine::log_error(std::string("PauseMenu: the ") + what +
                          (o ? " has no graphic that catches the pointer" : " is missing"));
        return;
    }
    // The handler keeps a Ref and not a raw this: if the graphic outlives the menu, a click finds
    // the Ref empty and does nothing.
    engine::Ref<PauseMenu> self(this);
    g->on_pointer_click = [self, action](const engine::PointerEvent&) {
        if (PauseMenu* m = self.get()) (m->*action)();
    };
}

void PauseMenu::pause() {
    // Ignores a repeat, as when restart calls pause from a menu that is already open.
    if (paused_) return;
    paused_ = true;
    engine::Scene& s = scene();
    s.time_owner.hold(kPauseRequest, 0);  // wins over any slow motion until released
    s.input.set_blocked(true);
    if (panel) {
        panel->transform().set_as_last_sibling();  // drawn over anything added since
        panel->set_active(true);
    }
    if (pause_button) pause_button->set_active(false);
}

void PauseMenu::resume() {
    if (!paused_) return;
    paused_ = false;
    engine::Scene& s = scene();
    s.time_owner.release(kPauseRequest);  // a slow motion still held goes on
    s.input.set_blocked(false);
    if (panel) panel->set_active(false);
    if (pause_button) pause_button->set_active(true);
}

void PauseMenu::restart() {
    // Stays frozen until the reload at the end of the frame; the menu's destruction then
    // releases the pause and lets the fresh scene run.
    pause();
    scene().load_scene(0);
}

void PauseMenu::set_sound(bool on) {
    sound_ = on;
    store(kSoundKey, on);
    apply_settings();
}

void PauseMenu::set_vibration(bool on) {
    vibration_ = on;
    store(kVibrationKey, on);
    apply_settings();
}

void PauseMenu::store(const char* key, bool on) {
    auto* prefs = scene().service<engine::Preferences>();
    if (!prefs) return;
    prefs->set_int(key, on ? 1 : 0);
    prefs->save();  // a switch is kept even if the game is killed right after
}

// Pushes both settings out together, so either setter can call it. A control without a "Label"
// child or its text just keeps its old wording, while the setting itself still takes effect.
void PauseMenu::apply_settings() {
    if (auto* out = scene().service<engine::AudioOutput>()) out->set_muted(!sound_);
    core::haptics(scene()).set_enabled(vibration_);
    auto label = [](const engine::Ref<engine::SceneObject>& control, const std::string& text) {
        if (engine::SceneObject* o = control.get())
            if (engine::SceneObject* l = o->find("Label"))
                if (auto* t = l->get_component<engine::UiText>()) t->text = text;
    };
    label(sound_switch, sound_ ? "Sound: on" : "Sound: off");
    label(vibration_switch, vibration_ ? "Vibration: on" : "Vibration: off");
}
