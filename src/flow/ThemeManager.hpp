#pragma once
// The chapter's look on the hub: the chapter icons, the sky, the fog, the two interface
// backdrops, the two safe-area panels and the ground platforms. The flow manager applies it once
// at start-up; the lists come with the scene (the game's themes file).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/camera.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"

class ThemeManager : public engine::Component {
public:
    // An 8-bit colour, red, green, blue and alpha.
    using Color32 = std::array<std::uint8_t, 4>;
    using Gradient = std::vector<engine::UiGradient::Stop>;
    // A platform's material list: its body, then its top face.
    using Materials = std::vector<engine::Color>;

    engine::Ref<engine::SkyGradient> gradientSky;
    engine::Ref<engine::SceneObject> MainMenu_Gradient;
    engine::Ref<engine::SceneObject> InGame_Gradient;
    engine::Ref<engine::SceneObject> MainMenu_SafePanel;
    engine::Ref<engine::SceneObject> InGame_SafePanel;
    std::vector<Color32> Camera_Color;
    std::vector<Gradient> UI_gradient;
    std::vector<Color32> FogColors;
    std::vector<std::string> chapters_icons;  // sprite names
    engine::Ref<engine::UiImage> ThisChapter;
    engine::Ref<engine::UiImage> NextChapter;
    std::vector<engine::Ref<engine::Visual>> Platforms;
    Materials Env1_Mats, Env2_Mats, Env3_Mats;

    // Chapters 1 to 3; any other leaves the scene as it is.
    void Theme(int chapter);

    static engine::Color to_color(const Color32& c);
    // The fixed tint of the safe-area panels, by chapter 1 to 3.
    static engine::Color safe_panel_tint(int chapter);
};
