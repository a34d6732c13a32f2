#pragma once
// One prompt grid: draws a pattern code as a line through its dots with an arrow on the last
// dot, in the active, inactive or done look.

#include <array>
#include <string>
#include <vector>

#include "engine/effects.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"
#include "engine/ui.hpp"

class DrawPattern : public engine::Component {
public:
    std::vector<int> Pattern_Sequence;
    std::string pattern;
    std::array<engine::Ref<engine::SceneObject>, 9> dots;
    engine::Template trailPrefab;
    engine::Ref<engine::TrailLine> currentTrail;
    std::vector<engine::Vec3> points;
    engine::Ref<engine::SceneObject> Arrow;
    std::string Disabled_Line_Mat = "disabled";
    std::string Moving_Line_Mat = "moving";
    engine::Ref<engine::UiGroup> canvasGroup;
    bool first = false;
    engine::Ref<engine::SceneObject> DonePanel;
    engine::Ref<engine::SceneObject> bg;
    engine::Ref<engine::SceneObject> parent;  // where the line copies live
    float animationDuration = 0.25f;
    // A ring on the code's first dot: the start is told by shape as well as by colour, as the
    // arrow tells the end.
    engine::Ref<engine::SceneObject> StartMark;

    DrawPattern();

    void Draw();
    void GetPatternfromString();
    void ShowLine_WithoutAnimation();
    void ShowLine_WithAnimation();
    void Activate_Me();
    void Disable_Me();
    void Green_Me();
    void SetArrow_Angle();

private:
    engine::Sequence AnimateLine();
    void recolour(engine::Color first_dot, engine::Color later_dots);
    void set_line(const std::string& material, engine::Color colour);
    void place_start_mark();
    void colour_marks(engine::Color start, engine::Color arrow);
    std::vector<engine::Vec3> line_points_;  // `points` in the line's own space
};
