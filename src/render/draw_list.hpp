#pragma once
// A frame as a list of simple shapes in pixels of the render target (origin top-left, y down).
// The scene is turned into one of these by build_draw_list(); a backend paints it.
//
// The list keeps its storage between frames: clear() empties it without freeing, so a steady
// frame allocates nothing.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.hpp"
#include "engine/ui.hpp"

namespace engine {
class Camera;
}

namespace engine {
class Scene;
}

namespace render {

using engine::clamp01;
using engine::Color;
using engine::lerp;
using engine::PixelRect;
using engine::TextAlign;
using engine::Vec2;

enum class CommandKind : std::uint8_t {
    Clear,               // the whole target in `color`
    Clip,                // later commands only touch `rect`
    ClipReset,           // back to the whole target
    Ellipse,             // filled: centre, size (diameters), rotation
    EllipseOutline,      // ring: centre, size (outer diameters), thickness, rotation
    Arc,                 // a slice of an ellipse or ring: centre, size, inner ratio, angles
    RoundedRect,         // filled: centre, size, corner radius, rotation; optional gradient
    RoundedRectOutline,  // centre, size, corner radius, thickness, rotation
    Gradient,            // rectangle (centre, size, rotation) coloured along stops
    Polyline,            // points with per-point width and colour; round joins and caps
    Polygon,             // triangle fan around the first point; per-point colour
    Text,                // string in `box` with alignment; colour, or a top/bottom gradient
};

enum class GradientDirection : std::uint8_t { Vertical, Horizontal };  // vertical: first at top

struct PathPoint {
    Vec2 position;
    float width = 1;  // polylines: full width in pixels
    Color color;
};

struct GradientStop {
    float position = 0;  // 0..1 along the direction
    Color color;
};

struct Command {
    CommandKind kind = CommandKind::Clear;
    GradientDirection gradient_direction = GradientDirection::Vertical;
    TextAlign align = TextAlign::Center;
    bool bold = false;
    bool closed = false;  // polylines: joins the last point back to the first

    Color color;   // fill, outline or text colour
    Color color2;  // text: bottom (vertical) or right (horizontal) colour of a two-colour blend

    Vec2 center;              // shapes
    Vec2 size;                // shapes: full width and height
    float rotation = 0;       // radians, clockwise on screen
    float corner_radius = 0;  // rounded rects
    float thickness = 0;      // outlines
    float inner_ratio = 0;    // arcs: inner radius over outer radius (0 is a pie slice)
    float start_angle = 0;    // arcs: radians, clockwise from +x on screen
    float sweep = 0;          // arcs: radians, clockwise when positive

    PixelRect rect;  // clip rectangle, text box
    float text_size = 0;
    bool text_gradient = false;  // text: colour at top/left, color2 at bottom/right
    // Text: a rim this many pixels wide around the glyphs, drawn under them (0: none).
    float outline_width = 0;
    Color outline_color;

    std::uint32_t first = 0, count = 0;  // points (polylines, polygons) or stops (gradients)
    std::uint32_t text_first = 0, text_count = 0;
};

// The target, the part of it the game fills and the part clear of notches and rounded
// corners: what a front end renders into and hands to the game as its screen.
struct Frame {
    Vec2 target_size{540, 960};           // pixels
    PixelRect viewport{0, 0, 540, 960};   // the game's picture inside the target
    PixelRect safe_area{0, 0, 540, 960};  // inside the target, pixels
    Color bar_color{0.02f, 0.02f, 0.03f, 1};

    // The frame of a target of `target_size` pixels whose edges lose `safe_insets` pixels to a
    // notch, rounded corners or system bars (a page's env(safe-area-inset-*), scaled to device
    // pixels). The game fills the whole target in any portrait shape from 9:21 to 3:4 (the
    // canvas grows taller or wider than 1080 x 1920 to match); beyond that it keeps the nearest
    // of those shapes, centred, with bars around it. A 9:16 target gives a 1080 x 1920 canvas
    // exactly. Every front end builds its frame here and hands it to the game as well
    // (app::Session::set_screen), so the pointer maps exactly as the picture is drawn.
    // Insets that are negative or not numbers count as 0. For a page, in device pixels:
    //     Frame f = Frame::fit({css_w * dpr, css_h * dpr},
    //                          {top * dpr, right * dpr, bottom * dpr, left * dpr});
    //     session.set_screen(f);              // again whenever the page's size changes
    //     canvas point of a pointer = engine::CanvasFit(f.viewport).to_canvas(pixel), which
    //     goes to session.push_input; build_draw_list(scene, list, f) paints the same frame.
    static Frame fit(Vec2 target_size, engine::SafeInsets safe_insets = {});

    // The canvas for this viewport: its size in canvas points, target pixels per canvas point.
    Vec2 canvas_size() const { return engine::CanvasFit(viewport).size(); }
    float canvas_scale() const { return engine::CanvasFit(viewport).scale(); }
    // A canvas of `size` points lands centred in the viewport at one scale (the canvas's own
    // size, so a canvas not yet fitted to this screen still draws whole).
    float canvas_scale(Vec2 size) const;
    Vec2 canvas_to_target(Vec2 canvas_point, Vec2 size) const;
    Vec2 canvas_to_target(Vec2 canvas_point) const {
        return canvas_to_target(canvas_point, canvas_size());
    }
};

// Working space that build_draw_list keeps between frames.
struct BuildScratch;

class DrawList {
public:
    DrawList();
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;
    DrawList(DrawList&&) noexcept;
    DrawList& operator=(DrawList&&) noexcept;

    // Empties the list and keeps the storage.
    void clear();
    void reserve(std::size_t commands, std::size_t points, std::size_t text_bytes);

    // --- adding shapes
    void clear_target(Color color);
    void clip(const PixelRect& rect);
    void clip_reset();
    void fill_ellipse(Vec2 center, Vec2 size, Color color, float rotation = 0);
    void fill_circle(Vec2 center, float radius, Color color) {
        fill_ellipse(center, {radius * 2, radius * 2}, color);
    }
    void stroke_ellipse(Vec2 center, Vec2 size, float thickness, Color color, float rotation = 0);
    void stroke_circle(Vec2 center, float radius, float thickness, Color color) {
        stroke_ellipse(center, {radius * 2, radius * 2}, thickness, color);
    }
    void fill_arc(Vec2 center, Vec2 size, float inner_ratio, float start_angle, float sweep,
                  Color color, float rotation = 0);
    void fill_rounded_rect(Vec2 center, Vec2 size, float corner_radius, Color color,
                           float rotation = 0);
    void stroke_rounded_rect(Vec2 center, Vec2 size, float corner_radius, float thickness,
                             Color color, float rotation = 0);
    void fill_rect(const PixelRect& r, Color color) {
        fill_rounded_rect(r.center(), {r.w, r.h}, 0, color);
    }
    // A rectangle (or, with a corner radius, a rounded one) coloured along the stops, each
    // multiplied by `tint`.
    void fill_gradient(Vec2 center, Vec2 size, GradientDirection direction,
                       std::span<const GradientStop> stops, Color tint = {1, 1, 1, 1},
                       float rotation = 0, float corner_radius = 0);
    // Polyline points; width and colour run from point to point.
    void polyline(std::span<const PathPoint> points, bool closed = false);
    // Starts a polyline and returns it to append points with add_point() (no temporary array).
    void begin_polyline(bool closed = false);
    void begin_polygon();
    void add_point(Vec2 p, float width, Color color);
    void add_point(Vec2 p, Color color) { add_point(p, 0, color); }
    // Ends the shape begun last; drops it when it has too few points.
    void end_shape();
    void fill_polygon(std::span<const Vec2> points, Color color);
    void fill_triangle(Vec2 a, Vec2 b, Vec2 c, Color color);
    void text(std::string_view s, const PixelRect& box, float size_px, Color color,
              TextAlign align = TextAlign::Center, bool bold = false);
    // The text coloured `from` at the top (or left) to `to` at the bottom (or right).
    void text_gradient(std::string_view s, const PixelRect& box, float size_px, Color from,
                       Color to, GradientDirection direction, TextAlign align = TextAlign::Center,
                       bool bold = false);

    // Gives the text added last a rim `width` pixels wide around its glyphs.
    void outline_last_text(float width, Color color);

    // The command added last, to adjust what the adders above do not take (text rotation).
    Command* last() { return commands_.empty() ? nullptr : &commands_.back(); }

    // --- reading
    const std::vector<Command>& commands() const { return commands_; }
    std::size_t size() const { return commands_.size(); }
    bool empty() const { return commands_.empty(); }
    const Command& operator[](std::size_t i) const { return commands_[i]; }
    std::span<const PathPoint> points(const Command& c) const {
        return {points_.data() + c.first, c.count};
    }
    std::span<const GradientStop> stops(const Command& c) const {
        return {stops_.data() + c.first, c.count};
    }
    std::string_view text(const Command& c) const {
        return std::string_view(text_).substr(c.text_first, c.text_count);
    }
    // Total capacity in bytes, to check that steady frames do not grow it.
    std::size_t capacity_bytes() const;

    BuildScratch& scratch() { return *scratch_; }

    // --- shapes kept from the list's previous build: build_draw_list copies the shapes of an
    // element whose inputs did not change instead of working them out again.
    struct Mark {
        std::uint32_t commands = 0, points = 0, stops = 0, text = 0;
    };
    Mark mark() const {
        if (pending_) return shifted(pending_to_);
        return {static_cast<std::uint32_t>(commands_.size()),
                static_cast<std::uint32_t>(points_.size()),
                static_cast<std::uint32_t>(stops_.size()),
                static_cast<std::uint32_t>(text_.size())};
    }
    bool shape_open() const { return open_shape_; }
    // Which content the list holds: every clear() starts a new one.
    std::uint64_t generation() const { return generation_; }
    // The content set aside by the last begin_build(), and which one it was.
    std::uint64_t previous_generation() const { return previous_generation_; }
    // Sets the list's content aside as the previous build and empties the list.
    void begin_build();
    // Appends the previous build's shapes between two of its marks; false (and nothing
    // added) when they are not there. The copy may wait for the next shape added or
    // finish_build(), which a build calls last: marks count it already.
    bool copy_previous(const Mark& from, const Mark& to) {
        const Mark& end = previous_end_;
        // One branch for the checks: the copy is asked for on every kept element.
        const bool inside = (from.commands <= to.commands) & (to.commands <= end.commands) &
                            (from.points <= to.points) & (to.points <= end.points) &
                            (from.stops <= to.stops) & (to.stops <= end.stops) &
                            (from.text <= to.text) & (to.text <= end.text);
        // Runs of unchanged shapes lie one after another in both builds: copied in one go.
        if (pending_ & inside & (pending_to_.commands == from.commands) &
            (pending_to_.points == from.points) & (pending_to_.stops == from.stops) &
            (pending_to_.text == from.text)) {
            pending_to_ = to;
            return true;
        }
        if (open_shape_ || !inside) return false;
        start_copy(from, to);
        return true;
    }
    // The same, and the marks move to where the copy puts the shapes.
    bool copy_previous_here(Mark& from, Mark& to) {
        if (!copy_previous(from, to)) return false;
        from = shifted(from);
        to = shifted(to);
        return true;
    }
    void finish_build();

private:
    Command& push(CommandKind kind);
    void start_copy(const Mark& from, const Mark& to);
    std::vector<Command> commands_;
    std::vector<PathPoint> points_;
    std::vector<GradientStop> stops_;
    std::string text_;
    std::unique_ptr<BuildScratch> scratch_;
    bool open_shape_ = false;
    std::uint64_t generation_ = 1, previous_generation_ = 0;
    bool pending_ = false;  // a copy from the previous build not made yet
    Mark pending_from_, pending_to_;
    // Where the pending copy puts a mark of the previous build: added with unsigned wrap.
    Mark pending_shift_;
    Mark shifted(const Mark& m) const {
        return {m.commands + pending_shift_.commands, m.points + pending_shift_.points,
                m.stops + pending_shift_.stops, m.text + pending_shift_.text};
    }
    Mark previous_end_;  // the sizes of the previous build
    std::vector<Command> previous_commands_;
    std::vector<PathPoint> previous_points_;
    std::vector<GradientStop> previous_stops_;
    std::string previous_text_;
};

// Builds the frame of `scene` into `out` (cleared first). Reads the scene only.
//   1. The main camera's background colour over the whole target.
//   2. The world through the main camera: active objects with a Visual, trail lines and
//      playing particle effects, by Visual::sort_order and then far to near, fogged by depth.
//      Figures are posed from the AnimationController on their object (or a parent).
//   3. Every canvas by sort order (ties in scene order), its tree depth-first: parents under
//      children, earlier siblings under later ones; inactive objects and disabled components
//      are skipped, alpha is multiplied down the UiGroups. Canvas points map onto the
//      letterboxed viewport, as the pointer does. Trails and bursts inside a canvas tree draw
//      in its place in the tree; world trails lying on or in front of a canvas placed in the
//      world (the trace between the dots) draw right after that canvas.
//      A canvas whose object carries a Visual of kind Canvas is a label in the world instead:
//      it is projected through the camera and sorted with the world in step 2.
//   4. Letterbox bars over whatever spilled outside the viewport.
// The camera's on_pre_render / on_post_render hooks run just before and after its picture.
void build_draw_list(const engine::Scene& scene, DrawList& out, const Frame& frame);
// The same through another camera than the main one (a second view of the scene).
void build_draw_list(const engine::Scene& scene, DrawList& out, const Frame& frame,
                     engine::Camera& camera);

}  // namespace render
