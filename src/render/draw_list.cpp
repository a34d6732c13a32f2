/*
 * Records a picture as a flat list of commands and works out how a canvas maps onto the target.
 * Points, gradient stops and text lie in shared arrays, and a command refers to its part by a
 * first index and a count. begin_build keeps the finished list as the previous one, so that
 * start_copy can take a span of it over into the new list instead of drawing it again. That copy
 * is only noted at first; finish_build carries it out before the next command is pushed or the
 * next build begins.
 */
#include "render/draw_list.hpp"

#include <algorithm>

#include "render/build_scratch.hpp"
#include "render/letterbox.hpp"

namespace render {

Frame Frame::fit(Vec2 target_size, engine::SafeInsets in) {
    Frame f;
    f.target_size = target_size;
    f.viewport = engine::CanvasFit::game_area_in(target_size);
    // Negative and NaN insets count as 0, so they can't make the safe area larger than the target.
    auto clean = [](float v) { return v > 0 ? v : 0.0f; };  // NaN too
    const float left = clean(in.left), top = clean(in.top);
    // A target 1000 wide with insets 30 and 20 leaves 950, starting at 30. Insets that take up
    // more than the target leave 0.
    const float w = std::max(0.0f, target_size.x - left - clean(in.right));
    const float h = std::max(0.0f, target_size.y - top - clean(in.bottom));
    // The corner is held to the target's edge: with a left inset of 150 on a width of 100, the
    // area is empty and starts at 100.
    f.safe_area = {std::min(left, target_size.x), std::min(top, target_size.y), w, h};
    return f;
}

float Frame::canvas_scale(Vec2 size) const {
    // An empty or NaN size gives 1, which also avoids a division by zero below.
    if (!(size.x > 0) || !(size.y > 0)) return 1;
    // The smaller ratio lets the whole canvas fit: 1080x2400 in a 540x960 viewport gives min(0.5,
    // 0.4) = 0.4.
    const float s = std::min(viewport.w / size.x, viewport.h / size.y);
    // An empty viewport also falls back to 1, so a caller may divide by the scale.
    return s > 0 ? s : 1;
}

Vec2 Frame::canvas_to_target(Vec2 p, Vec2 size) const {
    const float s = canvas_scale(size);
    // Centres the scaled canvas in the viewport: 1080 units at 0.4 cover 432 of 540 pixels, so x =
    // 0 lands 54 pixels in from the left.
    return {viewport.x + (viewport.w - size.x * s) * 0.5f + p.x * s,
            viewport.y + (viewport.h - size.y * s) * 0.5f + p.y * s};
}

DrawList::DrawList() : scratch_(std::make_unique<BuildScratch>()) {
    reserve(512, 2048, 2048);
}
// These are defaulted here rather than in the header because deleting the scratch needs the
// complete BuildScratch.
DrawList::~DrawList() = default;
DrawList::DrawList(DrawList&&) noexcept = default;
DrawList& DrawList::operator=(DrawList&&) noexcept = default;

void DrawList::clear() {
    // A new number for the new content, so a span kept under the old one can be told apart from
    // it.
    ++generation_;
    // Drops a noted copy without carrying it out; begin_build therefore finishes it before coming
    // here.
    pending_ = false;
    commands_.clear();
    points_.clear();
    stops_.clear();
    text_.clear();
    open_shape_ = false;
}

void DrawList::reserve(std::size_t commands, std::size_t points, std::size_t text_bytes) {
    commands_.reserve(commands);
    points_.reserve(points);
    // Stops get a smaller share than points: 2048 points reserve 2048 / 8 + 16 = 272 stops.
    stops_.reserve(points / 8 + 16);
    text_.reserve(text_bytes);
}

std::size_t DrawList::capacity_bytes() const {
    // Counts the buffers of both the current and the previous list, but not the scratch lists.
    return (commands_.capacity() + previous_commands_.capacity()) * sizeof(Command) +
           (points_.capacity() + previous_points_.capacity()) * sizeof(PathPoint) +
           (stops_.capacity() + previous_stops_.capacity()) * sizeof(GradientStop) +
           text_.capacity() + previous_text_.capacity();
}

void DrawList::begin_build() {
    // Must come before the swaps, as a noted copy still reads the previous buffers.
    finish_build();
    if (open_shape_) end_shape();
    // Swapping keeps the memory of both lists in use: the older buffers come back as the current
    // ones, and clear() empties them.
    commands_.swap(previous_commands_);
    points_.swap(previous_points_);
    stops_.swap(previous_stops_);
    text_.swap(previous_text_);
    // Taken before clear() moves the number on, so it names the content just put aside.
    previous_generation_ = generation_;
    previous_end_ = {static_cast<std::uint32_t>(previous_commands_.size()),
                     static_cast<std::uint32_t>(previous_points_.size()),
                     static_cast<std::uint32_t>(previous_stops_.size()),
                     static_cast<std::uint32_t>(previous_text_.size())};
    clear();
}

// `from` and `to` are positions in the previous list. No shape may be open here, since add_point
// and end_shape work on the last command and finish_build appends behind it.
void DrawList::start_copy(const Mark& from, const Mark& to) {
    finish_build();
    pending_ = true;
    pending_from_ = from;
    pending_to_ = to;
    // Target position minus source position, in unsigned arithmetic that may wrap: from 10 to 4
    // the shift is 2^32 - 6, and 10 plus that is 4 again.
    pending_shift_ = {static_cast<std::uint32_t>(commands_.size()) - from.commands,
                      static_cast<std::uint32_t>(points_.size()) - from.points,
                      static_cast<std::uint32_t>(stops_.size()) - from.stops,
                      static_cast<std::uint32_t>(text_.size()) - from.text};
}

void DrawList::finish_build() {
    if (!pending_) return;
    pending_ = false;
    const Mark from = pending_from_, to = pending_to_;
    // The sizes before anything is appended, which is where the copied points, stops and text will
    // begin.
    const auto points = static_cast<std::uint32_t>(points_.size());
    const auto stops = static_cast<std::uint32_t>(stops_.size());
    const auto text = static_cast<std::uint32_t>(text_.size());
    const std::size_t at = commands_.size();
    commands_.insert(commands_.end(), previous_commands_.begin() + from.commands,
                     previous_commands_.begin() + to.commands);
    for (std::size_t i = at; i < commands_.size(); ++i) {
        Command& c = commands_[i];
        switch (c.kind) {
            case CommandKind::Polyline:
            case CommandKind::Polygon:
                // Moves the index from the old array to the new one: first 40 in a span starting
                // at 30, copied behind 5 points, becomes 15.
                c.first = c.first - from.points + points;
                break;
            case CommandKind::Gradient:
                c.first = c.first - from.stops + stops;
                break;
            case CommandKind::Text:
                c.text_first = c.text_first - from.text + text;
                break;
            // The other kinds hold all their data in the command itself.
            default:
                break;
        }
    }
    if (to.points > from.points)
        points_.insert(points_.end(), previous_points_.begin() + from.points,
                       previous_points_.begin() + to.points);
    if (to.stops > from.stops)
        stops_.insert(stops_.end(), previous_stops_.begin() + from.stops,
                      previous_stops_.begin() + to.stops);
    if (to.text > from.text) text_.append(previous_text_, from.text, to.text - from.text);
}

Command& DrawList::push(CommandKind kind) {
    // A noted copy goes in first, so commands stay in drawing order. The open shape is ended next,
    // while it is still the last command.
    if (pending_) finish_build();
    if (open_shape_) end_shape();
    // Starts from a default Command, so callers set only what their kind uses. The reference holds
    // until commands_ next grows or is cleared.
    Command& c = commands_.emplace_back();
    c.kind = kind;
    return c;
}

void DrawList::clear_target(Color color) {
    push(CommandKind::Clear).color = color;
}

void DrawList::clip(const PixelRect& rect) {
    push(CommandKind::Clip).rect = rect;
}

void DrawList::clip_reset() {
    push(CommandKind::ClipReset);
}

void DrawList::fill_ellipse(Vec2 center, Vec2 size, Color color, float rotation) {
    Command& c = push(CommandKind::Ellipse);
    c.center = center;
    c.size = size;
    c.color = color;
    c.rotation = rotation;
}

void DrawList::stroke_ellipse(Vec2 center, Vec2 size, float thickness, Color color,
                              float rotation) {
    Command& c = push(CommandKind::EllipseOutline);
    c.center = center;
    c.size = size;
    c.thickness = thickness;
    c.color = color;
    c.rotation = rotation;
}

void DrawList::fill_arc(Vec2 center, Vec2 size, float inner_ratio, float start_angle, float sweep,
                        Color color, float rotation) {
    Command& c = push(CommandKind::Arc);
    c.center = center;
    c.size = size;
    c.inner_ratio = inner_ratio;
    c.start_angle = start_angle;
    c.sweep = sweep;
    c.color = color;
    c.rotation = rotation;
}

void DrawList::fill_rounded_rect(Vec2 center, Vec2 size, float corner_radius, Color color,
                                 float rotation) {
    Command& c = push(CommandKind::RoundedRect);
    c.center = center;
    c.size = size;
    c.corner_radius = corner_radius;
    c.color = color;
    c.rotation = rotation;
}

void DrawList::stroke_rounded_rect(Vec2 center, Vec2 size, float corner_radius, float thickness,
                                   Color color, float rotation) {
    Command& c = push(CommandKind::RoundedRectOutline);
    c.center = center;
    c.size = size;
    c.corner_radius = corner_radius;
    c.thickness = thickness;
    c.color = color;
    c.rotation = rotation;
}

void DrawList::fill_gradient(Vec2 center, Vec2 size, GradientDirection direction,
                             std::span<const GradientStop> stops, Color tint, float rotation,
                             float corner_radius) {
    Command& c = push(CommandKind::Gradient);
    c.center = center;
    c.size = size;
    c.gradient_direction = direction;
    c.color = tint;
    c.rotation = rotation;
    c.corner_radius = corner_radius;
    // Read after push, which may itself append stops from a noted copy. `stops` must not view this
    // list's own array, as the insert below may move it.
    c.first = static_cast<std::uint32_t>(stops_.size());
    c.count = static_cast<std::uint32_t>(stops.size());
    stops_.insert(stops_.end(), stops.begin(), stops.end());
}

void DrawList::polyline(std::span<const PathPoint> points, bool closed) {
    Command& c = push(CommandKind::Polyline);
    c.closed = closed;
    c.first = static_cast<std::uint32_t>(points_.size());
    // The count is stored as given; the minimum that end_shape applies is for shapes built point
    // by point.
    c.count = static_cast<std::uint32_t>(points.size());
    points_.insert(points_.end(), points.begin(), points.end());
}

void DrawList::begin_polyline(bool closed) {
    Command& c = push(CommandKind::Polyline);
    c.closed = closed;
    c.first = static_cast<std::uint32_t>(points_.size());
    // Set after push, which would otherwise end this very shape.
    open_shape_ = true;
}

void DrawList::begin_polygon() {
    Command& c = push(CommandKind::Polygon);
    c.first = static_cast<std::uint32_t>(points_.size());
    open_shape_ = true;
}

void DrawList::add_point(Vec2 p, float width, Color color) {
    // Points given while no shape is open are ignored.
    if (!open_shape_) return;
    points_.push_back({p, width, color});
    ++commands_.back().count;
}

void DrawList::end_shape() {
    if (!open_shape_) return;
    open_shape_ = false;
    const Command& c = commands_.back();
    // A polygon needs three points and a line two; a shape with fewer is taken out again.
    std::uint32_t need = c.kind == CommandKind::Polygon ? 3 : 2;
    if (c.count < need) {
        // Its points are the last in the array, so cutting back to `first` removes just them: a
        // polygon with first 10 and 2 points shrinks the array from 12 to 10.
        points_.resize(c.first);
        commands_.pop_back();
    }
}

void DrawList::fill_polygon(std::span<const Vec2> points, Color color) {
    // Goes through the open shape, so fewer than three points leave no command behind.
    begin_polygon();
    for (Vec2 p : points)
        add_point(p, color);
    end_shape();
}

void DrawList::fill_triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
    begin_polygon();
    add_point(a, color);
    add_point(b, color);
    add_point(c, color);
    end_shape();
}

void DrawList::text(std::string_view s, const PixelRect& box, float size_px, Color color,
                    TextAlign align, bool bold) {
    if (s.empty()) return;
    Command& c = push(CommandKind::Text);
    c.rect = box;
    c.center = box.center();
    c.text_size = size_px;
    c.color = color;
    // Both colours start out equal; text_gradient changes the second one afterwards.
    c.color2 = color;
    c.align = align;
    c.bold = bold;
    // Offset and count are in bytes, not characters.
    c.text_first = static_cast<std::uint32_t>(text_.size());
    c.text_count = static_cast<std::uint32_t>(s.size());
    text_.append(s);
}

void DrawList::text_gradient(std::string_view s, const PixelRect& box, float size_px, Color from,
                             Color to, GradientDirection direction, TextAlign align, bool bold) {
    // Checked here as well, because text() adds no command for an empty string and back() would
    // then be some earlier command.
    if (s.empty()) return;
    text(s, box, size_px, from, align, bold);
    Command& c = commands_.back();
    c.color2 = to;
    c.text_gradient = true;
    c.gradient_direction = direction;
}

void DrawList::outline_last_text(float width, Color color) {
    // Does nothing unless the newest command is text, so it has to follow the text call directly.
    if (commands_.empty() || commands_.back().kind != CommandKind::Text) return;
    Command& c = commands_.back();
    // A negative width becomes 0.
    c.outline_width = std::max(width, 0.0f);
    c.outline_color = color;
}

}  // namespace render
