#pragma once
// Timed sequences: coroutines owned by a component, resumed by the scene after `update`.
//
//   engine::Sequence Reset() {
//       co_await engine::wait(0.38f);   // scaled game seconds
//       Resetlist();
//   }
//   ... start_sequence(Reset());
//
// This is the only place that includes the coroutine header.

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::co
#else
#include <experimental/coroutine>
namespace engine::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::co
#endif

#include <cstdint>
#include <exception>
#include <utility>

// clang 14's coverage instrumentation (the fuzz build) cannot assemble a coroutine that is not
// a member function ("cannot represent a difference across sections"); such a sequence is
// left out of the coverage.
#if defined(__clang__)
#define TB_FREE_SEQUENCE __attribute__((no_sanitize("coverage")))
#else
#define TB_FREE_SEQUENCE
#endif

namespace engine {

class Scene;

// What a suspended sequence waits for.
struct SequenceWait {
    enum class Kind : std::uint8_t { NextFrame, Scaled, Unscaled } kind = Kind::NextFrame;
    double until = 0;               // time (scaled or unscaled) at which it may go on
    std::uint64_t after_frame = 0;  // it never resumes in the frame in which it waited
};

class Sequence {
public:
    struct promise_type {
        SequenceWait wait;
        Scene* scene = nullptr;
        Sequence get_return_object() {
            return Sequence(co::coroutine_handle<promise_type>::from_promise(*this));
        }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() { std::terminate(); }
    };

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }
    // Hands the coroutine over to the scheduler.
    co::coroutine_handle<promise_type> release() { return std::exchange(h_, {}); }

private:
    explicit Sequence(co::coroutine_handle<promise_type> h) : h_(h) {}
    co::coroutine_handle<promise_type> h_;
};

// Awaitables. They read the clock of the scene that runs the sequence.
double sequence_clock(const Scene& scene, SequenceWait::Kind kind);
std::uint64_t sequence_frame(const Scene& scene);

struct WaitAwaiter {
    SequenceWait::Kind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(co::coroutine_handle<Sequence::promise_type> h) const noexcept {
        auto& p = h.promise();
        p.wait.kind = kind;
        p.wait.until = sequence_clock(*p.scene, kind) + seconds;
        p.wait.after_frame = sequence_frame(*p.scene);
    }
    void await_resume() const noexcept {}
};

// Waits `seconds` of scaled game time (at least until the next frame).
inline WaitAwaiter wait(float seconds) {
    return {SequenceWait::Kind::Scaled, seconds};
}
// Waits `seconds` of real time, unaffected by the time scale.
inline WaitAwaiter wait_unscaled(float seconds) {
    return {SequenceWait::Kind::Unscaled, seconds};
}
// Waits until the next frame.
inline WaitAwaiter next_frame() {
    return {SequenceWait::Kind::NextFrame, 0};
}

}  // namespace engine
