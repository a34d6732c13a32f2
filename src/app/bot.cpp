/*
 * Turns what the screen shows into timed pointer events for the session. Once per frame act()
 * sends the events that are due, reads the screen through cached references, waits out the
 * reaction time and then plans a stroke, a press or a rub. Plans go through push() into one list,
 * which send_due() drains by frame number, so a stroke planned once plays out over many calls.
 * While events are planned or busy_until_ lies ahead, only the duel is acted on. Chance and jitter
 * draw from one seeded generator, so adding or reordering draws changes the game a seed plays.
 */
#include "app/bot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "app/session.hpp"
#include "content/names.hpp"
#include "engine/ui.hpp"
#include "tracing/DrawPattern.hpp"

namespace app {

namespace {

using Kind = engine::InputEvent::Kind;
namespace names = content::names;

struct Preset {
    const char* name;
    Skill skill;
};
// Values stand in the order of Skill's fields: reaction, speed, wrong, hesitate, rub.
// parse_skill() takes entry 1 as its default, so average must stay second.
constexpr Preset kPresets[] = {
    {"expert", {0.25f, 8.0f, 0.0f, 0.0f, 9.0f}},
    {"average", {0.5f, 4.0f, 0.05f, 0.03f, 6.0f}},
    {"poor", {0.9f, 2.5f, 0.3f, 0.2f, 3.0f}},
};

struct Field {
    const char* name;
    float Skill::*member;
    float low, high;
};
constexpr Field kFields[] = {
    {"reaction", &Skill::reaction, 0.0f, 10.0f}, {"speed", &Skill::speed, 0.2f, 60.0f},
    {"wrong", &Skill::wrong, 0.0f, 1.0f},        {"hesitate", &Skill::hesitate, 0.0f, 1.0f},
    {"rub", &Skill::rub, 0.2f, 30.0f},
};

std::string skill_help() {
    return "presets expert, average, poor; fields reaction (s, 0-10), speed (dots/s, 0.2-60), "
           "wrong (0-1), hesitate (0-1), rub (per s, 0.2-30); e.g. average:speed=5,wrong=0.1";
}

// Whether shown_at() has a place for it, without working the place out. `rect`: the object's
// rect as found before, which spares the search while it lives (it lives on that object).
bool shown(const engine::Ref<engine::SceneObject>& object,
           const engine::Ref<engine::UiRect>& rect) {
    // A live rect answers without a component search. Once it is gone, the object itself is asked,
    // and a missing object counts as not shown.
    if (const engine::UiRect* r = rect.get()) return r->object().active_in_hierarchy();
    const engine::SceneObject* o = object.get();
    return o && o->active_in_hierarchy() && o->get_component<engine::UiRect>();
}

// A screen element's centre in canvas pixels, or nullopt when it is not showing.

std::optional<engine::Vec2> shown_at(const engine::SceneObject* o) {
    if (!o || !o->active_in_hierarchy()) return std::nullopt;
    const auto* rect = o->get_component<engine::UiRect>();
    if (!rect) return std::nullopt;
    return rect->rect_in_canvas().center();
}

// The 3x3 neighbours of a dot.
std::vector<int> neighbours(int dot) {
    // Dots count from 0 along rows of three, and the grid does not wrap: dot 0 gives 1, 3 and 4,
    // while dot 4 gives the other eight.
    std::vector<int> out;
    for (int r = -1; r <= 1; ++r)
        for (int c = -1; c <= 1; ++c) {
            const int row = dot / 3 + r, col = dot % 3 + c;
            if ((r || c) && row >= 0 && row < 3 && col >= 0 && col < 3)
                out.push_back(row * 3 + col);
        }
    return out;
}

}  // namespace

// Starts from a preset and overwrites single fields, so a repeated field keeps its last value.
// Empty text is refused as an unknown name, while "average:" is accepted with nothing to change.
std::optional<Skill> parse_skill(const std::string& text, std::string& error) {
    Skill skill = kPresets[1].skill;
    std::string fields = text;
    const std::size_t colon = text.find(':');
    // "speed=5" has no colon but an equals sign, so it changes average. "expert" has neither and
    // is read as a name.
    const bool only_fields = colon == std::string::npos && text.find('=') != std::string::npos;
    if (!only_fields) {
        const std::string name = text.substr(0, colon);
        bool found = false;
        for (const Preset& p : kPresets)
            if (name == p.name) {
                skill = p.skill;
                found = true;
            }
        if (!found) {
            error = "unknown skill " + engine::quote_text(name) + ": " + skill_help();
            return std::nullopt;
        }
        fields = colon == std::string::npos ? "" : text.substr(colon + 1);
    }
    std::stringstream in(fields);
    std::string item;
    while (std::getline(in, item, ',')) {
        const std::size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const Field* field = nullptr;
        for (const Field& f : kFields)
            if (key == f.name) field = &f;
        // A bare "speed" does match a field name, so the missing equals sign needs its own test.
        // An empty item, as between two commas, matches no field.
        if (!field || eq == std::string::npos) {
            error = "bad skill field " + engine::quote_text(item) + ": " + skill_help();
            return std::nullopt;
        }
        const std::string v = item.substr(eq + 1);
        char* end = nullptr;
        const float value = std::strtof(v.c_str(), &end);
        // strtof stops at the first character it cannot use, so "5x" is caught by *end. NaN would
        // pass both range comparisons, hence isfinite.
        if (v.empty() || *end != '\0' || !std::isfinite(value) || value < field->low ||
            value > field->high) {
            error = "bad skill value " + engine::quote_text(item) + ": " + skill_help();
            return std::nullopt;
        }
        skill.*(field->member) = value;
    }
    return skill;
}

// Writes the fields-only form that parse_skill() reads, with the stream's default six significant
// digits.
std::string describe(const Skill& s) {
    std::ostringstream out;
    out << "reaction=" << s.reaction << ",speed=" << s.speed << ",wrong=" << s.wrong
        << ",hesitate=" << s.hesitate << ",rub=" << s.rub;
    return out.str();
}

Bot::Bot(Session& session, Skill skill, std::uint64_t seed)
    : session_(session), skill_(skill), rng_(seed) {}

float Bot::jitter(float amount) {
    return rng_.range(-amount, amount);
}

// With p at zero no number is drawn, so the generator's sequence does not move.
bool Bot::chance(float p) {
    return p > 0 && rng_.value() < p;
}

// Counts 60 frames to a second: 0.25 s is 15 frames. Negative times become 0 before the cast to
// unsigned.
std::uint64_t Bot::frames_of(float seconds) const {
    return static_cast<std::uint64_t>(std::max(0.0f, std::round(seconds * 60.0f)));
}

// Once the whole plan has gone out, the list restarts from empty, which keeps sent events from
// piling up. Otherwise the order flag and the earliest frame are kept up to date for send_due().
void Bot::push(std::uint64_t frame, Kind kind, engine::Vec2 at) {
    if (!planned()) {
        plan_.clear();
        plan_head_ = 0;
        plan_in_order_ = true;
        next_due_ = frame;
    } else {
        plan_in_order_ = plan_in_order_ && frame >= plan_.back().frame;
        next_due_ = std::min(next_due_, frame);
    }
    plan_.push_back({frame, {kind, 0, at, {}}});
}

void Bot::send_due(std::uint64_t now) {
    // Nothing is due before the earliest planned frame: most frames pass the plan by.
    if (!planned() || next_due_ > now) return;
    if (plan_in_order_) {
        // Planned in frame order (as a stroke is): what is due comes first.
        while (planned() && plan_[plan_head_].frame <= now)
            session_.push_input(plan_[plan_head_++].event);
        next_due_ = planned() ? plan_[plan_head_].frame : 0;
        return;
    }
    // The order breaks when the duel appears during a stroke: rub() plans for now behind later
    // frames. Due events go out in the order they were planned, and the rest are packed towards
    // the front. kept never passes i, so no unread entry is overwritten.
    std::size_t kept = plan_head_;
    for (std::size_t i = plan_head_; i < plan_.size(); ++i) {
        if (plan_[i].frame <= now)
            session_.push_input(plan_[i].event);
        else
            plan_[kept++] = plan_[i];
    }
    plan_.resize(kept);
    next_due_ = earliest_planned();
}

// Scans the whole remainder because it may be out of order. The 0 for an empty plan is not a real
// frame, so callers must test planned() first.
std::uint64_t Bot::earliest_planned() const {
    std::uint64_t next = planned() ? plan_[plan_head_].frame : 0;
    for (std::size_t i = plan_head_; i < plan_.size(); ++i)
        next = std::min(next, plan_[i].frame);
    return next;
}

void Bot::open_eyes() {
    engine::Scene& scene = session_.scene();
    auto find = [&](const std::string& rest) { return scene.find(names::canvas_path(rest)); };
    const std::string menu = names::kMainMenu, fight = names::kInGame;
    eyes_.next = find(std::string(names::kWin) + "/" + names::kNextButton);
    eyes_.retry = find(std::string(names::kGameOver) + "/" + names::kRetry);
    eyes_.duel_pad = find(std::string(names::kBossFight) + "/" + names::kSwipeArea);
    eyes_.bar_fill = find(std::string(names::kBossFight) + "/" + names::kSwipeFill);
    eyes_.menu_area = find(menu + "/" + names::kMenuDrawArea);
    eyes_.menu_grid = find(menu + "/" + names::kUnlockCard + "/Grid_1");
    eyes_.fight_area = find(fight + "/" + names::kDrawArea);
    eyes_.timer = find(fight + "/" + names::kTimer);
    eyes_.times_up = find(fight + "/" + names::kTimesUp);
    for (int g = 0; g < 3; ++g)
        eyes_.grids[g] =
            find(fight + "/" + names::kPatternPanel + "/Grid_" + std::to_string(g + 1));
    // Rects and patterns are taken from the objects found above, so this part must come after the
    // searches. A missing object gives an empty reference.
    auto rect_of = [](const engine::Ref<engine::SceneObject>& o) {
        return engine::Ref<engine::UiRect>(o ? o->get_component<engine::UiRect>() : nullptr);
    };
    auto pattern_of = [](const engine::Ref<engine::SceneObject>& o) {
        return engine::Ref<DrawPattern>(o ? o->get_component<DrawPattern>() : nullptr);
    };
    eyes_.next_rect = rect_of(eyes_.next);
    eyes_.retry_rect = rect_of(eyes_.retry);
    eyes_.duel_pad_rect = rect_of(eyes_.duel_pad);
    eyes_.menu_area_rect = rect_of(eyes_.menu_area);
    eyes_.fight_area_rect = rect_of(eyes_.fight_area);
    eyes_.menu_pattern = pattern_of(eyes_.menu_grid);
    for (int g = 0; g < 3; ++g)
        eyes_.patterns[g] = pattern_of(eyes_.grids[g]);
    // Index 0 is the object Dot_1, so a code's digit can be used directly as an index.
    for (int i = 0; i < 9; ++i) {
        const std::string dot = "/Dot_" + std::to_string(i + 1);
        eyes_.menu_dots[i] = find(menu + "/" + names::kMenuDrawArea + dot);
        eyes_.fight_dots[i] = find(fight + "/" + names::kDrawArea + dot);
    }
}

// What the screen shows now, and for a trace, the code to trace: the menu's unlock grid, or
// the prompt's live grid (drawn, lit, not yet done).
bool Bot::duel_shown() const {
    // As look() tells it: a result screen over the duel's pad comes first.
    return !shown(eyes_.next, eyes_.next_rect) && !shown(eyes_.retry, eyes_.retry_rect) &&
           shown(eyes_.duel_pad, eyes_.duel_pad_rect);
}

// The order decides when several elements are active: result screens, then the duel, then the
// menu, then the fight. code is written only for Menu and Fight.
Bot::Screen Bot::look(std::string& code) const {
    if (shown(eyes_.next, eyes_.next_rect)) return Screen::Won;
    if (shown(eyes_.retry, eyes_.retry_rect)) return Screen::Lost;
    if (shown(eyes_.duel_pad, eyes_.duel_pad_rect)) return Screen::Duel;
    auto drawn = [](const engine::Ref<engine::SceneObject>& grid_ref,
                    const engine::Ref<DrawPattern>& pattern) -> const DrawPattern* {
        const DrawPattern* d = pattern.get();
        if (!d) {
            const engine::SceneObject* grid = grid_ref.get();
            d = grid ? grid->get_component<DrawPattern>() : nullptr;
        }
        // Either way the pattern is on the grid.
        if (!d || !d->object().active_in_hierarchy() || !d->currentTrail) return nullptr;
        // A grid still fading is treated as absent: at alpha 0.8 it is not read yet.
        if (d->canvasGroup && d->canvasGroup->alpha() < 0.9f) return nullptr;
        return d;
    };
    if (shown(eyes_.menu_area, eyes_.menu_area_rect)) {
        const DrawPattern* d = drawn(eyes_.menu_grid, eyes_.menu_pattern);
        // With the menu's area showing but no readable grid, the fight is not looked at.
        if (!d) return Screen::Other;
        code = d->pattern;
        return Screen::Menu;
    }
    if (shown(eyes_.fight_area, eyes_.fight_area_rect)) {
        for (int g = 0; g < 3; ++g) {
            const DrawPattern* d = drawn(eyes_.grids[g], eyes_.patterns[g]);
            if (!d) continue;
            // Finished grids are passed over: with the first done and the second drawn, the
            // second's code is returned.
            if (d->DonePanel && d->DonePanel->active_self()) continue;
            code = d->pattern;
            return Screen::Fight;
        }
    }
    return Screen::Other;
}

engine::Vec2 Bot::dot_centre(bool menu, int dot) const {
    const auto& dots = menu ? eyes_.menu_dots : eyes_.fight_dots;
    const auto at = shown_at(dots[dot].get());
    // A dot that is not showing falls back to a fixed point, the same one where rub() puts the
    // finger down.
    return at ? *at : engine::Vec2{540, 1480};
}

// A stroke through the code's dots at the skill's speed, along a slightly wavering path; a
// wrong one turns off to a neighbouring dot somewhere along the way and lifts there.
void Bot::plan_trace(const std::string& code, bool wrong) {
    // The code needs at least one digit, each from 0 to 8, since the digits index the dot arrays.
    std::vector<int> dots;
    for (char c : code)
        dots.push_back(c - '0');
    if (wrong && dots.size() >= 2) {
        // k is the step that goes wrong. It starts at 1, so the first dot is always right.
        const auto k = static_cast<std::size_t>(rng_.range(1, static_cast<int>(dots.size())));
        // Candidates are neighbours of the last right dot, without the expected dot and those
        // already passed. For code 012 with k = 1 they are 3 and 4, so the stroke may run 0, 3 and
        // lift.
        std::vector<int> options;
        for (int n : neighbours(dots[k - 1]))
            if (n != dots[k] && std::find(dots.begin(), dots.begin() + static_cast<long>(k), n) ==
                                    dots.begin() + static_cast<long>(k))
                options.push_back(n);
        if (!options.empty()) {
            dots[k] =
                options[static_cast<std::size_t>(rng_.range(0, static_cast<int>(options.size())))];
            dots.resize(k + 1);
        } else {
            // With no neighbour left to turn to, the code is traced backwards instead.
            std::reverse(dots.begin(), dots.end());
        }
    }
    const std::uint64_t now = session_.frame();
    // Speed 4 gives 15 frames per dot. The minimum of 1 keeps the division by per_dot valid and
    // ensures a move towards the dot.
    const std::uint64_t per_dot = std::max<std::uint64_t>(1, frames_of(1.0f / skill_.speed));
    std::uint64_t f = now;
    engine::Vec2 at = dot_centre(menu_, dots[0]) + engine::Vec2{jitter(10), jitter(10)};
    push(f, Kind::PointerDown, at);
    for (std::size_t i = 1; i < dots.size(); ++i) {
        const engine::Vec2 from = dot_centre(menu_, dots[i - 1]);
        const engine::Vec2 to = dot_centre(menu_, dots[i]);
        const engine::Vec2 d = to - from;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Unit vector across the segment. Two dots at the same place have no direction, so the
        // zero case avoids dividing by zero.
        const engine::Vec2 side = len > 0 ? engine::Vec2{-d.y / len, d.x / len} : engine::Vec2{};
        // One draw per segment. The sine is zero at the start and practically zero at the end, so
        // the path bends up to 6 pixels midway yet still lands on the dot's centre.
        const float wave = jitter(6);
        for (std::uint64_t s = 1; s <= per_dot; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(per_dot);
            at = from + d * t + side * (wave * std::sin(3.14159265f * t));
            push(++f, Kind::PointerMove, at);
        }
    }
    // Four dots at speed 4 take 3 x 15 moves, so the lift falls on now + 46 and the bot is busy
    // until now + 73.
    push(++f, Kind::PointerUp, at);
    // The trail is judged and cleared before the next stroke can count.
    busy_until_ = f + frames_of(0.45f);
}

// The finger stays down for 3 frames, and the bot waits 30 frames from the press, half a second,
// before it acts on the screen again.
void Bot::plan_press(engine::Vec2 at) {
    const std::uint64_t now = session_.frame();
    at = at + engine::Vec2{jitter(20), jitter(10)};
    push(now, Kind::PointerDown, at);
    push(now + 3, Kind::PointerUp, at);
    busy_until_ = now + 30;
}

// The first call only puts the finger down; later calls swing it from side to side.
void Bot::rub() {
    const std::uint64_t now = session_.frame();
    if (!rubbing_) {
        push(now, Kind::PointerDown, {540, 1480});
        rubbing_ = true;
        next_rub_ = now + 1;
        return;
    }
    if (now < next_rub_) return;
    // The side flips before it is used, so from its initial 1 the first swing goes left, to about
    // x = 400, and the next to about 680.
    rub_side_ = -rub_side_;
    push(now, Kind::PointerMove,
         {540.0f + 140.0f * static_cast<float>(rub_side_) + jitter(15), 1480.0f + jitter(30)});
    // At rub 6 a swing comes every 10 frames. The minimum of 1 allows at most one per frame.
    next_rub_ = now + std::max<std::uint64_t>(1, frames_of(1.0f / skill_.rub));
}

void Bot::act() {
    const std::uint64_t now = session_.frame();
    // What was planned for this frame goes out first.
    send_due(now);

    // A fresh scene (a retry, the next level): look for everything again.
    if (!eyes_.menu_area) open_eyes();
    const engine::SceneObject* times_up = eyes_.times_up.get();
    const bool shown = times_up && times_up->active_in_hierarchy();
    // Only the change from hidden to shown counts, so a notice that stays up for many frames is
    // one timeout.
    if (shown && !times_up_shown_) {
        ++seen_.timeouts;
        noticed_screen_ = Screen::Other;  // the turn starts over: look again
    }
    times_up_shown_ = shown;

    std::string code;
    // While a stroke or press is under way (or its result is awaited) only the duel could
    // make the bot act: the rest of the screen is read when it is free to act on it.
    const bool busy = planned() || now < busy_until_;
    const Screen screen = busy ? (duel_shown() ? Screen::Duel : Screen::Other) : look(code);
    if (screen == Screen::Duel) {
        if (const engine::SceneObject* fill = eyes_.bar_fill.get()) {
            seen_.duel_seen = true;
            // The low mark is taken only once the finger is down, so the bar's fall during the
            // reaction time is left out.
            if (rubbing_)
                seen_.duel_low = std::min(seen_.duel_low, fill->transform().local_scale().x);
        }
        if (noticed_screen_ != Screen::Duel) {
            noticed_screen_ = Screen::Duel;
            noticed_at_ = now;
        }
        // Returning here skips the send at the end, so what rub() plans goes out at the start of
        // the next act().
        if (now >= noticed_at_ + frames_of(skill_.reaction)) rub();
        return;
    }
    // The duel has ended, so the finger is lifted. That planned event makes the next test return,
    // and the new screen is first judged in a later call.
    if (rubbing_) {
        push(now, Kind::PointerUp, {540, 1480});
        rubbing_ = false;
    }
    if (planned() || now < busy_until_) return;
    // Forgetting the last screen makes the same code count as new if it shows again after a gap.
    if (screen == Screen::Other) {
        noticed_screen_ = Screen::Other;
        return;
    }
    // A new code on the same screen, such as the next grid going live, restarts the reaction time
    // too.
    if (screen != noticed_screen_ || code != noticed_) {
        noticed_screen_ = screen;
        noticed_ = code;
        noticed_at_ = now;
        const engine::SceneObject* timer = eyes_.timer.get();
        const bool timed = screen == Screen::Fight && timer && timer->active_in_hierarchy();
        // Drawn once per noticed code, not per frame, or even a small chance would soon come true.
        // It holds until something new is noticed, and a timeout forces that.
        hesitating_ = timed && chance(skill_.hesitate);
    }
    if (now < noticed_at_ + frames_of(skill_.reaction) || hesitating_) return;
    switch (screen) {
        case Screen::Menu:
        case Screen::Fight:
            menu_ = screen == Screen::Menu;
            plan_trace(code, chance(skill_.wrong));
            noticed_screen_ = Screen::Other;  // whatever shows after the stroke is seen anew
            break;
        case Screen::Won:
            // If the button is no longer showing, no press is planned and the screen is noticed
            // afresh.
            if (auto at = shown_at(eyes_.next.get())) plan_press(*at);
            noticed_screen_ = Screen::Other;
            break;
        case Screen::Lost:
            if (auto at = shown_at(eyes_.retry.get())) plan_press(*at);
            noticed_screen_ = Screen::Other;
            break;
        default:
            break;
    }
    // Planned events due now go out in this frame.
    if (planned() && plan_[plan_head_].frame <= now) {
        // One event is enough: strokes and presses both plan just the pointer down for the current
        // frame.
        session_.push_input(plan_[plan_head_++].event);
        next_due_ = earliest_planned();
    }
}

}  // namespace app
