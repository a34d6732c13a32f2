// The progress tracks: the chapter track on the menu (a marker per level between this chapter's
// emblem and the next one's), and in play the encounter track (a marker per enemy, the boss at
// the end of the road) over the enemy slots; with the backdrops the chapter themes colour.

#include <string>

#include "content/controllers.hpp"
#include "content/look.hpp"
#include "content/names.hpp"
#include "content/panels.hpp"
#include "content/tracing_parts.hpp"
#include "content/ui_build.hpp"
#include "engine/animation.hpp"
#include "flow/ChapterCursusManager.hpp"
#include "flow/CursusManager.hpp"
#include "flow/SlotManager.hpp"
#include "flow/ThemeManager.hpp"

namespace content {

using engine::Color;
using engine::SceneObject;
using engine::UiImage;

namespace {

constexpr int kLevels = 10;
// More than any level holds; the encounter track warns when a level outgrows it.
constexpr int kEncounterMarkers = 8;
constexpr int kSlots = 8;
constexpr float kSlotSpacing = 70;  // the slots' backdrop grows by this per slot
constexpr float kSlotSize = 40;
constexpr float kSlotPad = 9;

// A band over the top of a panel that the chapter's backdrop gradient colours.
SceneObject& backdrop(SceneObject& panel, const char* name, float height) {
    UiImage& band = ui_image(panel, name, {540, height / 2}, {1080, height}, {1, 1, 1, 1});
    band.set_raycast_target(false);
    // From the very top of the screen, under a notch too, as wide as the screen.
    pin(band.object(), PinX::Stretch, PinY::Top, false);
    band.object().add_component<engine::UiGradient>().stops = {
        {0, look::kBackdropTop}, {1, look::kBackdropTop.with_alpha(0)}};
    band.object().transform().set_sibling_index(0);  // under everything of the panel
    return band.object();
}

// The light card the chapter tints, under a track.
UiImage& card(SceneObject& parent, const char* name, engine::Vec2 center, engine::Vec2 size) {
    UiImage& c = ui_image(parent, name, center, size, look::kTrackCard, "rounded");
    c.corner_radius = size.y / 2;
    return c;
}

}  // namespace

void build_chapter_track(SceneObject& menu, World& world) {
    auto* theme = world.hub->get_component<ThemeManager>();
    UiImage& track = card(menu, names::kChapterTrack, {540, 268}, {1000, 110});
    pin(track.object(), PinX::Center, PinY::Top);
    SceneObject& t = track.object();
    // The road from this chapter's emblem to the next one's.
    ui_image(t, "Road", {500, 55}, {760, 8}, look::kTrackRoad, "rounded");
    for (auto [name, x] : {std::pair{"ThisChapter", 55.0f}, std::pair{"NextChapter", 945.0f}}) {
        // Rounded all the way rather than a circle: the renderer rims large circles as dots.
        UiImage& disc =
            ui_image(t, std::string(name) + "Disc", {x, 55}, {88, 88}, look::kInk, "rounded");
        disc.corner_radius = 44;
        UiImage& icon = ui_image(disc.object(), name, {44, 44}, {64, 64}, look::kTitle, "circle");
        if (theme) (name[0] == 'T' ? theme->ThisChapter : theme->NextChapter) = &icon;
    }
    auto& cursus = world.hub->add_component<ChapterCursusManager>();
    for (int level = 1; level <= kLevels; ++level) {
        const float x = 122 + 84.0f * static_cast<float>(level - 1);
        UiImage& marker = ui_image(t, names::chapter_marker(level), {x, 55}, {58, 58},
                                   look::kMarkerAhead, "circle");
        SceneObject& m = marker.object();
        ui_image(m, "Dot", {29, 29}, {30, 30}, look::kMarkerAheadDot, "circle");
        // A boss waits at the fifth and the tenth: their skulls show faintly before.
        const bool boss = level == 5 || level == 10;
        ui_image(m, "Skull", {29, 29}, {46, 46}, Color{1, 1, 1, boss ? look::kSkullAhead : 0.0f},
                 "skull");
        ui_image(m, "Rim", {29, 29}, {58, 58}, look::kInk, "ring");
        UiImage& tick = ui_image(m, "Tick", {29, 29}, {36, 36}, look::kTitle, "tick");
        tick.object().set_active(false);
        // A won level's best stars, under its marker; a tap on it plays it again.
        SceneObject& stars = ui_stretched(m, "Stars");
        for (int s = 1; s <= 3; ++s)
            ui_image(stars, "Star_" + std::to_string(s),
                     {29 + 20.0f * static_cast<float>(s - 2), 70}, {20, 20}, look::kWin, "star");
        stars.set_active(false);
        marker.set_raycast_target(true);
        marker.on_pointer_down = [track = engine::Ref<ChapterCursusManager>(&cursus),
                                  level](const engine::PointerEvent&) {
            if (track) track->Replay(level);
        };
        add_look(m, "chapter_marker");
        m.get_component<engine::AnimationController>()->set_enabled(false);
        cursus.Elements.push_back(&m);
    }
    if (theme) theme->MainMenu_SafePanel = &t;
    if (theme) theme->MainMenu_Gradient = &backdrop(menu, "Backdrop", 620);
}

void build_level_tracks(SceneObject& in_game, World& world) {
    auto* theme = world.hub->get_component<ThemeManager>();
    // Right of the level's number, between the rage meter and the prompt.
    UiImage& track = card(in_game, names::kLevelTrack, {602, 205}, {584, 56});
    pin(track.object(), PinX::Center, PinY::Top);
    SceneObject& t = track.object();
    // The encounter track: the road from the first enemy to the boss at its end.
    ui_image(t, "Road", {292, 28}, {530, 6}, look::kTrackRoad, "rounded");
    auto& cursus = world.hub->add_component<CursusManager>();
    auto marker = [&](const std::string& name, float x, float size, Color fill) -> SceneObject& {
        UiImage& ring = ui_image(t, name, {x, 28}, {size, size}, look::kInk, "ring");
        SceneObject& m = ring.object();
        UiImage& met =
            ui_image(m, "Fill", {size / 2, size / 2}, {size * 0.78f, size * 0.78f}, fill, "circle");
        add_look(m, "track_marker");
        follow(met.object(), m, "fill");
        m.set_active(false);
        return m;
    };
    for (int k = 0; k < kEncounterMarkers; ++k)
        cursus.CursusElements.push_back(&marker("Enemy_" + std::to_string(k + 1),
                                                34 + 54.0f * static_cast<float>(k), 36,
                                                look::kMarkerMet));
    SceneObject& boss = marker(names::kBossMarker, 550, 48, look::kBossMet);
    ui_image(boss, "Skull", {24, 24}, {36, 36}, look::kInk, "skull");
    cursus.CursusBoss = &boss;

    // The enemy slots on the ground's face under the fighters, left of where the first level's
    // hints are, on a backdrop as wide as their number asks.
    auto& slots = world.hub->add_component<SlotManager>();
    SceneObject& row = ui_object(in_game, names::kSlots, {540, 1005}, {1080, 52});
    UiImage& bg =
        ui_image(row, names::kSlotBackdrop, {60, 26}, {0, 52}, look::kSlotBackdrop, "rounded");
    bg.corner_radius = 26;
    auto* bg_rect = bg.object().get_component<engine::UiRect>();
    bg_rect->set_pivot({0, 0.5f});
    bg_rect->set_anchored_position({60, bg_rect->anchored_position().y});
    slots.Slot_Bg = bg_rect;
    for (int k = 0; k < kSlots; ++k) {
        const float x = 60 + kSlotPad + kSlotSize / 2 + kSlotSpacing * static_cast<float>(k);
        UiImage& head = ui_image(row, "Slot_" + std::to_string(k + 1), {x, 26},
                                 {kSlotSize, kSlotSize}, look::kSlotEnemy, "circle");
        UiImage& tick = ui_image(head.object(), "Tick", {kSlotSize / 2, kSlotSize / 2}, {32, 32},
                                 look::kTitle, "tick");
        add_look(head.object(), "slot");
        follow(tick.object(), head.object(), "tick");
        head.object().set_active(false);
        slots.Slots.push_back(&head.object());
    }
    if (theme) theme->InGame_SafePanel = &t;
    if (theme) theme->InGame_Gradient = &backdrop(in_game, "Backdrop", 300);
}

}  // namespace content
