#include "content/ui_build.hpp"

#include "content/look.hpp"

namespace content {

using engine::Color;
using engine::SceneObject;
using engine::UiImage;
using engine::UiRect;
using engine::UiText;
using engine::Vec2;

namespace {

constexpr Vec2 kReference = engine::Canvas::kReferenceSize;

// Whether the rect takes the canvas's size: the canvas root, or rects stretched over it.
bool follows_screen(const UiRect* r) {
    for (; r; r = r->parent_rect()) {
        if (r->get_component<engine::Canvas>()) return true;
        if (r->anchor_min() != Vec2{0, 0} || r->anchor_max() != Vec2{1, 1} ||
            r->size_delta() != Vec2{0, 0})
            return false;
    }
    return false;
}

}  // namespace

// Children of a rect with a size of its own are placed from its top-left corner. Children of
// a panel are placed in the reference layout, which stays centred on a screen of another
// shape until pin() holds them to an edge.
SceneObject& ui_object(SceneObject& parent, const std::string& name, Vec2 center, Vec2 size) {
    SceneObject& o = parent.create_child(name);
    auto& r = o.add_component<UiRect>();
    // Each setter lays the rect out again: what a new rect already has is not set twice, and
    // the rest is set at once.
    const Vec2 middle{0.5f, 0.5f};
    if (r.pivot() != middle) r.set_pivot(middle);
    if (follows_screen(parent.get_component<UiRect>()))
        // Anchors at one point: the size is the size delta, with no need to ask the parent's.
        r.set_frame(middle, middle, size,
                    {center.x - kReference.x * 0.5f, kReference.y * 0.5f - center.y});
    else
        // y grows downwards in canvas pixels.
        r.set_frame({0, 1}, {0, 1}, size, {center.x, -center.y});
    return o;
}

void pin(SceneObject& o, PinX x, PinY y, bool safe) {
    auto* r = o.get_component<UiRect>();
    if (!r || r->anchor_min() != r->anchor_max()) return;
    // The element's centre and size in the reference layout, y down.
    const Vec2 a = r->anchor_min();
    const Vec2 ap = r->anchored_position();
    const Vec2 size = r->rect_size();
    const Vec2 c{a.x * kReference.x + ap.x, (1 - a.y) * kReference.y - ap.y};
    Vec2 min, max, pos, delta = size;
    switch (x) {
        case PinX::Left:
            min.x = max.x = 0, pos.x = c.x;
            break;
        case PinX::Center:
            min.x = max.x = 0.5f, pos.x = c.x - kReference.x * 0.5f;
            break;
        case PinX::Right:
            min.x = max.x = 1, pos.x = c.x - kReference.x;
            break;
        case PinX::Stretch:
            min.x = 0, max.x = 1, pos.x = c.x - kReference.x * 0.5f;
            delta.x = size.x - kReference.x;
            break;
    }
    switch (y) {
        case PinY::Top:
            min.y = max.y = 1, pos.y = -c.y;
            break;
        case PinY::Middle:
            min.y = max.y = 0.5f, pos.y = kReference.y * 0.5f - c.y;
            break;
        case PinY::Bottom:
            min.y = max.y = 0, pos.y = kReference.y - c.y;
            break;
        case PinY::Stretch:
            min.y = 0, max.y = 1, pos.y = kReference.y * 0.5f - c.y;
            delta.y = size.y - kReference.y;
            break;
    }
    r->set_pivot({0.5f, 0.5f});
    r->set_frame(min, max, delta, pos);
    r->set_in_safe_area(safe);
}

void fill_screen(SceneObject& o) {
    pin(o, PinX::Stretch, PinY::Stretch, false);
}

SceneObject& ui_stretched(SceneObject& parent, const std::string& name) {
    SceneObject& o = parent.create_child(name);
    o.add_component<UiRect>().stretch_to_parent();
    return o;
}

UiImage& ui_image(SceneObject& parent, const std::string& name, Vec2 center, Vec2 size, Color color,
                  const std::string& sprite, bool raycast) {
    SceneObject& o = ui_object(parent, name, center, size);
    auto& img = o.add_component<UiImage>();
    img.color = color;
    img.sprite = sprite;
    img.set_raycast_target(raycast);
    return img;
}

UiText& ui_text(SceneObject& parent, const std::string& name, Vec2 center, Vec2 size,
                const std::string& text, float font_size, Color color, bool bold) {
    SceneObject& o = ui_object(parent, name, center, size);
    auto& t = o.add_component<UiText>();
    t.text = text;
    t.font_size = font_size;
    t.color = color;
    t.bold = bold;
    return t;
}

SceneObject& dot_grid(SceneObject& parent, const std::string& name, Vec2 center, float spacing,
                      float dot, float child, bool touchable) {
    float side = spacing * 2 + dot;
    SceneObject& grid = ui_object(parent, name, center, {side, side});
    for (int i = 0; i < 9; ++i) {
        int row = i / 3, col = i % 3;
        Vec2 c{side / 2 + (col - 1) * spacing, side / 2 + (row - 1) * spacing};
        UiImage& img = ui_image(grid, "Dot_" + std::to_string(i + 1), c, {dot, dot}, look::kDotIdle,
                                "circle", touchable);
        img.object().set_tag("Dot");
        ui_image(img.object(), "Child", {dot / 2, dot / 2}, {child, child}, look::kHint, "ring");
    }
    return grid;
}

}  // namespace content
