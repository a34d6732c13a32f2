#include "content/ui_build.hpp"

#include "content/look.hpp"

namespace content {

using engine::Color;
using engine::SceneObject;
using engine::UiImage;
using engine::UiRect;
using engine::UiText;
using engine::Vec2;

// Children of a full-canvas panel are placed by their centre in canvas pixels.
SceneObject& ui_object(SceneObject& parent, const std::string& name, Vec2 center, Vec2 size) {
    SceneObject& o = parent.create_child(name);
    auto& r = o.add_component<UiRect>();
    // Anchor at the parent's top-left corner; y grows downwards in canvas pixels.
    r.set_anchors({0, 1}, {0, 1});
    r.set_pivot({0.5f, 0.5f});
    r.set_size(size);
    r.set_anchored_position({center.x, -center.y});
    return o;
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
    img.raycast_target = raycast;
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
