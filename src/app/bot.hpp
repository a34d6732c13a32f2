#pragma once
// A bot that plays like a person: it looks at the screen (the menu's unlock grid, the prompt's
// codes and which grid is live, the countdown, the duel's pad, the result screens) and acts
// only through pointer events at what it sees, with a person's reaction time, tracing speed
// and mistakes. It never calls the game and never reads what the draw area expects.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/handle.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/random.hpp"

class DrawPattern;

namespace engine {
class SceneObject;
class UiRect;
}  // namespace engine

namespace app {

class Session;

struct Skill {
    float reaction = 0.5f;   // seconds from seeing something to acting on it
    float speed = 4.0f;      // dots per second while tracing
    float wrong = 0.05f;     // chance of a wrong dot in a code
    float hesitate = 0.03f;  // chance of waiting past the countdown on a timed code
    float rub = 6.0f;        // changes of direction per second in the duel
};

// "expert", "average" or "poor", optionally followed by ":field=value,..." to change fields
// (reaction, speed, wrong, hesitate, rub); or only "field=value,..." over average. On a bad
// name or value: nullopt and one line listing the presets and the fields.
std::optional<Skill> parse_skill(const std::string& text, std::string& error);
std::string describe(const Skill& skill);

class Bot {
public:
    Bot(Session& session, Skill skill, std::uint64_t seed);

    // Looks at the screen and pushes this frame's input; call before each step.
    void act();

    // What the bot went through, as it saw it.
    struct Seen {
        int timeouts = 0;
        float duel_low = 2;  // the lowest the growth bar fell once the duel ran (2: no duel)
        bool duel_seen = false;
    };
    const Seen& seen() const { return seen_; }
    // A new try: the duel's record starts over (the counts keep running).
    void forget_duel() {
        seen_.duel_low = 2;
        seen_.duel_seen = false;
    }

private:
    struct Planned {
        std::uint64_t frame;
        engine::InputEvent event;
    };
    enum class Screen { Other, Menu, Fight, Duel, Won, Lost };

    // Where on the screen it looks; found again when the scene is built anew.
    struct Eyes {
        engine::Ref<engine::SceneObject> next, retry, duel_pad, bar_fill, menu_area, menu_grid,
            fight_area, timer, times_up;
        engine::Ref<engine::SceneObject> grids[3];
        engine::Ref<engine::SceneObject> menu_dots[9], fight_dots[9];
        // What it looks at every frame, found with the objects: whether a screen shows asks
        // for the object's rect, and a grid's code for its pattern.
        engine::Ref<engine::UiRect> next_rect, retry_rect, duel_pad_rect, menu_area_rect,
            fight_area_rect;
        engine::Ref<DrawPattern> menu_pattern;
        engine::Ref<DrawPattern> patterns[3];
    };
    void open_eyes();

    Screen look(std::string& code) const;
    bool duel_shown() const;  // look() == Screen::Duel, without reading the rest
    void plan_trace(const std::string& code, bool wrong);
    void plan_press(engine::Vec2 at);
    void rub();
    void push(std::uint64_t frame, engine::InputEvent::Kind kind, engine::Vec2 at);
    // Pushes what is planned for frames up to `now`, in the order it was planned.
    void send_due(std::uint64_t now);
    engine::Vec2 dot_centre(bool menu, int dot) const;
    float jitter(float amount);
    bool chance(float p);
    std::uint64_t frames_of(float seconds) const;

    Session& session_;
    Eyes eyes_;
    Skill skill_;
    // The engine's own generator: the same seed plays the same game with every standard
    // library (native and in the browser).
    engine::Random rng_;
    // What is still to go out: plan_ from plan_head_ on; whether it was planned in frame
    // order, and its earliest frame.
    std::vector<Planned> plan_;
    std::size_t plan_head_ = 0;
    bool plan_in_order_ = true;
    std::uint64_t next_due_ = 0;
    bool planned() const { return plan_head_ < plan_.size(); }
    std::uint64_t earliest_planned() const;
    Seen seen_;
    // What it is reacting to, and from when.
    std::string noticed_;
    Screen noticed_screen_ = Screen::Other;
    std::uint64_t noticed_at_ = 0;
    std::uint64_t busy_until_ = 0;
    bool hesitating_ = false;
    bool times_up_shown_ = false;
    // The duel: the finger is down and rubbing.
    bool rubbing_ = false;
    int rub_side_ = 1;
    std::uint64_t next_rub_ = 0;
    bool menu_ = false;
};

}  // namespace app
