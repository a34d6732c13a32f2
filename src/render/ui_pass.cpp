// The interface pass: each canvas's tree of images, texts, trails and bursts, with its groups.

#include <array>

#include "render/scene_drawer.hpp"

namespace render::detail {

// Draws one canvas, on the screen or standing in the world. The mapping lives on this stack frame
// and map_ points to it only until draw_tree returns; draw_tree, the image, text, trail and
// particle methods and canvas_px all read it, so none of them can run outside that span. A world
// canvas draws nothing while the projector is not valid.
void SceneDrawer::draw_canvas(const engine::Canvas& canvas, bool world) {
    const engine::SceneObject& root = canvas.object();
    CanvasMap map;
    map.frame = &frame_;
    map.canvas = &canvas;
    map.projector = &proj_;
    map.world = world;
    if (world) {
        if (!proj_.valid) return;
        map.root_world = root.transform().world_matrix();
    }
    Mat4 root_world = world ? map.root_world : root.transform().world_matrix();
    map.root_inverse = root_world.inverse_affine();
    if (!world) map.fit_screen();
    map_ = &map;
    // Groups on the canvas's own object and on each of its ancestors are multiplied in here.
    // draw_tree therefore takes this value as it is for node 0 and applies groups itself only from
    // node 1 on; counting them in both places would fade the root twice.
    float alpha = 1;
    for (const engine::Transform* t = &root.transform(); t; t = t->parent())
        alpha *= group_alpha(t->object());
    draw_tree(tree_of(canvas), alpha);
    map_ = nullptr;
}

// Finds the flat list of a canvas's active objects, building it again only when the scene's
// structure version or the canvas's handle differs. The handle is compared as well as the address
// because a new canvas can be made where a destroyed one stood, and its list would then point to
// objects that are gone.
UiTree& SceneDrawer::tree_of(const engine::Canvas& canvas) {
    const std::uint64_t structure = canvas.scene().structure_version();
    UiTree* tree = nullptr;
    for (UiTree& t : scratch_.trees)
        if (t.canvas == &canvas) tree = &t;
    if (!tree) tree = &scratch_.trees.emplace_back();
    const engine::Handle h = canvas.handle();
    if (tree->canvas == &canvas && tree->structure == structure && tree->handle.index == h.index &&
        tree->handle.generation == h.generation)
        return *tree;
    tree->canvas = &canvas;
    tree->handle = h;
    tree->structure = structure;
    tree->nodes.clear();
    tree->groups.clear();
    tree->effects.clear();
    add_nodes(*tree, canvas.object(), 0);
    // Most changes of shape switch a few objects on or off: the others keep what they worked
    // out, found by their transform in the old order.
    auto& old = scratch_.old_state;
    old.swap(tree->state);
    tree->state.clear();
    tree->state.resize(tree->nodes.size());
    // Both lists are in tree order, so the search resumes after the last match. Old A B C D
    // against new A C D: A takes 0, C skips B and takes 2, D takes 3. A transform with no match
    // leaves `next` alone and gets a fresh state, as does one that moved ahead of an already
    // matched sibling.
    std::size_t next = 0;
    for (std::size_t i = 0; i < tree->nodes.size(); ++i) {
        const engine::Transform* t = tree->nodes[i].transform;
        for (std::size_t k = next; k < old.size(); ++k)
            if (old[k].transform == t) {
                tree->state[i] = std::move(old[k]);
                next = k + 1;
                break;
            }
        // Set for matched and fresh states alike, since the next rebuild finds a state by this
        // pointer.
        tree->state[i].transform = t;
    }
    // Tells the next draw_tree to work out every matrix and to compare image bounds by value,
    // because stamps and the shared size count say nothing about a state that has just been paired
    // with a node.
    tree->carried = true;
    return *tree;
}

// Appends an object and its active descendants depth first, a parent before its children.
// draw_tree needs that order: it reads the parent's matrix and alpha from a lower index, and it
// emits parents before children. An inactive object drops its whole subtree.
void SceneDrawer::add_nodes(UiTree& tree, const engine::SceneObject& obj, std::uint32_t parent) {
    if (!obj.active_in_hierarchy()) return;
    const auto index = static_cast<std::uint32_t>(tree.nodes.size());
    UiNode n;
    n.transform = &obj.transform();
    // The root is its own parent, index 0; draw_tree handles node 0 apart and does not follow it.
    n.parent = tree.nodes.empty() ? index : parent;
    // Groups and effects of all nodes share two arrays, and a node owns the range from first to
    // end. The ranges stay unbroken because a node's components are all gathered before the
    // recursion into its children adds more.
    n.groups_first = static_cast<std::uint32_t>(tree.groups.size());
    n.effects_first = static_cast<std::uint32_t>(tree.effects.size());
    for (const auto& up : obj.components()) {
        const engine::Component* c = up.get();
        const Role role = role_of(*c);
        if (role == Role::Rect) {
            n.rect = as<engine::UiRect>(c);
            continue;
        }
        if (role == Role::Group) {
            if (c->enabled()) tree.groups.push_back(as<engine::UiGroup>(c));
            continue;
        }
        if (!c->is_active_and_enabled()) continue;
        switch (role) {
            case Role::Image:
                // The first active image or text on an object wins, while for gradients the last
                // one does. A rect is taken whether or not it is enabled.
                if (!n.image) n.image = as<engine::UiImage>(c);
                break;
            case Role::Text:
                if (!n.text) n.text = as<engine::UiText>(c);
                break;
            case Role::Gradient:
                n.gradient = as<engine::UiGradient>(c);
                break;
            case Role::Trail:
            case Role::Particles:
                tree.effects.push_back(c);
                break;
            default:
                break;
        }
    }
    n.groups_end = static_cast<std::uint32_t>(tree.groups.size());
    n.effects_end = static_cast<std::uint32_t>(tree.effects.size());
    tree.nodes.push_back(n);
    for (const engine::Transform* child : obj.transform().children())
        add_nodes(tree, child->object(), index);
}

// Walks the flat list once in order, bringing each node's matrix and alpha up to date and then
// emitting its image, text and effects. Matrices are relative to the canvas object, not to the
// world, so moving the canvas itself leaves them unchanged.
void SceneDrawer::draw_tree(UiTree& tree, float root_alpha) {
    // A node's matrix is worked out again only when its transform or one above it changed
    // since the tree was drawn last; a kept image is copied only while its matrix and the
    // canvas's mapping are the ones it was drawn with.
    const std::uint64_t since = tree.stamp;
    // The previous draw's stamp, flag, viewport, canvas size and rect count are each read before
    // this draw's values replace them. Storing first would make every comparison match itself and
    // hide the changes.
    const bool carried = tree.carried;
    tree.stamp = engine::Transform::stamp_now();
    tree.carried = false;
    const bool on_screen = !map_->world;
    const Vec2 canvas_size = map_->canvas->size();
    const bool same_map = on_screen && tree.on_screen &&
                          same_words(tree.viewport, frame_.viewport) &&
                          same_words(tree.canvas_size, canvas_size);
    tree.on_screen = on_screen;
    tree.viewport = frame_.viewport;
    tree.canvas_size = canvas_size;
    // Every change that can change a rect's extent moves the rects' shared count; a tree
    // made again may hold new rects on old objects, which need not move it.
    const bool sizes_kept = !carried && tree.sizes == engine::UiRect::size_count();
    tree.sizes = engine::UiRect::size_count();
    auto& states = tree.state;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const UiNode& n = tree.nodes[i];
        UiNodeState& s = states[i];
        float alpha = root_alpha;
        if (i == 0) {
            // Node 0 is the canvas object, the origin of the space the other matrices are given
            // in; its own transform enters through the map instead.
            const Mat4 identity{};
            s.moved = !same_words(s.m, identity);
            s.m = identity;
        } else {
            const UiNodeState& up = states[n.parent];
            alpha = up.alpha;
            const engine::Transform* child = n.transform;
            if (carried || up.moved || child->own_stamp() > since) {
                Mat4 m;
                // Most rects only move their children: then the product is m with its origin
                // moved, a quarter of a full product.
                if (child->local_rotation() == Quat{} && child->local_scale() == Vec3{1, 1, 1}) {
                    // Without rotation or scale the parent's axes stay as they are and only
                    // elements 12 to 14, the origin, change. With a parent that scales by 2 and
                    // sits at x = 10, a child at x = 3 lands at 2 * 3 + 10 = 16.
                    const Vec3 t = child->local_position();
                    m = up.m;
                    for (int row = 0; row < 3; ++row)
                        m.m[12 + row] = up.m.m[row] * t.x + up.m.m[4 + row] * t.y +
                                        up.m.m[8 + row] * t.z + up.m.m[12 + row];
                } else {
                    m = up.m * child->local_matrix();
                }
                // Moved means that the values differ, not that they were worked out again. A
                // transform set to the place it already had keeps its image, and its children do
                // not have to be multiplied again on its account.
                s.moved = !same_words(m, s.m);
                if (s.moved) s.m = m;
            } else {
                s.moved = false;
            }
            float groups = 1;
            for (std::uint32_t g = n.groups_first; g < n.groups_end; ++g)
                groups *= tree.groups[g]->alpha();
            alpha *= groups;
        }
        s.alpha = alpha;
        // The matrix above is brought up to date even for a node too faint to draw, because the
        // next walk looks only for changes since this one. Skipping it would leave a node that
        // fades back in at its old place.
        if (alpha > 0.002f && n.rect) {
            // keep_image returns true when the image needs no more work, so draw_image runs only
            // when it is visible and could not be copied. Text, by contrast, is emitted on every
            // draw.
            if (n.image && !keep_image(n, s, same_map && !s.moved, sizes_kept)) draw_image(n, s);
            if (n.text) draw_text(*n.text, *n.rect, s.m, alpha, n.gradient);
        }
        if (n.effects_first != n.effects_end && alpha > 0.002f)
            for (std::uint32_t e = n.effects_first; e < n.effects_end; ++e) {
                const engine::Component* c = tree.effects[e];
                if (role_of(*c) == Role::Trail)
                    draw_trail_canvas(*as<engine::TrailLine>(c), s.m, alpha);
                else if (as<engine::ParticleEffect>(c)->is_playing())
                    draw_particles_canvas(*as<engine::ParticleEffect>(c), s.m, alpha);
            }
    }
}

// Product of the enabled groups on one object, or 1 without any. It serves the canvas object and
// its ancestors, which are looked up on every draw; groups further down are listed in the tree.
float SceneDrawer::group_alpha(const engine::SceneObject& obj) {
    float a = 1;
    for (const auto& up : obj.components())
        if (role_of(*up) == Role::Group && up->enabled())
            a *= as<engine::UiGroup>(up.get())->alpha();
    return a;
}

// Leaves the stops in scratch_.stops, clamped to 0..1 and ordered by position. The buffer is
// shared, so a result lasts only until the next call, and stops at the same position may come out
// in either order.
void SceneDrawer::sorted_stops(const engine::UiGradient& g) {
    auto& stops = scratch_.stops;
    stops.clear();
    for (const auto& s : g.stops)
        stops.push_back({engine::clamp01(s.position), s.color});
    std::sort(stops.begin(), stops.end(),
              [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
}

namespace {

// Gathers the settings an image was drawn with into one value that can be compared in one go. The
// gradient field is 0 for none and 1 plus the direction otherwise, so adding a gradient differs
// from any direction. Only the number of stops is held here; their contents are compared apart.
ImageLook look_of(const engine::UiImage& img, float alpha, const engine::UiGradient* gradient) {
    return {alpha,
            img.color,
            img.corner_radius,
            img.fill_amount,
            static_cast<int>(img.fill_method),
            img.fill_origin,
            img.fill_clockwise ? 1 : 0,
            gradient ? 1 + static_cast<int>(gradient->direction) : 0,
            static_cast<std::uint32_t>(gradient ? gradient->stops.size() : 0)};
}

}  // namespace

// Returns true if the image is dealt with, either because it is invisible or because last frame's
// output was copied. Each check guards something the shapes depend on: map and matrix (`kept`),
// bounds, look, sprite and gradient stops. A new setting that changes the drawing must join
// look_of or get a check here.
[[gnu::always_inline]] inline bool SceneDrawer::keep_image(const UiNode& n, UiNodeState& s,
                                                           bool kept, bool sizes_kept) {
    const engine::UiImage& img = *n.image;
    if (img.color.a * s.alpha <= 0.002f) return true;  // nothing to draw
    // An image that was invisible last frame still carries an older generation and fails here.
    // That matters because it may have moved while hidden, and `kept` covers only the step since
    // the last draw.
    if (!kept || s.span.generation != out_.previous_generation() || map_->world) return false;
    if (!sizes_kept) {
        ImageInputs now;
        n.rect->local_bounds(now.lo, now.hi);
        if (!same_words(now.lo, s.image.lo) || !same_words(now.hi, s.image.hi)) return false;
    }
    const engine::UiGradient* gradient = n.gradient;
    if (!same_words(look_of(img, s.alpha, gradient), s.image.look) ||
        !same_text(s.sprite, img.sprite))
        return false;
    // The looks are already equal, so both sides hold the same number of stops, and a count above
    // 0 means that there is a gradient. Stops are compared in the image's own order, before
    // sorting.
    if (const std::uint32_t stops = s.image.look.stops;
        stops != 0 &&
        std::memcmp(s.stops.data(), gradient->stops.data(), stops * sizeof(s.stops[0])) != 0)
        return false;
    if (!out_.copy_previous_here(s.span.from, s.span.to)) return false;
    // Moving the generation on lets the next frame copy this copy; otherwise an unchanged image
    // would be drawn afresh every second frame.
    s.span.generation = out_.generation();
    return true;
}

// Draws the image and records what keep_image needs next time: the bounds, the stretch of the draw
// list between two marks, the look, the sprite and the stops. All of them must describe this same
// drawing, so they are stored together.
void SceneDrawer::draw_image(const UiNode& n, UiNodeState& s) {
    const engine::UiImage& img = *n.image;
    const float alpha = s.alpha;
    if (img.color.a * alpha <= 0.002f) return;
    const engine::UiGradient* gradient = n.gradient;
    ImageInputs& in = s.image;
    n.rect->local_bounds(in.lo, in.hi);
    const DrawList::Mark start = out_.mark();
    draw_image_shapes(img, in.lo, in.hi, s.m, alpha, gradient);
    // Through the camera, which moves, images are drawn afresh.
    s.span.from = start;
    s.span.to = out_.mark();
    // Generation 0 marks a stretch as not to be copied. It is used for world canvases and when a
    // shape is still open at the end mark, since the stretch would then not hold whole shapes.
    s.span.generation = map_->world || out_.shape_open() ? 0 : out_.generation();
    in.look = look_of(img, alpha, gradient);
    s.sprite = img.sprite;
    if (gradient)
        s.stops.assign(gradient->stops.begin(), gradient->stops.end());
    else
        s.stops.clear();
}

void SceneDrawer::draw_image_shapes(const engine::UiImage& img, Vec2 lo, Vec2 hi, const Mat4& m,
                                    float alpha, const engine::UiGradient* gradient) {
    Color col = img.color;
    col.a *= alpha;
    if (col.a <= 0.002f) return;
    Placed p;
    if (!place_rect(*map_, m, lo, hi, p)) return;
    if (p.size.x < 0.05f || p.size.y < 0.05f) return;

    const std::string& sprite = img.sprite;
    // A sprite name that matches none of those below stays a rounded rectangle.
    Shape shape = Shape::Rounded;
    if (sprite.empty())
        shape = Shape::Rect;
    else if (sprite == "circle")
        shape = Shape::Circle;
    else if (sprite == "ring")
        shape = Shape::Ring;
    else if (sprite == "rounded")
        shape = Shape::Rounded;
    else if (sprite == "arrow")
        shape = Shape::Arrow;
    else if (sprite == "bar")
        shape = Shape::Bar;
    else if (sprite == "triangle")
        shape = Shape::Triangle;
    else if (sprite == "diamond")
        shape = Shape::Diamond;
    else if (sprite == "star")
        shape = Shape::Star;
    else if (sprite == "glow")
        shape = Shape::Glow;
    else if (sprite == "sun")
        shape = Shape::Sun;
    else if (sprite == "snowflake")
        shape = Shape::Snowflake;
    else if (sprite == "moon")
        shape = Shape::Moon;
    else if (sprite == "skull")
        shape = Shape::Skull;
    else if (sprite == "tick")
        shape = Shape::Tick;

    // Corner radii are given in canvas units and scaled to pixels. A rounded image without one
    // takes 18% of its shorter side, 7.2 for 100 by 40, and a bar takes half of it, 20, which
    // makes its ends full half circles.
    float radius = 0;
    if (shape == Shape::Rounded)
        radius = img.corner_radius > 0 ? img.corner_radius * p.scale
                                       : std::min(p.size.x, p.size.y) * 0.18f;
    else if (shape == Shape::Bar)
        radius = std::min(p.size.x, p.size.y) * 0.5f;
    else if (shape == Shape::Rect && img.corner_radius > 0)
        radius = img.corner_radius * p.scale;
    // 11% of the shorter side but at least 2 pixels: 4.4 for a 40 pixel ring, while a 10 pixel one
    // would get 1.1 and is raised to 2.
    float ring_width = std::max(2.0f, std::min(p.size.x, p.size.y) * 0.11f);

    float fill = img.fill_method == engine::FillMethod::None ? 1 : engine::clamp01(img.fill_amount);
    if (fill <= 0) return;

    if (fill < 1 && img.fill_method == engine::FillMethod::Radial360) {
        draw_radial(p, shape, img, fill, col, ring_width);
        return;
    }

    Vec2 center = p.center, size = p.size;
    bool clipped = false;
    // The cut part is centred first and then pushed to its edge by half of what was removed. A
    // width of 100 filled to 0.25 leaves 25 and a shift of 37.5, to the left for origin 0, so it
    // covers -50 to -25; origin 1 pushes it to the right.
    if (fill < 1) {
        // The filled part of the rectangle, along its own axes.
        bool horizontal = img.fill_method == engine::FillMethod::Horizontal;
        Vec2 ux{std::cos(p.rotation), std::sin(p.rotation)}, uy{-ux.y, ux.x};  // uy: down
        Vec2 cut = size;
        Vec2 shift;
        if (horizontal) {
            cut.x = size.x * fill;
            float dx = (size.x - cut.x) * 0.5f * (img.fill_origin == 1 ? 1.0f : -1.0f);
            shift = ux * dx;
        } else {
            cut.y = size.y * fill;
            // Origin 0 is the bottom: the filled part hugs the lower edge (screen +y).
            float dy = (size.y - cut.y) * 0.5f * (img.fill_origin == 1 ? -1.0f : 1.0f);
            shift = uy * dy;
        }
        // Rectangles and bars are simply drawn smaller. The other shapes would be squashed by
        // that, so they are drawn at full size behind a clip box.
        bool round = shape != Shape::Rect && shape != Shape::Rounded && shape != Shape::Bar;
        if (round) {
            if (std::fabs(std::sin(p.rotation)) > 1e-3f &&
                std::fabs(std::cos(p.rotation)) > 1e-3f) {
                // Clipping is axis-aligned: a rotated round shape shows whole instead.
            } else {
                Vec2 cc = center + shift;
                // At a quarter turn the shape's width runs down the screen, so a cut of 25 by 40
                // needs a clip box of 40 by 25.
                bool swap = std::fabs(std::sin(p.rotation)) > 0.5f;
                Vec2 ext = swap ? Vec2{cut.y, cut.x} : cut;
                out_.clip({cc.x - ext.x * 0.5f, cc.y - ext.y * 0.5f, ext.x, ext.y});
                clipped = true;
            }
        } else {
            center = center + shift;
            size = cut;
            // A bar cut shorter than it is thick needs a smaller radius: 100 by 20 has radius 10,
            // but filled to 0.1 it is 10 wide and gets 5.
            if (shape == Shape::Bar) radius = std::min(radius, std::min(size.x, size.y) * 0.5f);
        }
    }

    switch (shape) {
        case Shape::Rect:
        case Shape::Rounded:
        case Shape::Bar:
            if (gradient) {
                sorted_stops(*gradient);
                out_.fill_gradient(center, size,
                                   gradient->direction == engine::UiGradient::Direction::Vertical
                                       ? GradientDirection::Vertical
                                       : GradientDirection::Horizontal,
                                   scratch_.stops, col, p.rotation, radius);
            } else {
                out_.fill_rounded_rect(center, size, radius, col, p.rotation);
            }
            break;
        case Shape::Circle:
            out_.fill_ellipse(center, size, tinted(col, gradient), p.rotation);
            // The threshold is in canvas units, so whether a dot is marked does not depend on the
            // window's size. Solidity is judged by the image's own alpha, without the groups, so a
            // dot keeps its core while its panel fades.
            if (std::min(p.size.x, p.size.y) >= kMarkedDot * p.scale)
                dot_marks(center, size, p.rotation, img.color.a >= 0.99f, alpha);
            break;
        case Shape::Ring:
            out_.stroke_ellipse(center, size, ring_width, tinted(col, gradient), p.rotation);
            break;
        // A fan from the full colour at the centre to alpha 0 on the edge. The table has 41
        // entries for 40 steps, the last repeating the first angle, which closes the circle.
        case Shape::Glow: {
            Color c = tinted(col, gradient);
            Vec2 ux{std::cos(p.rotation), std::sin(p.rotation)}, uy{-ux.y, ux.x};
            out_.begin_polygon();
            out_.add_point(center, c);
            // Glows pulse every frame: the circle's steps are worked out once.
            constexpr int kSteps = 40;
            static const auto kCircle = [] {
                std::array<Vec2, kSteps + 1> steps;
                for (int i = 0; i <= kSteps; ++i) {
                    float a = 2 * kPi * static_cast<float>(i) / kSteps;
                    steps[static_cast<std::size_t>(i)] = {std::cos(a), std::sin(a)};
                }
                return steps;
            }();
            for (const Vec2 cs : kCircle) {
                Vec2 q = ux * (cs.x * size.x * 0.5f) + uy * (cs.y * size.y * 0.5f);
                out_.add_point(center + q, c.with_alpha(0));
            }
            out_.end_shape();
            break;
        }
        case Shape::Arrow:
        case Shape::Triangle:
        case Shape::Diamond:
        case Shape::Star:
            draw_symbol(shape == Shape::Arrow      ? 0
                        : shape == Shape::Triangle ? 1
                        : shape == Shape::Diamond  ? 2
                                                   : 3,
                        center, size, p.rotation, tinted(col, gradient));
            break;
        case Shape::Sun:
        case Shape::Snowflake:
        case Shape::Moon:
        case Shape::Skull:
        case Shape::Tick:
            draw_emblem(shape, center, size, p.rotation, tinted(col, gradient));
            break;
    }
    // Comes after the dot's marks as well, so they are cut along with the dot; left set, the clip
    // would also cut whatever is drawn next.
    if (clipped) out_.clip_reset();
}

void SceneDrawer::dot_marks(Vec2 center, Vec2 size, float rotation, bool solid, float alpha) {
    const float rim = std::max(1.0f, std::min(size.x, size.y) * kDotRimShare);
    out_.stroke_ellipse(center, size, rim, kDotRim.with_alpha(kDotRim.a * alpha), rotation);
    if (solid)
        out_.fill_ellipse(center, size * kDotCoreShare, kDotCore.with_alpha(kDotCore.a * alpha),
                          rotation);
}

// One colour for shapes that are painted flat: the gradient's value at 0.5 times the image's
// colour. Stops at 0.2 and 0.7 give k = 0.3 / 0.5 = 0.6 of the way to the second. If all stops lie
// below 0.5 the last colour is used, and if none does the first. This overwrites scratch_.stops.
Color SceneDrawer::tinted(Color col, const engine::UiGradient* gradient) {
    if (!gradient || gradient->stops.empty()) return col;
    sorted_stops(*gradient);
    const auto& st = scratch_.stops;
    Color mid = st.back().color;
    for (std::size_t i = 0; i < st.size(); ++i) {
        if (st[i].position >= 0.5f) {
            if (i == 0) {
                mid = st[0].color;
            } else {
                float span = st[i].position - st[i - 1].position;
                float k = span > 1e-6f ? (0.5f - st[i - 1].position) / span : 1;
                mid = lerp(st[i - 1].color, st[i].color, k);
            }
            break;
        }
    }
    return multiply(col, mid);
}

// Draws an arrow for 0, a triangle for 1, a diamond for 2 and a star for any other value. Points
// are given in a unit box with y up, while the target's y runs down, hence the negated cosine in
// uy.
void SceneDrawer::draw_symbol(int which, Vec2 center, Vec2 size, float rotation, Color col) {
    Vec2 ux{std::cos(rotation), std::sin(rotation)}, uy{std::sin(rotation), -std::cos(rotation)};
    auto at = [&](float x, float y) {  // x, y in -0.5..0.5, y up
        return center + ux * (x * size.x) + uy * (y * size.y);
    };
    switch (which) {
        case 0: {  // arrow pointing +x: a shaft and a triangular head
            Vec2 shaft[4] = {at(-0.5f, -0.14f), at(0.06f, -0.14f), at(0.06f, 0.14f),
                             at(-0.5f, 0.14f)};
            out_.fill_polygon(shaft, col);
            out_.fill_triangle(at(0.0f, -0.5f), at(0.5f, 0.0f), at(0.0f, 0.5f), col);
            break;
        }
        case 1:
            out_.fill_triangle(at(-0.5f, -0.5f), at(0.5f, -0.5f), at(0.0f, 0.5f), col);
            break;
        case 2: {
            Vec2 d[4] = {at(0, -0.5f), at(0.5f, 0), at(0, 0.5f), at(-0.5f, 0)};
            out_.fill_polygon(d, col);
            break;
        }
        default: {
            // A star is not convex, but all of its edge can be seen from the centre, so a fan
            // covers it. The points are 36 degrees apart from the top, at radius 0.5 and 0.2 in
            // turn, and the eleventh repeats the first to close it.
            out_.begin_polygon();
            out_.add_point(center, col);
            for (int i = 0; i <= 10; ++i) {
                float a = kPi * 0.5f + kPi * static_cast<float>(i) / 5.0f;
                float r = i % 2 == 0 ? 0.5f : 0.2f;
                out_.add_point(at(std::cos(a) * r, std::sin(a) * r), col);
            }
            out_.end_shape();
            break;
        }
    }
}

void SceneDrawer::draw_emblem(Shape shape, Vec2 center, Vec2 size, float rotation, Color col) {
    Vec2 ux{std::cos(rotation), std::sin(rotation)}, uy{std::sin(rotation), -std::cos(rotation)};
    auto at = [&](float x, float y) {  // x, y in -0.5..0.5, y up
        return center + ux * (x * size.x) + uy * (y * size.y);
    };
    const float unit = std::min(size.x, size.y);
    // A bar from one point to another, `w` of the shape's size wide.
    // The holes of a shape: dark, faded with it.
    const Color hole{0.08f, 0.08f, 0.1f, col.a};
    // Widths follow the shorter side while positions follow each side by itself, so a stretched
    // emblem keeps strokes of even thickness. With a shorter side of 50, a width of 0.09 gives 4.5
    // pixels.
    auto bar = [&](Vec2 a, Vec2 b, float w, Color c) {
        out_.begin_polyline();
        out_.add_point(a, w * unit, c);
        out_.add_point(b, w * unit, c);
        out_.end_shape();
    };
    switch (shape) {
        case Shape::Sun: {  // a disc in a ring of eight rays
            // The disc's radius is 0.26 and the rays run from 0.34 to 0.48, which leaves a gap
            // that keeps them apart from the disc.
            out_.fill_ellipse(center, size * 0.52f, col, rotation);
            for (int i = 0; i < 8; ++i) {
                float a = kPi * static_cast<float>(i) / 4.0f;
                float c = std::cos(a), s = std::sin(a);
                bar(at(c * 0.34f, s * 0.34f), at(c * 0.48f, s * 0.48f), 0.09f, col);
            }
            break;
        }
        case Shape::Snowflake: {  // three crossed bars with a fork at each end
            for (int i = 0; i < 6; ++i) {
                float a = kPi * static_cast<float>(i) / 3.0f + kPi * 0.5f;
                float c = std::cos(a), s = std::sin(a);
                bar(center, at(c * 0.48f, s * 0.48f), 0.09f, col);
                for (float side : {-1.0f, 1.0f}) {
                    float b = a + side * 0.7f;
                    bar(at(c * 0.3f, s * 0.3f),
                        at(c * 0.3f + std::cos(b) * 0.15f, s * 0.3f + std::sin(b) * 0.15f), 0.07f,
                        col);
                }
            }
            break;
        }
        case Shape::Moon: {  // a crescent: the band between a disc and a disc beside it
            // The two arcs are chosen to meet at the tips, both near x = 0.24 and y = 0.39. In the
            // middle they are 0.22 apart, from -0.46 to 0.16 - 0.4 = -0.24. The crescent is hollow
            // on one side, so it is drawn as 16 small quads; changing one arc's angles or radius
            // opens the tips.
            constexpr int kSteps = 16;
            auto outer = [&](int i) {
                float a = kPi * (0.325f + 1.35f * static_cast<float>(i) / kSteps);
                return at(std::cos(a) * 0.46f, std::sin(a) * 0.46f);
            };
            auto inner = [&](int i) {
                float a = kPi * (0.435f + 1.13f * static_cast<float>(i) / kSteps);
                return at(0.16f + std::cos(a) * 0.4f, std::sin(a) * 0.4f);
            };
            for (int i = 0; i < kSteps; ++i) {
                Vec2 quad[4] = {outer(i), outer(i + 1), inner(i + 1), inner(i)};
                out_.fill_polygon(quad, col);
            }
            break;
        }
        case Shape::Skull: {  // a cranium and a jaw, with two eyes and a nose left dark
            // Order matters: the eyes, nose and teeth lines are dark shapes painted over the bone,
            // not holes cut through it.
            out_.fill_ellipse(at(0, 0.1f), {size.x * 0.84f, size.y * 0.72f}, col, rotation);
            out_.fill_rounded_rect(at(0, -0.3f), {size.x * 0.48f, size.y * 0.3f}, unit * 0.06f, col,
                                   rotation);
            for (float side : {-1.0f, 1.0f})
                out_.fill_ellipse(at(side * 0.17f, 0.06f), {size.x * 0.22f, size.y * 0.24f}, hole,
                                  rotation);
            out_.fill_triangle(at(-0.05f, -0.14f), at(0.05f, -0.14f), at(0, -0.05f), hole);
            for (float x : {-0.08f, 0.08f})
                bar(at(x, -0.22f), at(x, -0.42f), 0.035f, hole);
            break;
        }
        case Shape::Tick:  // a check mark
        default: {
            out_.begin_polyline();
            out_.add_point(at(-0.36f, 0.02f), unit * 0.16f, col);
            out_.add_point(at(-0.1f, -0.26f), unit * 0.16f, col);
            out_.add_point(at(0.38f, 0.3f), unit * 0.16f, col);
            out_.end_shape();
            break;
        }
    }
}

// Draws a shape filled by angle, for amounts above 0 and below 1. From the top (origin 2),
// clockwise at 0.25, the start is -pi/2 and the sweep pi/2, so it ends at angle 0 and covers the
// upper right quarter.
void SceneDrawer::draw_radial(const Placed& p, Shape shape, const engine::UiImage& img, float fill,
                              Color col, float ring_width) {
    // Start angle (y down, clockwise positive): 0 bottom, 1 right, 2 top, 3 left.
    static constexpr float kStart[4] = {kPi * 0.5f, 0.0f, -kPi * 0.5f, kPi};
    float start = kStart[std::clamp(img.fill_origin, 0, 3)];
    float sweep = 2 * kPi * fill * (img.fill_clockwise ? 1.0f : -1.0f);
    if (shape == Shape::Circle || shape == Shape::Glow) {
        out_.fill_arc(p.center, p.size, 0, start, sweep, col, p.rotation);
        return;
    }
    if (shape == Shape::Ring) {
        // The hole's radius as a share of the outer one: a 40 pixel ring 4.4 wide gives 1 - 8.8 /
        // 40 = 0.78. A ring thicker than its radius would go below 0 and is filled to the centre.
        float inner = 1 - 2 * ring_width / std::max(std::min(p.size.x, p.size.y), 1e-3f);
        out_.fill_arc(p.center, p.size, std::max(inner, 0.0f), start, sweep, col, p.rotation);
        return;
    }
    // Rectangles: a fan from the centre to the edge, with the corners the sweep passes.
    Vec2 half = p.size * 0.5f;
    Vec2 ux{std::cos(p.rotation), std::sin(p.rotation)}, uy{-ux.y, ux.x};
    // Follows a ray from the centre to the nearer of the side and the top or bottom edge. With
    // halves of 50 and 20, angle 0 gives 50 and 1e9 and so stops at the side; the large value
    // stands in where the ray runs along an edge.
    auto edge = [&](float a) {
        float c = std::cos(a), s = std::sin(a);
        float tx = std::fabs(c) > 1e-6f ? half.x / std::fabs(c) : 1e9f;
        float ty = std::fabs(s) > 1e-6f ? half.y / std::fabs(s) : 1e9f;
        float t = std::min(tx, ty);
        return p.center + ux * (c * t) + uy * (s * t);
    };
    float corners[4] = {std::atan2(half.y, half.x), std::atan2(half.y, -half.x),
                        std::atan2(-half.y, -half.x), std::atan2(-half.y, half.x)};
    out_.begin_polygon();
    out_.add_point(p.center, col);
    out_.add_point(edge(start), col);
    // Corners in sweep order.
    float dir = sweep >= 0 ? 1.0f : -1.0f;
    float span = std::fabs(sweep);
    float marks[4];
    // Turns each corner's angle into its distance from the start in the sweep's direction, within
    // one turn. For a square started at the top and going clockwise the distances are 45, 135, 225
    // and 315 degrees, so a half fill passes the first two. Without the corners, the fan would cut
    // straight across them.
    for (int i = 0; i < 4; ++i) {
        float d = (corners[i] - start) * dir;
        d = std::fmod(d, 2 * kPi);
        if (d < 0) d += 2 * kPi;
        marks[i] = d;
    }
    std::sort(marks, marks + 4);
    for (float d : marks)
        if (d > 1e-4f && d < span) out_.add_point(edge(start + d * dir), col);
    out_.add_point(edge(start + sweep), col);
    out_.end_shape();
}

// Emits the text, then changes the command just added: its rotation and its rim are set
// afterwards. The box is therefore the upright rectangle around the centre, and text under 2
// pixels is left out.
void SceneDrawer::draw_text(const engine::UiText& text, const engine::UiRect& rect, const Mat4& m,
                            float alpha, const engine::UiGradient* gradient) {
    if (text.text.empty()) return;
    Color col = text.color;
    col.a *= alpha;
    if (col.a <= 0.002f) return;
    Placed p;
    if (!place_rect(*map_, m, rect.local_min(), rect.local_max(), p)) return;
    float size = text.font_size * p.scale;
    if (size < 2) return;
    PixelRect box{p.center.x - p.size.x * 0.5f, p.center.y - p.size.y * 0.5f, p.size.x, p.size.y};
    if (gradient && gradient->stops.size() >= 1) {
        // A text command carries two colours, so only the first and last stops by position count
        // and those between are ignored.
        sorted_stops(*gradient);
        bool vertical = gradient->direction == engine::UiGradient::Direction::Vertical;
        out_.text_gradient(text.text, box, size, multiply(col, scratch_.stops.front().color),
                           multiply(col, scratch_.stops.back().color),
                           vertical ? GradientDirection::Vertical : GradientDirection::Horizontal,
                           text.alignment, text.bold);
    } else {
        out_.text(text.text, box, size, col, text.alignment, text.bold);
    }
    Command* c = out_.last();
    // If the call above left no text command at the end of the list, there is nothing to turn or
    // outline, and another shape's command must not be changed.
    if (!c || c->kind != CommandKind::Text) return;
    c->rotation = p.rotation;
    // A negative width asks for the default, a share of the font size with a minimum; 0 means no
    // rim. Both are in canvas units, and the rim is at least 1 pixel once scaled.
    const float rim = text.outline_width < 0 ? std::max(kTextRimMin, text.font_size * kTextRimShare)
                                             : text.outline_width;
    if (rim <= 0) return;
    Color tone = text.outline_color;
    // An outline colour without alpha means that none was chosen, so one is derived from the
    // text's colour, or from the middle of its two gradient colours.
    if (tone.a <= 0) tone = rim_for(c->text_gradient ? lerp(c->color, c->color2, 0.5f) : col);
    // The rim fades with the text.
    tone.a *= col.a;
    out_.outline_last_text(std::max(1.0f, rim * p.scale), tone);
}

void SceneDrawer::draw_trail_canvas(const engine::TrailLine& trail, const Mat4& m, float alpha) {
    // One point makes no line, and draw_trail_points divides by the number of points less one.
    if (trail.points.size() < 2) return;
    if (map_->world) {  // through the camera, which moves: drawn afresh
        draw_trail_points(trail, m, alpha);
        return;
    }
    // A trace held still keeps its line: everything the points are placed with, and the
    // points themselves by content.
    struct Inputs {
        Mat4 to_local;  // the trail's points to canvas-local space
        Vec2 half_size, origin;
        float scale, px;
        float start_width, end_width;
        Color start_color, end_color;
        float alpha;
        int world_space;
    };
    // Everything draw_trail_points reads must be in here or in the points themselves, including
    // what it takes from the map. A new input left out would let an old line stay when that input
    // changes.
    const Inputs in{trail.use_world_space ? map_->root_inverse : m,
                    map_->half_size,
                    map_->origin,
                    map_->scale,
                    canvas_px(),
                    trail.start_width,
                    trail.end_width,
                    trail.start_color,
                    trail.end_color,
                    alpha,
                    trail.use_world_space ? 1 : 0};
    through_memo(in, bytes_of(trail.points), nullptr, [&] { draw_trail_points(trail, m, alpha); });
}

void SceneDrawer::draw_trail_points(const engine::TrailLine& trail, const Mat4& m, float alpha) {
    const std::size_t n = trail.points.size();
    // World widths to canvas pixels: the inverse root scale (or the object's own scale).
    float to_canvas =
        trail.use_world_space ? column(map_->root_inverse, 0).length() : column(m, 0).length();
    out_.begin_polyline();
    for (std::size_t i = 0; i < n; ++i) {
        Vec3 local = trail.use_world_space ? world_to_canvas_local(trail.points[i])
                                           : m.transform_point(trail.points[i]);
        Vec2 s;
        // A point that cannot be placed is left out, and the line joins its neighbours. The share
        // k comes from the point's index, so the widths and colours of the others do not shift.
        if (!map_->to_target(local, s)) continue;
        float k = static_cast<float>(i) / static_cast<float>(n - 1);
        // The middle of five points has k = 0.5, so widths of 0.2 to 0 give 0.1. At 100 canvas
        // units per world unit and 1.5 pixels per canvas unit that is 15 pixels.
        float width = lerp(trail.start_width, trail.end_width, k) * to_canvas * canvas_px();
        Color c = lerp(trail.start_color, trail.end_color, k);
        c.a *= alpha;
        out_.add_point(s, width, c);
    }
    out_.end_shape();
}

// The whole burst is placed by its object's origin and is skipped if that point cannot be mapped.
// Its scale goes from world units to canvas units and on to pixels: a root scale of 0.01 gives
// 100, times 1.5 is 150 pixels per unit.
void SceneDrawer::draw_particles_canvas(const engine::ParticleEffect& fx, const Mat4& m,
                                        float alpha) {
    Vec2 s;
    if (!map_->to_target(m.transform_point({0, 0, 0}), s)) return;
    float ppu = column(map_->root_inverse, 0).length() * canvas_px();
    draw_burst_sparks(fx, s, ppu, fx.start_color, alpha);
}

// Pixels per canvas unit. A world canvas is measured at the depth of its origin, so one scale
// serves all of it even when it is tilted. With 0.01 world units per canvas unit and 200 pixels
// per world unit there, the result is 2. The depth is held at 0.001 or more for an origin at or
// behind the camera.
float SceneDrawer::canvas_px() const {
    if (!map_->world) return frame_.canvas_scale(map_->canvas->size());
    Vec3 o = map_->root_world.transform_point({0, 0, 0});
    float upp = column(map_->root_world, 0).length();
    return upp * proj_.pixels_per_unit(std::max(proj_.view(o).z, 1e-3f));
}

}  // namespace render::detail
