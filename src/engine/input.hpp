#pragma once
// Pointer, touch and key input as the game reads it during a frame.
// The front end, an input script, a test or the bot feed events; begin_frame applies them.

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.hpp"
#include "engine/screen_fit.hpp"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int finger_id = 0;  // 0 is the primary pointer (the mouse acts as the first finger)
    Vec2 position;      // screen pixels, origin top-left, y down
    Vec2 delta_position;
    TouchPhase phase = TouchPhase::Began;
    // Where the finger went down: in the frame it began it may have moved on already, and the
    // press belongs where it was made.
    Vec2 start_position;
};

struct InputEvent {
    enum class Kind {
        PointerDown,
        PointerMove,
        PointerUp,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        KeyDown,
        KeyUp,
        Quit
    };
    Kind kind = Kind::PointerMove;
    int finger = 0;  // touches other than the primary pointer
    Vec2 position;
    std::string key;  // SDL key name for key events
};

class Input {
public:
    Input();

    // --- reading (game code)
    bool pointer_down() const { return pointer_down_; }  // went down in this frame
    bool pointer_held() const { return pointer_held_; }
    bool pointer_up() const { return pointer_up_; }  // released in this frame
    // The primary pointer's hold was taken away without a release in this frame (the game was
    // paused under the finger): a stroke in progress must be dropped, not judged.
    bool pointer_cancelled() const { return pointer_cancelled_; }
    Vec2 pointer_position() const { return pointer_position_; }
    // Where the primary pointer went down, the last time it did: in the frame of the press the
    // pointer may already have moved on, and the press belongs where it was made.
    Vec2 pointer_press_position() const { return pointer_press_position_; }
    int touch_count() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int i) const { return touches_[static_cast<std::size_t>(i)]; }
    const std::vector<Touch>& touches() const { return touches_; }
    bool key_down(std::string_view name) const;
    // Whether any key went down in this frame: readers of a few keys skip asking for each.
    bool any_key_down() const { return !keys_down_.empty(); }
    bool key_held(std::string_view name) const;
    bool key_up(std::string_view name) const;
    bool quit_requested() const { return quit_; }

    // The primary pointer as it really is, blocked or not. Only what must stay usable while
    // the game's input is blocked reads it: the pause panel's controls.
    struct Pointer {
        bool down = false;  // went down in this frame
        bool held = false;
        bool up = false;  // released in this frame
        Vec2 position;
        Vec2 press_position;  // where it went down (a press and a move may share a frame)
    };
    const Pointer& unblocked_pointer() const { return unblocked_; }

    // Screen size in pixels; pointer positions are in this space.
    Vec2 screen_size() const { return screen_size_; }
    void set_screen_size(Vec2 size) { screen_size_ = size; }
    // How far in from the screen's edges notches and rounded corners leave it clear, pixels.
    SafeInsets safe_insets() const { return safe_insets_; }
    void set_safe_insets(SafeInsets insets) { safe_insets_ = insets; }

    // --- feeding
    void push(InputEvent event);
    void pointer_down_at(Vec2 p) { push({InputEvent::Kind::PointerDown, 0, p, {}}); }
    void pointer_move_to(Vec2 p) { push({InputEvent::Kind::PointerMove, 0, p, {}}); }
    void pointer_up_at(Vec2 p) { push({InputEvent::Kind::PointerUp, 0, p, {}}); }
    // Applies the queued events; called by the scene at the start of each frame.
    void begin_frame();
    // While blocked (the game's pause), the game sees no pointer, touch or key activity; queued
    // events are dropped for it, though the primary pointer still moves unblocked_pointer().
    void set_blocked(bool blocked);
    bool blocked() const { return blocked_; }
    void clear();

private:
    void apply(const InputEvent& e);
    Touch* find_touch(int finger);
    std::vector<InputEvent> queue_, applying_;
    std::vector<Touch> touches_;
    std::vector<std::string> keys_held_, keys_down_, keys_up_;
    Vec2 pointer_position_;
    Vec2 pointer_press_position_;
    Pointer unblocked_;
    Vec2 screen_size_{1080, 1920};
    SafeInsets safe_insets_{};
    bool pointer_down_ = false, pointer_held_ = false, pointer_up_ = false;
    bool pointer_cancelled_ = false, cancel_pending_ = false;
    bool quit_ = false;
    bool blocked_ = false;
};

}  // namespace engine
