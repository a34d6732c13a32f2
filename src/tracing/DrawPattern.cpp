/*
 * Shows a code as a line through a grid of dots, with an arrow at its end and a mark at its start.
 * Draw parses pattern, makes a new line and works out its points, which the two ShowLine methods
 * then put on screen. A grid with first set grows its line over time and gets the active colours;
 * the others show theirs whole and dimmed. Activate_Me, Disable_Me and Green_Me change the look
 * later, and reach the line only if Draw has made one.
 */
#include "tracing/DrawPattern.hpp"
#include "tracing/dot_colors.hpp"

#include <algorithm>
#include <cmath>

#include "core/pattern_code.hpp"

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {
using namespace tracing::colors;
constexpr Color kBlue = kFirst;
constexpr Color kRed = kLater;
}  // namespace

DrawPattern::DrawPattern() {
    register_operation("Draw", [this] { Draw(); });
    register_operation("ShowLine_WithAnimation", [this] { ShowLine_WithAnimation(); });
    register_operation("Activate_Me", [this] { Activate_Me(); });
    register_operation("Disable_Me", [this] { Disable_Me(); });
    register_operation("Green_Me", [this] { Green_Me(); });
}

void DrawPattern::GetPatternfromString() {
    Pattern_Sequence = core::parse_code(pattern);
}

void DrawPattern::Draw() {
    // The line drawn before is this drawing's own: a grid drawn again before its reset (the
    // turn shown once more while its show still runs) replaces it rather than leaving it
    // where no reset would find it.
    if (currentTrail) {
        scene().destroy(currentTrail->object());
        currentTrail.reset();
    }
    if (first && parent) {
        // Collected first, since destroying a child while walking children() could change the list
        // under the loop.
        std::vector<engine::SceneObject*> old;
        for (engine::Transform* c : parent->transform().children())
            old.push_back(&c->object());
        for (engine::SceneObject* o : old)
            scene().destroy(*o);
    }
    points.clear();
    GetPatternfromString();
    engine::SceneObject* copy = engine::instantiate(
        scene(), trailPrefab, parent ? &parent->transform() : &transform(), false);
    currentTrail = copy ? copy->get_component<engine::TrailLine>() : nullptr;
    // Entries without a dot are left out, so points can be shorter than Pattern_Sequence.
    for (int k : Pattern_Sequence)
        if (core::is_dot_index(k) && dots[k]) points.push_back(dots[k]->transform().position());
    // The line is kept in its own space, which moves with the grid: world points taken now
    // would stay behind while the camera, and the canvas with it, goes on moving.
    line_points_.clear();
    if (currentTrail) {
        currentTrail->use_world_space = false;
        const engine::Mat4 to_line = currentTrail->transform().world_matrix().inverse_affine();
        for (const Vec3& p : points)
            line_points_.push_back(to_line.transform_point(p));
    }
    if (first) {
        start_sequence(AnimateLine());
        Activate_Me();
    } else {
        ShowLine_WithoutAnimation();
        Disable_Me();
    }
    SetArrow_Angle();
    place_start_mark();
}

void DrawPattern::place_start_mark() {
    if (!StartMark || Pattern_Sequence.empty()) return;
    const int k = Pattern_Sequence.front();
    if (!core::is_dot_index(k) || !dots[k]) return;
    auto* dot_rect = dots[k]->get_component<engine::UiRect>();
    if (auto* mark_rect = StartMark->get_component<engine::UiRect>(); mark_rect && dot_rect)
        mark_rect->set_anchored_position(dot_rect->anchored_position());
    StartMark->set_active(true);
}

void DrawPattern::colour_marks(Color start, Color arrow) {
    if (Arrow)
        if (auto* img = Arrow->get_component<engine::UiImage>()) img->color = arrow;
    if (StartMark)
        if (auto* img = StartMark->get_component<engine::UiImage>()) img->color = start;
}

void DrawPattern::ShowLine_WithoutAnimation() {
    if (currentTrail && line_points_.size() > 1) {
        currentTrail->set_positions(line_points_);
        if (Arrow) Arrow->set_active(true);
    }
}

void DrawPattern::ShowLine_WithAnimation() {
    start_sequence(AnimateLine());
}

engine::Sequence DrawPattern::AnimateLine() {
    // The sequence grows the line it was started for; a line drawn anew takes over.
    const engine::Ref<engine::TrailLine> trail = currentTrail;
    const std::vector<Vec3> line = line_points_;
    if (!trail) co_return;
    const int n = static_cast<int>(line.size());
    trail->set_position_count(n);
    // Each segment gets one n-th of the duration: four points and a duration of 1 give 0.25 a
    // segment, so the three segments take about 0.75 in all. A duration of 0 gives s = 0, and each
    // segment is then done in one step.
    const float s = n > 0 ? animationDuration / static_cast<float>(n) : 0;
    for (int i = 0; i + 1 < n; ++i) {
        const double started = scene().time.time;
        const Vec3 from = line[static_cast<std::size_t>(i)];
        const Vec3 to = line[static_cast<std::size_t>(i + 1)];
        Vec3 tip = from;
        if (i == 0) trail->set_position(0, tip);
        // Ends when the tip is on the next point. Two points in the same place pass at once,
        // without spending a frame.
        while ((tip - to).sqr_length() >= 1e-10f) {
            const float f =
                s > 0
                    ? std::clamp(static_cast<float>((scene().time.time - started) / s), 0.0f, 1.0f)
                    : 1.0f;
            tip = from + (to - from) * f;
            // The prompt's reset took the line, or the grid was drawn again.
            if (!trail || currentTrail != trail) co_return;
            // Points not reached yet ride along with the tip, so the line ends there instead of
            // running on ahead.
            for (int j = i + 1; j < n; ++j)
                trail->set_position(j, tip);
            co_await engine::next_frame();
        }
    }
    if (Arrow) Arrow->set_active(true);
}

// Dots outside the code keep the colour they had. If a dot comes up twice the later entry wins, so
// a code that returns to its start shows that dot in later_dots.
void DrawPattern::recolour(Color first_dot, Color later_dots) {
    GetPatternfromString();
    for (std::size_t i = 0; i < Pattern_Sequence.size(); ++i) {
        const int k = Pattern_Sequence[i];
        if (!core::is_dot_index(k) || !dots[k]) continue;
        if (auto* img = dots[k]->get_component<engine::UiImage>())
            img->color = i == 0 ? first_dot : later_dots;
    }
}

void DrawPattern::set_line(const std::string& material, Color colour) {
    if (!currentTrail) return;
    currentTrail->material = material;
    currentTrail->start_color = colour;
    currentTrail->end_color = colour;
}

void DrawPattern::Activate_Me() {
    recolour(kBlue, kRed);
    set_line(Moving_Line_Mat, kRed);
    if (canvasGroup) canvasGroup->set_alpha(1);
    colour_marks(kBlue, kRed);
}

void DrawPattern::Disable_Me() {
    recolour(kDim, kDim);
    set_line(Disabled_Line_Mat, kDim);
    if (canvasGroup) canvasGroup->set_alpha(0.4f);
    colour_marks(kDim, kDim);
}

// Same dim colours and line material as Disable_Me; only the group's alpha differs, 1 instead of
// 0.4.
void DrawPattern::Green_Me() {
    recolour(kDim, kDim);
    set_line(Disabled_Line_Mat, kDim);
    if (canvasGroup) canvasGroup->set_alpha(1);
    colour_marks(kDim, kDim);
}

// Puts the arrow on the last dot and turns it along the last step, from the dot before. A code of
// one dot has no such step, so the arrow is left as it was.
void DrawPattern::SetArrow_Angle() {
    if (!Arrow || Pattern_Sequence.size() < 2) return;
    const int last = Pattern_Sequence.back();
    const int before = Pattern_Sequence[Pattern_Sequence.size() - 2];
    if (!core::is_dot_index(last) || !core::is_dot_index(before) || !dots[last] || !dots[before])
        return;
    auto* last_rect = dots[last]->get_component<engine::UiRect>();
    auto* before_rect = dots[before]->get_component<engine::UiRect>();
    auto* arrow_rect = Arrow->get_component<engine::UiRect>();
    if (!last_rect || !before_rect) return;
    if (arrow_rect) arrow_rect->set_anchored_position(last_rect->anchored_position());
    Vec2 d = last_rect->anchored_position() - before_rect->anchored_position();
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // Two dots in the same place give a zero direction; lengths is then 0 and the angle stays 0.
    d = len > 0.00001f ? Vec2{d.x / len, d.y / len} : Vec2{0, 0};
    const Vec3 right = transform().right();
    const Vec2 r{right.x, right.y};
    const float lengths = std::sqrt(r.x * r.x + r.y * r.y) * std::sqrt(d.x * d.x + d.y * d.y);
    float angle = 0;
    if (lengths >= 1e-15f) {
        // Rounding can push the quotient just past 1, where acos gives NaN.
        const float cosine = std::clamp((r.x * d.x + r.y * d.y) / lengths, -1.0f, 1.0f);
        angle = std::acos(cosine) * 57.29578f;
        // acos gives 0 to 180 degrees without a side, so the cross product supplies the sign. With
        // right at (1, 0), a step straight up, (0, 1), has cross product 1 and gives 90; straight
        // down has -1 and gives -90.
        if (!(r.x * d.y - r.y * d.x > 0)) angle = -angle;
    }
    Arrow->transform().set_euler_angles({0, 0, angle});
}
