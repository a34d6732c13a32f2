/*
 * Collects events as they arrive and turns them into the state the game reads during one frame.
 * push only queues; begin_frame clears the one-frame flags, ages the touches and then applies the
 * queue in order. Pointer events update unblocked_ before the block check, so that copy keeps
 * following the pointer while the game's own state stands still. Blocking takes effect at once,
 * between frames too, and its cancel is carried into the next frame.
 */
#include "engine/input.hpp"

#include <algorithm>

namespace engine {

Input::Input() {
    queue_.reserve(32);
    applying_.reserve(32);
    touches_.reserve(10);
}

static bool has(const std::vector<std::string>& v, std::string_view name) {
    return std::find(v.begin(), v.end(), name) != v.end();
}

bool Input::key_down(std::string_view name) const {
    return has(keys_down_, name);
}
bool Input::key_held(std::string_view name) const {
    return has(keys_held_, name);
}
bool Input::key_up(std::string_view name) const {
    return has(keys_up_, name);
}

void Input::push(InputEvent event) {
    queue_.push_back(std::move(event));
}

// Finished touches stay listed until the next begin_frame, so they are skipped here; otherwise a
// finger that lifts and lands again within one frame would match its old entry.
Touch* Input::find_touch(int finger) {
    for (Touch& t : touches_)
        if (t.finger_id == finger && t.phase != TouchPhase::Ended &&
            t.phase != TouchPhase::Cancelled)
            return &t;
    return nullptr;
}

void Input::begin_frame() {
    pointer_down_ = pointer_up_ = false;
    unblocked_.down = unblocked_.up = false;
    // A cancel made between frames (pausing happens there) is seen by the whole next frame.
    pointer_cancelled_ = cancel_pending_;
    cancel_pending_ = false;
    keys_down_.clear();
    keys_up_.clear();
    // Touches that ended last frame are gone; the others are stationary until they move.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended ||
                                             t.phase == TouchPhase::Cancelled;
                                  }),
                   touches_.end());
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.delta_position = {};
    }
    // Swapped rather than copied: events pushed from now on wait for the next frame, and both
    // buffers keep their capacity.
    applying_.swap(queue_);
    queue_.clear();
    for (const InputEvent& e : applying_)
        apply(e);
    applying_.clear();
}

void Input::apply(const InputEvent& e) {
    using K = InputEvent::Kind;
    // Handled ahead of the block check, so a quit gets through during a pause.
    if (e.kind == K::Quit) {
        quit_ = true;
        return;
    }
    switch (e.kind) {
        case K::PointerDown:
            unblocked_.down = unblocked_.held = true;
            unblocked_.position = unblocked_.press_position = e.position;
            break;
        case K::PointerMove:
            unblocked_.position = e.position;
            break;
        case K::PointerUp:
            // A release counts only after a press. When both arrive in one frame, down and up are
            // both true and held is false.
            unblocked_.up = unblocked_.held;
            unblocked_.held = false;
            unblocked_.position = e.position;
            break;
        default:
            break;
    }
    // Everything below is the game's view, which must not change while blocked.
    if (blocked_) return;
    auto touch_begin = [&](int finger, Vec2 p) {
        if (Touch* t = find_touch(finger)) {
            t->phase = TouchPhase::Ended;  // a lost release: end the old touch first
        }
        touches_.push_back({finger, p, {}, TouchPhase::Began, p});
    };
    auto touch_move = [&](int finger, Vec2 p) {
        if (Touch* t = find_touch(finger)) {
            // Moves within a frame add up: x going from 10 to 14 and then to 20 gives a delta of
            // 10, since begin_frame set it to zero.
            t->delta_position = t->delta_position + (p - t->position);
            t->position = p;
            // A touch that began in this frame keeps Began, or a quick move would hide the press
            // from the game.
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        }
    };
    auto touch_end = [&](int finger, Vec2 p, TouchPhase phase) {
        if (Touch* t = find_touch(finger)) {
            t->delta_position = t->delta_position + (p - t->position);
            t->position = p;
            t->phase = phase;
        }
    };
    switch (e.kind) {
        case K::PointerDown:
            pointer_position_ = pointer_press_position_ = e.position;
            pointer_down_ = pointer_held_ = true;
            // The primary pointer is mirrored as finger 0, so code that reads touches sees the
            // mouse as well.
            touch_begin(0, e.position);
            break;
        case K::PointerMove:
            pointer_position_ = e.position;
            // Without a hold the pointer is only hovering, which is no touch.
            if (pointer_held_) touch_move(0, e.position);
            break;
        case K::PointerUp:
            pointer_position_ = e.position;
            // If a pause took the hold away, the late release still moves the pointer but does not
            // set pointer_up_.
            if (pointer_held_) pointer_up_ = true;
            pointer_held_ = false;
            touch_end(0, e.position, TouchPhase::Ended);
            break;
        case K::TouchDown:
            touch_begin(e.finger, e.position);
            break;
        case K::TouchMove:
            touch_move(e.finger, e.position);
            break;
        case K::TouchUp:
            touch_end(e.finger, e.position, TouchPhase::Ended);
            break;
        case K::TouchCancel:
            touch_end(e.finger, e.position, TouchPhase::Cancelled);
            break;
        case K::KeyDown:
            // A repeated KeyDown for a key already held is ignored, so key_down is true only in
            // the frame of the first press.
            if (!has(keys_held_, e.key)) {
                keys_held_.push_back(e.key);
                keys_down_.push_back(e.key);
            }
            break;
        case K::KeyUp:
            if (has(keys_held_, e.key)) {
                keys_held_.erase(std::find(keys_held_.begin(), keys_held_.end(), e.key));
                keys_up_.push_back(e.key);
            }
            break;
        case K::Quit:
            break;
    }
}

void Input::set_blocked(bool blocked) {
    if (blocked == blocked_) return;
    blocked_ = blocked;
    if (blocked) {
        // Nothing stays held behind the pause overlay. The finger did not lift: the hold is
        // cancelled, so a stroke in progress is dropped rather than judged as finished.
        if (pointer_held_) cancel_pending_ = pointer_cancelled_ = true;
        pointer_held_ = pointer_down_ = pointer_up_ = false;
        for (Touch& t : touches_)
            t.phase = TouchPhase::Cancelled;
        // The keys do not enter keys_up_, so no release is reported for them; a KeyUp that comes
        // after the pause finds nothing held and is ignored.
        keys_held_.clear();
    } else {
        // The pointer went on moving behind the pause; it is where it is now, not held.
        pointer_position_ = unblocked_.position;
    }
}

// Drops queued events and current activity without reporting a release or a cancel. The blocked
// state, a quit request, the pointer positions and the screen settings are kept, so clearing
// during a pause does not end it.
void Input::clear() {
    queue_.clear();
    touches_.clear();
    keys_held_.clear();
    keys_down_.clear();
    keys_up_.clear();
    pointer_down_ = pointer_held_ = pointer_up_ = false;
    pointer_cancelled_ = cancel_pending_ = false;
    unblocked_.down = unblocked_.held = unblocked_.up = false;
}

}  // namespace engine
