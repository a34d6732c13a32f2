// build_draw_list: the scene seen through its main camera, then its canvases.

#include "render/scene_drawer.hpp"

namespace render::detail {

// Builds one frame in a fixed order. The projection and fog come first because collect() measures
// depths with them, and the canvases are sorted before effects note a canvas by its index. Without
// a camera proj_.valid stays false: world items are gathered but not drawn, while canvases and
// bars still are.
void SceneDrawer::run() {
    out_.begin_build();
    // through_memo hands out memos in call order, so starting again at 0 lets each element meet
    // the memo it filled in the last build.
    scratch_.next_memo = 0;
    scratch_.world.clear();
    scratch_.canvases.clear();
    sequence_ = 0;

    engine::Camera* cam = camera_ ? camera_ : engine::Camera::main(scene_);
    // The camera's own render hooks run around its picture, so a camera may switch global
    // state such as the fog for itself alone.
    struct RenderHooks {
        engine::Camera* cam;
        explicit RenderHooks(engine::Camera* c) : cam(c) {
            if (cam) cam->call_pre_render();
        }
        // Runs when run() returns, after finish_build, so whatever the pre-render hook switched
        // holds for the whole build. A copy would call the hook twice, hence the deleted copies.
        ~RenderHooks() {
            if (cam) cam->call_post_render();
        }
        RenderHooks(const RenderHooks&) = delete;
        RenderHooks& operator=(const RenderHooks&) = delete;
    } hooks(cam);
    // Read after the pre-render hook, which may have changed the fog. A null fog_ makes fogged()
    // return colours as they are.
    fog_ = engine::fog_settings(scene_);
    if (fog_ && !fog_->enabled) fog_ = nullptr;
    if (cam) {
        proj_.valid = true;
        proj_.eye = cam->transform().position();
        proj_.to_view = cam->transform().rotation().conjugate();
        // Half the view's height at depth 1: a field of view of 60 degrees gives tan(30°), about
        // 0.577.
        proj_.tan_half = std::tan(cam->field_of_view * 0.5f * engine::kDegToRad);
        proj_.aspect = cam->aspect();
        proj_.near_clip = cam->near_clip;
    }
    proj_.picture = frame_.viewport;
    if (cam && std::fabs(cam->pixel_width() - frame_.target_size.x) < 0.5f &&
        std::fabs(cam->pixel_height() - frame_.target_size.y) < 0.5f)
        proj_.picture = {0, 0, frame_.target_size.x, frame_.target_size.y};

    // Needs proj_ and fog_ in their final state. The epoch moves only when these inputs differ
    // from the last build's, so an unchanged view keeps its number.
    if (const ViewInputs v = view_inputs(); !same_words(v, scratch_.view)) {
        scratch_.view = v;
        ++scratch_.view_epoch;
    }

    out_.clear_target(cam ? cam->background_color.with_alpha(1) : kDefaultBackground);
    if (const auto* sky = cam ? cam->get_component<engine::SkyGradient>() : nullptr;
        sky && sky->is_active_and_enabled()) {
        auto& stops = scratch_.stops;
        stops.clear();
        stops.push_back({0, sky->top.with_alpha(1)});
        stops.push_back({1, sky->bottom.with_alpha(1)});
        out_.fill_gradient(proj_.picture.center(), {proj_.picture.w, proj_.picture.h},
                           GradientDirection::Vertical, stops);
    }

    collect();

    // Canvases by sort order, ties in scene order.
    auto& canvases = scratch_.canvases;
    // std::sort is not stable, so the unique sequence number is what keeps canvases of equal order
    // from swapping between frames.
    std::sort(canvases.begin(), canvases.end(), [](const CanvasItem& a, const CanvasItem& b) {
        if (a.canvas->sort_order != b.canvas->sort_order)
            return a.canvas->sort_order < b.canvas->sort_order;
        return a.sequence < b.sequence;
    });

    // World effects lying on or in front of a placed canvas (the trace over the dots) are
    // drawn over that canvas rather than under the whole interface.
    auto& world = scratch_.world;
    for (WorldItem& item : world) {
        if (item.kind == WorldItem::Kind::Visual || item.kind == WorldItem::Kind::Canvas) continue;
        // Searches from the topmost canvas down, so an effect in front of several goes over the
        // last one drawn. The margin absorbs rounding for points lying in the canvas plane: at
        // canvas depth 10 the limit is 10.011, so an effect at 10.005 still counts as on it.
        for (int i = static_cast<int>(canvases.size()) - 1; i >= 0; --i) {
            const CanvasItem& c = canvases[static_cast<std::size_t>(i)];
            if (c.placed && item.depth <= c.depth * 1.001f + 1e-3f) {
                item.after_canvas = i;
                break;
            }
        }
    }
    // Far items first, so nearer ones paint over them. At equal depth the item farther from the
    // view axis goes first. after_canvas travels with its item, so this sort does not disturb it.
    std::sort(world.begin(), world.end(), [](const WorldItem& a, const WorldItem& b) {
        if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.lateral != b.lateral) return a.lateral > b.lateral;
        return a.sequence < b.sequence;
    });

    if (proj_.valid)
        for (const WorldItem& item : world)
            if (item.after_canvas < 0) draw_world_item(item);

    for (std::size_t i = 0; i < canvases.size(); ++i) {
        draw_canvas(*canvases[i].canvas, false);
        if (proj_.valid)
            for (const WorldItem& item : world)
                if (item.after_canvas == static_cast<int>(i)) draw_world_item(item);
    }

    // Bars over whatever spilled out of the picture.
    const PixelRect& v = frame_.viewport;
    const Vec2 t = frame_.target_size;
    const Color bar = frame_.bar_color;
    // The side bars take the full height and the other two only the viewport's width, so no corner
    // is painted twice. A 1000 x 500 target with a viewport of {250, 0, 500, 500} gets bars at x 0
    // to 250 and 750 to 1000, and none above or below.
    if (v.x > 0) out_.fill_rect({0, 0, v.x, t.y}, bar);
    if (v.x + v.w < t.x) out_.fill_rect({v.x + v.w, 0, t.x - v.x - v.w, t.y}, bar);
    if (v.y > 0) out_.fill_rect({v.x, 0, v.w, v.y}, bar);
    if (v.y + v.h < t.y) out_.fill_rect({v.x, v.y + v.h, v.w, t.y - v.y - v.h}, bar);
    out_.finish_build();
}

// Appends the object, then its children, depth first; an inactive object drops its whole subtree.
// Active and enabled states are tested here and not again in collect(), so they are as fresh as
// the last rebuild.
void SceneDrawer::add_world_nodes(const engine::SceneObject& obj) {
    if (!obj.active_in_hierarchy()) return;
    WorldNode n;
    n.object = &obj;
    n.effects_first = static_cast<std::uint32_t>(scratch_.world_effects.size());
    for (const auto& up : obj.components()) {
        const engine::Component* c = up.get();
        const Role role = role_of(*c);
        // Comes before the enabled test, so a disabled Outline counts too: the flag says only that
        // the object has one.
        if (role == Role::Outline) n.outlined = true;
        if (!c->is_active_and_enabled()) continue;
        switch (role) {
            case Role::Visual:
                if (!n.visual) n.visual = as<engine::Visual>(c);
                break;
            case Role::Canvas:
                if (!n.canvas) n.canvas = as<engine::Canvas>(c);
                break;
            case Role::Trail:
            case Role::Particles:
                scratch_.world_effects.push_back(c);
                break;
            default:
                break;
        }
    }
    // Closed before the recursion, because children append to the same array and would otherwise
    // fall into this object's range.
    n.effects_end = static_cast<std::uint32_t>(scratch_.world_effects.size());
    if (n.visual) {
        n.animator = obj.get_component_in_parent<engine::AnimationController>();
        if (!n.animator) n.animator = obj.get_component_in_children<engine::AnimationController>();
    }
    scratch_.world_nodes.push_back(n);
    if (n.canvas) return;  // the canvas draws its own tree
    for (const engine::Transform* child : obj.transform().children())
        add_world_nodes(child->object());
}

void SceneDrawer::collect() {
    const auto& roots = scene_.roots();
    const engine::Handle first = roots.empty() ? engine::Handle{} : roots.front()->handle();
    // The kept nodes hold raw pointers into the scene, so this test must pass before they are
    // walked. The first root's handle helps tell apart a different scene at the same address with
    // an equal version.
    if (scratch_.world_scene != &scene_ || scratch_.world_structure != scene_.structure_version() ||
        scratch_.world_root.index != first.index ||
        scratch_.world_root.generation != first.generation) {
        scratch_.world_nodes.clear();
        scratch_.world_effects.clear();
        for (const engine::SceneObject* root : roots)
            add_world_nodes(*root);
        scratch_.world_scene = &scene_;
        scratch_.world_structure = scene_.structure_version();
        scratch_.world_root = first;
    }
    for (const WorldNode& n : scratch_.world_nodes) {
        const engine::SceneObject& obj = *n.object;
        for (std::uint32_t e = n.effects_first; e < n.effects_end; ++e) {
            const engine::Component* c = scratch_.world_effects[e];
            if (role_of(*c) == Role::Trail) {
                auto* tr = as<engine::TrailLine>(c);
                add_world(WorldItem::Kind::Trail, tr, trail_depth(*tr), 0);
            } else if (auto* pe = as<engine::ParticleEffect>(c); pe->is_playing()) {
                add_world(WorldItem::Kind::Particles, pe, depth_of(obj.transform().position()), 0);
            }
        }
        const engine::Visual* visual = n.visual;
        if (const engine::Canvas* canvas = n.canvas) {
            // A Visual of kind Canvas makes the canvas a world item, sorted among the visuals;
            // when that Visual is hidden the canvas is not drawn at all. Otherwise it joins the
            // screen canvases.
            if (visual && visual->kind == engine::Visual::Kind::Canvas) {
                if (visual->visible)
                    add_world(WorldItem::Kind::Canvas, canvas, depth_of(obj.transform().position()),
                              visual->sort_order);
            } else {
                CanvasItem item;
                item.canvas = canvas;
                item.placed = canvas->has_placement();
                item.depth = item.placed ? depth_of(obj.transform().position()) : 0;
                item.sequence = sequence_++;
                scratch_.canvases.push_back(item);
            }
            continue;
        }
        if (visual && visual->visible && visual->kind != engine::Visual::Kind::None &&
            visual->kind != engine::Visual::Kind::Canvas) {
            const Vec3 centre = proj_.valid ? proj_.view(visual_center(*visual)) : Vec3{};
            add_world(WorldItem::Kind::Visual, visual, centre.z, visual->sort_order);
            // back() is the item add_world has just pushed. The squared distance is enough for
            // ordering: a centre at (3, 4, 10) in view space has depth 10 and lateral 25.
            scratch_.world.back().lateral = centre.x * centre.x + centre.y * centre.y;
            scratch_.world.back().outlined = n.outlined;
            scratch_.world.back().animator = n.animator;
        }
    }
}

void SceneDrawer::add_world(WorldItem::Kind kind, const engine::Component* c, float depth,
                            int order) {
    WorldItem item;
    item.kind = kind;
    item.component = c;
    item.depth = depth;
    item.sort_order = order;
    // Shares its counter with the canvases; the numbers follow gathering order and settle ties in
    // the sort.
    item.sequence = sequence_++;
    scratch_.world.push_back(item);
}

// The mean depth of the points, so depths 4, 6 and 8 sort as 6. Local points go through the
// trail's matrix first. The early return also avoids dividing by zero.
float SceneDrawer::trail_depth(const engine::TrailLine& trail) const {
    if (trail.points.empty() || !proj_.valid) return 0;
    Mat4 m;
    if (!trail.use_world_space) m = trail.transform().world_matrix();
    float sum = 0;
    for (Vec3 p : trail.points)
        sum += depth_of(trail.use_world_space ? p : m.transform_point(p));
    return sum / static_cast<float>(trail.points.size());
}

}  // namespace render::detail

namespace render {

void build_draw_list(const engine::Scene& scene, DrawList& out, const Frame& frame) {
    // The drawer lives for one build; memos and the node list stay in the DrawList's scratch, so
    // passing the same list again is what allows reuse.
    detail::SceneDrawer(scene, out, frame).run();
}

void build_draw_list(const engine::Scene& scene, DrawList& out, const Frame& frame,
                     engine::Camera& camera) {
    // A camera given here takes the place of the Camera::main lookup in run().
    detail::SceneDrawer(scene, out, frame, &camera).run();
}

}  // namespace render
