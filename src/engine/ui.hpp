#pragma once
// The interface: a portrait canvas laid out around a reference of 1080 x 1920 canvas pixels
// that takes the screen's shape (see CanvasFit): taller on a tall phone, wider on a tablet.
// Rectangles laid out by anchors, images and text, groups that fade and block, and pointer
// events on what lies under a pointer.
//
// Coordinate spaces:
//   screen point      pixels of the window, origin top-left, y down (Input's space).
//   canvas point      canvas pixels, origin at the canvas's top-left, y down, size() of them;
//                     the space of input scripts, the UI dump and the renderer's rectangles.
//   canvas local      the canvas root's local space: origin at the canvas centre, y up; UiRect
//                     writes its objects' Transform local positions in this kind of space.
//   world             where the canvas root's Transform puts the canvas (identity by default, a
//                     CanvasPlacement, or the plane in front of its camera).

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/scene.hpp"
#include "engine/screen_fit.hpp"

namespace engine {

class Camera;
class Canvas;
class UiGraphic;
class UiRect;

// Where the canvas sits in the world: `origin` is the world point of the canvas centre, `right`
// and `up` the world directions of canvas +x and +y, `units_per_pixel` the world size of one
// canvas pixel.
struct CanvasPlacement {
    Vec3 origin{};
    Vec3 right{1, 0, 0};
    Vec3 up{0, 1, 0};
    float units_per_pixel = 1;

    // The placement that makes a canvas `canvas_height` points tall fill a perspective view
    // vertically at `plane_distance` in front of the eye (the canvas has the screen's shape,
    // so the width fills too).
    static CanvasPlacement in_front_of(Vec3 eye, Quat rotation, float vertical_fov_degrees,
                                       float plane_distance,
                                       float canvas_height = CanvasFit::kReference.y);
};

// The root of a UI tree. Its object also carries the root UiRect (the canvas's size, pivot
// centre), which follows the screen's shape.
class Canvas : public Component {
public:
    static constexpr float kReferenceWidth = CanvasFit::kReference.x;
    static constexpr float kReferenceHeight = CanvasFit::kReference.y;
    static constexpr Vec2 kReferenceSize{kReferenceWidth, kReferenceHeight};

    // Creates an object with a root UiRect and a Canvas.
    static Canvas& create(Scene& scene, std::string name = "Canvas", SceneObject* parent = nullptr);

    // Canvases draw and catch the pointer in this order, higher on top; ties go by scene order.
    int sort_order = 0;
    // While the scene's input is blocked (the game's pause) only canvases marked so get pointer
    // events, from the primary pointer as it really is; the others get none.
    bool works_while_blocked = false;

    // --- placement in the world. Without one, the root Transform is left as it is.
    void set_placement(const CanvasPlacement& placement);  // fixed; applied now
    // Asked every frame (the app wires the camera here); applied now and before each use.
    void set_placement_provider(std::function<CanvasPlacement()> provider);
    void clear_placement();
    bool has_placement() const { return has_fixed_ || static_cast<bool>(provider_); }
    // Writes the placement into the root Transform (no-op without one).
    void apply_placement();
    // The canvas lies in the plane `distance` in front of the camera on its parent object and
    // fills that camera's view, whatever its field of view and the canvas's size: a point of
    // the canvas and the world point behind it meet on the screen. Kept in the root's local
    // transform, so it moves with the camera in the same frame. Not a placement: the canvas
    // still draws over the world.
    void set_camera_plane(float distance);

    // --- the screen. The canvas takes the viewport's shape (CanvasFit) and is fitted into it,
    // uniformly scaled and centred; the viewport is the whole screen unless set.
    void set_screen_size(Vec2 size);  // default: the scene input's screen size
    Vec2 screen_size() const;
    void set_screen_viewport(float x, float y, float w, float h);
    void clear_screen_viewport();  // back to the whole screen
    PixelRect screen_viewport() const;
    float screen_scale() const;          // screen pixels per canvas pixel
    PixelRect canvas_on_screen() const;  // the canvas's rectangle in screen points
    // Safe-area insets in screen pixels, from the screen's edges. Default: the scene input's.
    void set_safe_insets(SafeInsets screen_pixels);

    // Takes the screen's present shape and safe area: sizes the root rect and lays the tree out
    // again when they changed. The event system calls it at the start of every frame and the
    // canvas after all per-frame work; cheap when nothing changed.
    void fit_screen();
    // The canvas's size in canvas points, as of the last fit (1080 wide on a tall screen,
    // 1920 high on a wide one).
    Vec2 size() const { return size_; }
    // How far in from the canvas's edges its safe area lies, canvas points; and that area.
    SafeInsets safe_insets() const { return safe_; }
    PixelRect safe_rect() const;

    Vec2 screen_to_canvas(Vec2 screen) const;
    Vec2 canvas_to_screen(Vec2 canvas_point) const;
    PixelRect canvas_to_screen(const PixelRect& canvas_rect) const;
    Vec2 screen_to_canvas_local(Vec2 screen) const;
    Vec2 canvas_to_local(Vec2 p) const { return {p.x - size_.x * 0.5f, size_.y * 0.5f - p.y}; }
    Vec2 local_to_canvas(Vec2 p) const { return {p.x + size_.x * 0.5f, size_.y * 0.5f - p.y}; }

    // Maps a point of `t`'s local space into canvas local space (t must lie under this canvas).
    Mat4 canvas_matrix(const Transform& t) const;

    // --- drawing and hit testing
    // Active, enabled graphics in draw order (depth-first; later siblings and children on top).
    // Nested canvases are left to themselves.
    std::vector<UiGraphic*> graphics_in_draw_order() const;
    // The same list, kept by the canvas and rebuilt only after the scene's tree changed (valid
    // until the next change).
    const std::vector<UiGraphic*>& graphics() const;
    // Graphics that catch a pointer at the point, topmost first: raycast targets, active and
    // enabled, under groups that all block raycasts.
    std::vector<UiGraphic*> raycast(Vec2 screen) const;
    std::vector<UiGraphic*> raycast_canvas(Vec2 canvas_point) const;
    UiGraphic* raycast_top(Vec2 screen) const;
    // The same, using `scratch` for its working list (per-frame callers keep one).
    UiGraphic* raycast_top(Vec2 screen, std::vector<UiGraphic*>& scratch) const;
    // The topmost graphic that catches a pointer at a canvas-local point, or null.
    UiGraphic* hit_at_local(Vec2 local) const;

    // Something on `where` that decides which graphics catch the pointer changed (a raycast
    // flag, a group's blocking): it counts as a change of the tree's shape there, so hit
    // lists walk that subtree again and keep the rest. Sizes and pivots need no call: the
    // rects' size count tells.
    static void hit_layout_changed(Transform& where) { where.reshaped(); }

    void on_create() override;
    // A canvas coming or going changes which canvas rects lay out in (its safe area).
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void late_update() override;

    Canvas();
    ~Canvas() override;
    // Every canvas alive, of every scene, in no particular order: finding the canvases of a
    // scene need not walk its whole tree.
    static const std::vector<Canvas*>& registry();

private:
    // What catches the pointer, kept between hit tests: the rects of the graphics that can,
    // in draw order, each with the mapping of canvas-local points into its own space. Made
    // again where the canvas's tree (or what lies above it) changed shape or a flag changed;
    // a rect below a moved transform is placed again, and one whose size may have changed
    // asks for its bounds again, when a hit test next reaches it.
    struct HitRect {
        UiGraphic* graphic = nullptr;
        const UiRect* rect = nullptr;
        const Transform* transform = nullptr;
        Vec2 origin, ex, ey;  // the rect's local axes in canvas-local space
        float det = 0;
        Vec2 lo, hi;          // the rect in its own space
        Vec2 box_lo, box_hi;  // canvas-local bounds, a little wider; unused unless `boxed`
        bool can_hit = false;
        bool boxed = false;
        bool moved = true;    // the mapping is to be worked out again
        bool resized = true;  // the bounds are to be asked again
        bool catches(Vec2 p) const;
    };
    // The transforms on the way to those rects and beside them, depth first: `size` nodes
    // make up the node's subtree, holding `rects` rects, `own` of them on the node itself
    // (before its children's).
    struct HitNode {
        const Transform* transform = nullptr;
        std::uint32_t size = 0, rects = 0, own = 0;
        bool blocks = true;  // whether the groups down to here let rects catch the pointer
    };
    // The list as of now; rects marked moved or resized are settled before they are read.
    std::vector<HitRect>& hit_rects() const;
    // Adds t's subtree; `old`: t's node in the old list and `old_first` the index of its first
    // rect there, whose unchanged subtrees are copied (-1: none, walk it all).
    void add_hits(const Transform& t, bool blocks_above, std::int64_t old, std::size_t old_first,
                  std::uint64_t since) const;
    // How many nodes and rects a subtree holds in the list.
    struct Span {
        std::size_t nodes = 0, rects = 0;
    };
    // Brings the subtree of node i (rects from r), whose own object did not change shape, up
    // to date where it changed below, in place; returns its new span.
    Span reshape_below(std::size_t i, std::size_t r, bool blocks_above, std::uint64_t since) const;
    // Makes t's subtree, which spans `was` from node i and rect r, again and puts it there;
    // `reuse`: take what did not change from what is there now.
    Span rebuild(std::size_t i, std::size_t r, Span was, const Transform& t, bool blocks_above,
                 bool reuse, std::uint64_t since) const;
    void refresh_hits(std::uint64_t since) const;
    // The nodes with rects in their subtree, in the same order: the ways a move can take to
    // a rect. `size` counts the subtree's ways, `first` and `rects` its rects.
    struct HitPath {
        const Transform* transform = nullptr;
        std::uint32_t size = 0, first = 0, rects = 0;
    };
    void make_paths() const;
    mutable std::vector<HitPath> hit_paths_;
    struct OpenPath {
        std::uint32_t entry = 0, end = 0;  // a kept node, and where its subtree ends in the list
    };
    mutable std::vector<OpenPath> path_open_;
    mutable bool paths_stale_ = true;
    void place_matrix(HitRect& h) const;
    static void place_box(HitRect& h);
    void settle(HitRect& h) const;
    mutable std::vector<HitRect> hit_rects_;
    mutable std::vector<HitNode> hit_nodes_;
    mutable std::vector<HitRect> old_rects_;  // a subtree's part before it is made again
    mutable std::vector<HitNode> old_nodes_;
    mutable std::vector<HitRect> spare_rects_;  // the list while a part is made again
    mutable std::vector<HitNode> spare_nodes_;
    mutable bool root_blocks_above_ = true;  // whether the groups above the canvas block
    mutable std::uint64_t hit_sizes_ = 0, hit_stamp_ = 0;
    mutable const Scene* hit_scene_ = nullptr;

    mutable std::vector<UiGraphic*> graphics_;
    mutable std::uint64_t graphics_version_ = 0;
    std::function<CanvasPlacement()> provider_;
    CanvasPlacement fixed_{};
    bool has_fixed_ = false;
    Vec2 screen_size_{};
    bool has_screen_size_ = false;
    PixelRect viewport_{};
    bool has_viewport_ = false;
    SafeInsets insets_px_{};
    bool has_insets_ = false;
    Vec2 size_ = kReferenceSize;
    SafeInsets safe_{};
    float plane_distance_ = 0;  // 0: not on a camera plane
    struct PlaneKey {
        float field_of_view = 0, distance = 0, height = 0;
    };
    PlaneKey plane_key_{};
    float plane_units_ = 0;  // the world size of a canvas pixel on the plane, as of plane_key_
    bool plane_known_ = false;
    // The camera on the parent, found again when this object or its parent changed shape.
    struct PlaneCameraKey {
        const Transform* parent = nullptr;
        std::uint64_t own_reshape = 0, parent_reshape = 0;
        bool operator==(const PlaneCameraKey&) const = default;
    };
    PlaneCameraKey plane_camera_key_{};
    const Camera* plane_camera_ = nullptr;
    bool plane_camera_known_ = false;
    // The plane placement last written, and the root's own stamp right after.
    PlaneKey plane_written_key_{};
    std::uint64_t plane_written_stamp_ = 0;
    bool plane_written_ = false;
    struct FitInputs {
        PixelRect viewport;
        Vec2 screen;
        SafeInsets insets;
    };
    FitInputs fit_inputs_{};
    bool fitted_ = false;
    CanvasPlacement placed_{};        // the placement applied last
    std::uint64_t placed_stamp_ = 0;  // the chain's stamp right after; 0 none
};

// A rectangle laid out in its parent rectangle by the usual rect-transform rules:
//   size           = (anchor_max - anchor_min) * parent size + size_delta
//   local position = the anchor reference point, lerp(anchor_min, anchor_max, pivot) inside the
//                    parent rect, + anchored_position (parent local space, y up)
// The object's Transform carries the result; rotation and scale stay the Transform's. Every
// setter lays the rect and its child rects out again at once. A rect whose parent has no UiRect
// lies in a zero-size rect at the parent's origin; the canvas root is placed by its Canvas.
class UiRect : public Component {
public:
    Vec2 anchor_min() const { return anchor_min_; }
    Vec2 anchor_max() const { return anchor_max_; }
    Vec2 pivot() const { return pivot_; }
    // Follows direct moves of the Transform's local position as well.
    Vec2 anchored_position() const;
    Vec2 size_delta() const { return size_delta_; }

    void set_anchor_min(Vec2 v);
    void set_anchor_max(Vec2 v);
    void set_anchors(Vec2 min, Vec2 max);
    void set_pivot(Vec2 v);
    void set_anchored_position(Vec2 v);
    void set_size_delta(Vec2 v);
    // Anchors, size delta and anchored position at once, laid out once: where the three
    // setters one after another would put the rect (building a tree sets all three).
    void set_frame(Vec2 anchor_min, Vec2 anchor_max, Vec2 size_delta, Vec2 anchored_position);
    // Sets size_delta so the rect has this size under its current anchors.
    void set_size(Vec2 size);
    void set_size(float w, float h) { set_size(Vec2{w, h}); }
    // Corner offsets from the anchors (lower-left and upper-right), as an editor shows them.
    Vec2 offset_min() const;
    Vec2 offset_max() const;
    void set_offsets(Vec2 min, Vec2 max);
    // Anchors 0..1 with no offsets: the rect fills its parent.
    void stretch_to_parent();
    // Lays the rect out in its parent's rect less the canvas's safe-area insets: for content
    // anchored to the edges of a parent that covers the whole canvas (a panel), so it stays
    // clear of notches and rounded corners while the panel's backgrounds cover the screen.
    bool in_safe_area() const { return in_safe_area_; }
    void set_in_safe_area(bool on);

    Vec2 rect_size() const;
    // Moves with every change that may change a rect's size or pivot, of any rect.
    static std::uint64_t size_count() { return size_epoch_; }
    // The rect in its own local space (y up, pivot at the origin).
    Vec2 local_min() const;
    Vec2 local_max() const;
    void local_bounds(Vec2& lo, Vec2& hi) const;  // both at once
    Vec2 parent_size() const;

    Vec3 world_position() const;
    // Bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> world_corners() const;
    std::array<Vec2, 4> canvas_corners() const;  // the same corners as canvas points
    // Axis-aligned bounds of the transformed rect in canvas points.
    PixelRect rect_in_canvas() const;
    // Whether the canvas point lies inside the (rotated, scaled) rect.
    bool contains_canvas_point(Vec2 canvas_point) const;

    Canvas* canvas() const;
    UiRect* parent_rect() const;

    // Lays this rect and its child rects out again (after re-parenting, for instance).
    void layout();

    // Created or switched on with the rest of its subtree, it has mostly been laid out
    // already, by its own setters while it was built or by the rect above it a moment before:
    // it lays out only when something moved since.
    void on_create() override {
        if (!layout_holds()) layout();
    }
    void on_enable() override {
        if (!layout_holds()) layout();
    }
    void on_destroy() override { ++rects_removed_; }

private:
    friend class Canvas;
    // Whether what the last layout wrote, here and below, still stands: no placement here,
    // below or above changed since, and no rect or canvas went away or came or went on the
    // way (setters of this rect or of any above lay it out again at once).
    bool layout_holds() const;
    std::uint64_t laid_since_ = 0;          // read_stamp() after the last layout
    std::uint64_t laid_rects_removed_ = 0;  // rects_removed_ then
    inline static std::uint64_t rects_removed_ = 1;
    void adopt_transform();
    void apply_layout();
    // Whether the object holds a canvas, which places the root rect itself.
    bool holds_canvas() const;
    mutable bool holds_canvas_ = false, holds_canvas_known_ = false;
    mutable std::uint64_t holds_canvas_shape_ = 0, holds_canvas_tree_ = 0;
    Vec2 reference_point() const;
    // The part of the parent rect this rect lays out in: its lower-left corner in the parent's
    // local space and its size.
    void parent_frame(Vec2& min, Vec2& size) const;
    bool in_safe_area_ = false;
    Vec2 anchor_min_{0.5f, 0.5f};
    Vec2 anchor_max_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 anchored_position_{};
    Vec2 size_delta_{100, 100};
    // What the last layout wrote, to tell direct moves of the Transform from layout changes.
    Vec2 written_{};
    Vec2 written_ref_{};
    const Transform* written_parent_ = nullptr;
    std::uint64_t ref_sizes_ = 0, ref_tree_ = 0;  // the size count and tree then
    bool laid_out_ = false;
    // The size and parent rect as last worked out. A size depends on every rect above it, so
    // any size-changing setter anywhere moves one shared count; the tree's shape moves the
    // scene's tree version.
    void sizes_changed() {
        ++size_epoch_;
        size_known_ = false;
    }
    inline static std::uint64_t size_epoch_ = 1;
    mutable Vec2 size_{};
    mutable std::uint64_t size_structure_ = 0, size_at_epoch_ = 0;
    struct ParentKey {
        const Transform* parent = nullptr;
        std::uint64_t own_reshape = 0, parent_reshape = 0;
        bool operator==(const ParentKey&) const = default;
    };
    mutable ParentKey parent_key_{};
    mutable bool parent_known_ = false;
    // When the shared count moved, the size is worked out again only if the parent rect or
    // its size changed: each size carries a version that moves when its value does.
    mutable bool size_known_ = false;
    mutable std::uint64_t size_version_ = 0, size_parent_version_ = 0;
    mutable const UiRect* size_parent_ = nullptr;
    inline static std::uint64_t size_versions_ = 0;
    mutable UiRect* parent_{};
    mutable Canvas* canvas_{};
    mutable std::uint64_t canvas_structure_ = 0;
    // The canvas corners as last worked out, and what from.
    struct CornersKey {
        std::uint64_t chain = 0, sizes = 0, structure = 0;
        Vec2 canvas_size{};
        bool operator==(const CornersKey&) const = default;
    };
    mutable std::array<Vec2, 4> corners_{};
    mutable CornersKey corners_key_{};
    mutable bool corners_known_ = false;
};

struct PointerEvent {
    int pointer_id = 0;  // 0 is the primary pointer
    Vec2 screen_position;
    Vec2 canvas_position;  // canvas point
    Vec2 screen_delta;     // movement since the last frame
};
using PointerHandler = std::function<void(const PointerEvent&)>;

// Something drawn on a canvas that may catch the pointer. Needs a UiRect on its object.
class UiGraphic : public Component {
public:
    Color color{1, 1, 1, 1};
    // Whether it catches the pointer.
    bool raycast_target() const { return raycast_target_; }
    void set_raycast_target(bool on) {
        if (on == raycast_target_) return;
        raycast_target_ = on;
        Canvas::hit_layout_changed(transform());
    }

    // Down/up/click/drag go to the pressed graphic, or bubble to the nearest ancestor graphic
    // with that handler; up, click and drag go where they would have gone at the press. Click:
    // released over the same graphic. Drag: the pressed pointer moved.
    PointerHandler on_pointer_down;
    PointerHandler on_pointer_up;
    PointerHandler on_pointer_enter;
    PointerHandler on_pointer_exit;
    PointerHandler on_pointer_click;
    PointerHandler on_drag;

    UiRect* rect() const { return get_component<UiRect>(); }

protected:
    explicit UiGraphic(bool raycast_by_default) : raycast_target_(raycast_by_default) {}

private:
    bool raycast_target_ = true;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// A shape the renderer draws by name: "" plain rectangle, "circle", "ring", "rounded",
// "arrow", "bar", ...
class UiImage : public UiGraphic {
public:
    UiImage() : UiGraphic(true) {}
    std::string sprite;
    float corner_radius = 0;  // canvas pixels, for "rounded"
    float fill_amount = 1;    // 0..1, used when fill_method is not None
    FillMethod fill_method = FillMethod::None;
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fill_origin = 0;
    bool fill_clockwise = true;
};

enum class TextAlign {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};

class UiText : public UiGraphic {
public:
    UiText() : UiGraphic(false) {}
    std::string text;
    float font_size = 48;  // canvas pixels
    TextAlign alignment = TextAlign::Center;
    bool bold = false;
    std::string gradient_preset;  // named colour gradient, "" for none
    // A rim around the glyphs, so the text reads over any backdrop. Canvas pixels; negative
    // takes a width from the font size, 0 draws none.
    float outline_width = -1;
    // Fully transparent (the default): dark around light text, light around dark text.
    Color outline_color{0, 0, 0, 0};
};

class UiGroup;

// Hears once, after asking (UiGroup::watch), that the group's alpha or its blocking of the
// pointer changed.
class GroupWatcher {
public:
    virtual void group_changed(const UiGroup& group) = 0;

protected:
    ~GroupWatcher() = default;
};

// Fades and gates a subtree.
class UiGroup : public Component {
public:
    // Inline: the draw list reads it for every group every frame.
    float alpha() const { return alpha_; }
    // Writing the alpha it has (bit for bit) changes nothing and tells no one.
    void set_alpha(float alpha) {
        if (std::memcmp(&alpha, &alpha_, sizeof alpha) == 0) return;
        alpha_ = alpha;
        changed();
    }
    // false: graphics below still catch the pointer (blocking what lies beneath) but get no events.
    bool interactable = true;
    // false: graphics below are passed through by the pointer.
    bool blocks_raycasts() const { return blocks_raycasts_; }
    void set_blocks_raycasts(bool on) {
        if (on == blocks_raycasts_) return;
        blocks_raycasts_ = on;
        Canvas::hit_layout_changed(transform());
        changed();
    }

    // One call of `watcher` at the next such change; `owner` is the component it belongs to
    // (passed by if destroyed meanwhile).
    void watch(Component& owner, GroupWatcher& watcher) {
        watchers_.push_back({Ref<Component>(owner), &watcher});
    }

private:
    void changed() {
        if (!watchers_.empty()) tell_watchers();
    }
    void tell_watchers();
    float alpha_ = 1;
    bool blocks_raycasts_ = true;
    struct Watch {
        Ref<Component> owner;
        GroupWatcher* watcher;
    };
    std::vector<Watch> watchers_;
};

// Product of the alphas of the enabled groups on the object and its ancestors.
float effective_alpha(const SceneObject& object);
bool groups_block_raycasts(const SceneObject& object);
bool groups_interactable(const SceneObject& object);
// The graphic's colour with its alpha multiplied by effective_alpha.
Color effective_color(const UiGraphic& graphic);

// Colour gradient laid over the image or text on the same object; on while the component is
// enabled. The renderer multiplies the graphic's colour by it.
class UiGradient : public Component {
public:
    enum class Direction { Vertical, Horizontal };  // vertical: first stop at the top
    struct Stop {
        float position = 0;  // 0..1 along the direction
        Color color;
    };
    std::vector<Stop> stops{{0, Color{1, 1, 1, 1}}, {1, Color{1, 1, 1, 1}}};
    Direction direction = Direction::Vertical;

    // Colour at t (0..1) along the direction; stops are taken in order of position.
    Color evaluate(float t) const;
};

// Turns pointers into pointer events on the graphics under them. Each frame it samples every
// pointer once, at its current position: the primary pointer (mouse or first finger) and each
// further touch. Runs as a scene input system, or by calling run() after input.begin_frame().
// While the input is blocked, only canvases that work while blocked take part, fed by the
// unblocked primary pointer; when blocking starts or ends, every press and hover is let go
// without a click.
class UiEventSystem : public FrameSystem {
public:
    UiEventSystem() = default;
    // Registers itself with the scene as an input system until destroyed (the scene must
    // outlive it).
    explicit UiEventSystem(Scene& scene);
    ~UiEventSystem() override;
    UiEventSystem(const UiEventSystem&) = delete;
    UiEventSystem& operator=(const UiEventSystem&) = delete;

    // The primary pointer hovers while up, as a desktop mouse does. Off: it behaves as a
    // finger, whose hover ends when it lifts.
    bool mouse_hover = true;

    void run(Scene& scene) override;
    void scene_destroyed(Scene& scene) override;
    // Forgets every pointer without sending events (scene reloads).
    void reset();

    // Topmost graphic over all canvases of the scene at a screen point.
    static UiGraphic* raycast_top(const Scene& scene, Vec2 screen);
    // What a pointer hovers now, innermost first; empty when it hovers nothing.
    std::vector<SceneObject*> hovered(int pointer_id) const;
    SceneObject* pressed(int pointer_id) const;  // the graphic's object the pointer went down on
    bool is_pointer_over_ui(int pointer_id = 0) const;

private:
    struct PointerState {
        int id = 0;
        Vec2 position;
        bool seen = false;
        bool held = false;
        std::vector<Ref<SceneObject>> hovered;  // innermost first
        // Chosen when the pointer goes down, as the press remembers them.
        Ref<SceneObject> press_hit;
        Ref<SceneObject> up_target;
        Ref<SceneObject> click_target;
        Ref<SceneObject> drag_target;
    };
    struct Sample {
        int id = 0;
        Vec2 position;
        bool down = false;     // went down this frame
        bool up = false;       // went up this frame
        bool cancel = false;   // lost, not released: no click
        bool present = false;  // hovers after this frame
    };
    PointerState& state_for(int id) {
        // Nearly always the primary pointer, first in the list.
        if (!pointers_.empty() && pointers_.front().id == id) return pointers_.front();
        return add_state(id);
    }
    PointerState& add_state(int id);
    void press_where_made(Scene& scene, Sample& s, Vec2 press_position);
    void process(Scene& scene, const Sample& sample);
    // Sends exits and ups (no clicks) for every pointer that holds or hovers something.
    void let_go_all(Scene& scene);
    Scene* scene_ = nullptr;
    bool blocked_ = false;  // the input's blocking as of the last run
    std::vector<PointerState> pointers_;
    // Working lists kept between frames, so a steady frame allocates nothing.
    std::vector<Canvas*> canvases_;
    std::uint64_t canvases_version_ = 0;
    const Scene* canvases_scene_ = nullptr;
    const std::vector<Canvas*>& canvases(const Scene& scene);
    std::vector<Ref<SceneObject>> now_, before_;
    std::vector<int> live_;
    UiGraphic* top_at(const Scene& scene, Vec2 screen);
    // A sample's event, worked out only when a handler is about to get it.
    struct LazyEvent;
    static void send(const Ref<SceneObject>& target, PointerHandler UiGraphic::*member,
                     LazyEvent& event);
};

}  // namespace engine
