#pragma once
// The game's pause, as a phone game has it: a pause button in play and a panel over everything
// with resume, restart and the sound and vibration switches. Pausing stops game time and blocks
// the game's input (a stroke under the finger is cancelled); the panel sits on a canvas that
// works while the input is blocked, so its controls still take taps. The front end pauses
// through here too (Esc, the window losing focus).

#include "engine/handle.hpp"
#include "engine/scene.hpp"

class PauseMenu : public engine::Component {
public:
    // Preference keys of the switches: 1 on, 0 off.
    static constexpr const char* kSoundKey = "sound";
    static constexpr const char* kVibrationKey = "vibration";
    // Its request to the scene's time-scale owner.
    static constexpr const char* kPauseRequest = "pause";

    // Controls are objects with a graphic that catches the pointer; a switch's text is its
    // child "Label".
    engine::Ref<engine::SceneObject> panel;  // shown while paused
    engine::Ref<engine::SceneObject> pause_button;
    engine::Ref<engine::SceneObject> resume_button;
    engine::Ref<engine::SceneObject> restart_button;
    engine::Ref<engine::SceneObject> sound_switch;
    engine::Ref<engine::SceneObject> vibration_switch;

    bool paused() const { return paused_; }
    void pause();
    void resume();
    void toggle() { paused_ ? resume() : pause(); }
    // A fresh game scene (scene 0), as a retry gives, running at normal speed.
    void restart();

    bool sound_on() const { return sound_; }
    bool vibration_on() const { return vibration_; }
    // Applies the switch and keeps it in the preferences at once.
    void set_sound(bool on);
    void set_vibration(bool on);

    // Binds the controls and applies the stored settings.
    void on_create() override;
    // The scene reloaded or went while paused: the game must not stay frozen.
    void on_destroy() override;

private:
    void bind(const engine::Ref<engine::SceneObject>& control, const char* what,
              void (PauseMenu::*action)());
    void flip_sound() { set_sound(!sound_); }
    void flip_vibration() { set_vibration(!vibration_); }
    void apply_settings();
    void store(const char* key, bool on);
    bool paused_ = false;
    bool sound_ = true;
    bool vibration_ = true;
};
