/*
 * Applies one chapter's look to the scene in a single pass. Theme turns the chapter into a list
 * index, and entry fetches each setting from its list or yields null, which skips that step. The
 * steps do not depend on one another, so a missing list or target leaves the rest of the look
 * intact.
 */
#include "flow/ThemeManager.hpp"

namespace {

constexpr engine::Color kSafePanelTints[3] = {{231 / 255.0f, 231 / 255.0f, 231 / 255.0f, 1},
                                              {153 / 255.0f, 217 / 255.0f, 1, 1},
                                              {201 / 255.0f, 1, 213 / 255.0f, 1}};

// The pointer refers into the list itself, so it holds only while the list is not resized.
template <class T>
const T* entry(const std::vector<T>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)]
                                                       : nullptr;
}

}  // namespace

engine::Color ThemeManager::to_color(const Color32& c) {
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

engine::Color ThemeManager::safe_panel_tint(int chapter) {
    // A chapter outside 1 to 3 gets the first tint, so the index stays within the table.
    return kSafePanelTints[chapter >= 1 && chapter <= 3 ? chapter - 1 : 0];
}

// A list too short for the chapter skips its step rather than read past its end: the scene keeps
// that part of its look.
void ThemeManager::Theme(int chapter) {
    if (chapter < 1 || chapter > 3) return;
    const int i = chapter - 1;
    if (const std::string* icon = entry(chapters_icons, i); icon && ThisChapter)
        ThisChapter->sprite = *icon;
    // As a zero-based index, chapter % 3 is already the following chapter: 1 gives index 1, the
    // second icon, and 3 wraps to index 0.
    if (const std::string* icon = entry(chapters_icons, chapter % 3); icon && NextChapter)
        NextChapter->sprite = *icon;
    if (gradientSky) gradientSky->set_enabled(chapter == 1);
    if (const Color32* c = entry(Camera_Color, i))
        if (auto* cam = get_component<engine::Camera>()) cam->background_color = to_color(*c);
    if (const Gradient* g = entry(UI_gradient, i))
        for (const auto& backdrop : {MainMenu_Gradient, InGame_Gradient})
            if (auto* effect = backdrop ? backdrop->get_component<engine::UiGradient>() : nullptr)
                effect->stops = *g;
    for (const auto& panel : {MainMenu_SafePanel, InGame_SafePanel})
        if (auto* image = panel ? panel->get_component<engine::UiImage>() : nullptr)
            image->color = safe_panel_tint(chapter);
    if (const Color32* c = entry(FogColors, i))
        if (auto* fog = engine::fog_settings(scene())) fog->color = to_color(*c);
    const Materials* sets[] = {&Env1_Mats, &Env2_Mats, &Env3_Mats};
    const Materials& mats = *sets[i];
    // Each colour is checked by itself: a list with one entry recolours the body and leaves the
    // top face as it was.
    for (const auto& platform : Platforms) {
        if (!platform) continue;
        if (mats.size() > 0) platform->color = mats[0];
        if (mats.size() > 1) platform->secondary_color = mats[1];
    }
}
