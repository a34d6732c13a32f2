#pragma once
// Keeps a list of targets in view: the camera's object moves towards the influence-weighted
// centre of its targets (each shifted by its offset), and can shake with named presets.

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"

namespace engine {
class Camera;
}  // namespace engine

namespace core {

struct FramingTarget {
    engine::Ref<engine::SceneObject> target;
    float influence_h = 1;
    float influence_v = 1;
    engine::Vec2 offset{};
    // Blending in or out over `duration` seconds (0 = at once).
    float duration = 0;
    float weight = 1;  // current blend, 0..1
    bool removing = false;
    // The target's figure (its Visual), found again when the scene's structure changes.
    const engine::Visual* figure(const engine::SceneObject& o) const {
        const std::uint64_t version = o.scene().structure_version();
        if (figure_version_ != version) {
            figure_ = o.get_component<engine::Visual>();
            figure_version_ = version;
        }
        return figure_;
    }

private:
    mutable const engine::Visual* figure_ = nullptr;
    mutable std::uint64_t figure_version_ = 0;
};

struct ShakePreset {
    std::string name;
    float strength;   // world units
    float duration;   // seconds
    float frequency;  // shakes per second
};

class CameraFraming : public engine::Component {
public:
    // How fast the camera follows (fraction of the way per second, as an exponential rate).
    float follow_rate = 6.0f;
    bool follow_x = true;
    bool follow_y = true;
    // How far inside the picture's side edges every target's position is kept (world units,
    // about half a figure), when the targets fit; 0 leaves the weighted centre alone.
    float keep_in_view_margin = 0.65f;
    // Where the tops of the targets' figures must stay (viewport height, 1 = the top edge),
    // clear of the interface's top band, and how far in from the sides their bodies stay;
    // a figure beyond pulls the camera back. A top of 0.5 or less turns this off.
    float fit_top = 0.84f;
    float fit_side = 0.03f;
    // The interface element the figures stay under (the countdown bar), and the canvas pixels
    // between: when set, fit_top follows its lower edge on every screen shape.
    engine::Ref<engine::UiRect> fit_under;
    float fit_under_clearance = 12;

    void AddCameraTarget(engine::Transform& t, float influence_h = 1, float influence_v = 1,
                         float duration = 0, engine::Vec2 offset = {});
    void RemoveCameraTarget(engine::Transform& t, float duration = 0);
    std::vector<FramingTarget>& CameraTargets() { return targets_; }
    const std::vector<FramingTarget>& CameraTargets() const { return targets_; }
    // Moves the camera to its framed place at once (start of a level).
    void CenterOnTargets();
    // The point the framing aims at, or nullopt with no live target.
    bool target_point(engine::Vec2& out) const;

    // Named presets "PlayerHit" and "SmallExplosion"; an unknown name is reported once.
    void Shake(std::string_view preset);
    engine::Vec3 shake_offset() const { return shake_offset_; }

    void late_update() override;
    // Whether the last frame moved nothing and nothing it was worked out from has changed
    // since: the next frame would give the same place bit for bit, so it is passed over.
    bool at_rest() const;

private:
    // Which object every target is and where it stands, read once per frame for every use
    // below (nothing is created or destroyed in between).
    void read_places() const;
    // The camera's view as both the side shift and the depth use it, read once per frame.
    struct View {
        const engine::Camera* camera = nullptr;
        float tan_half = 0, aspect = 0;
        engine::Quat to_view{};  // world to the camera's own axes
    };
    View read_view() const;
    bool aim_from_places(engine::Vec3 cam, const View& view, engine::Vec2& out) const;
    void keep_in_view(float cam_z, const View& view, engine::Vec2& aim) const;
    float fitted_depth(engine::Vec3 at, engine::Vec3 eye, float dt, const View& view);
    // The band's rectangle on its canvas, worked out again only when what it depends on
    // changed: a placement between the band and its canvas, a rect's size, the tree's shape or
    // the canvas's size.
    engine::PixelRect band_rect(const engine::UiRect& band, const engine::Canvas& canvas);

    // exp(x), worked out again only for a new x (the follow rate and time step rarely change).
    struct KeptExp {
        float x = 0, value = 1;
        bool known = false;
        float operator()(float at);
    };
    KeptExp follow_exp_, fit_exp_;
    struct BandKey {
        const engine::UiRect* band = nullptr;
        const engine::Canvas* canvas = nullptr;
        std::uint64_t chain = 0, sizes = 0, structure = 0;
        engine::Vec2 canvas_size{};
        bool operator==(const BandKey&) const = default;
    };
    BandKey band_key_{};
    engine::PixelRect band_rect_{};
    bool band_known_ = false;
    struct Place {
        const engine::SceneObject* object;  // null: the target is gone
        engine::Vec3 at;
    };
    mutable std::vector<Place> places_;

    // Everything a frame of framing reads, bit for bit, as of the last frame that changed
    // nothing: while it holds, every frame would repeat that one exactly.
    struct TargetKey {
        const engine::SceneObject* object;
        std::uint64_t chain;  // its placement, scale and holders
        const engine::Visual* figure;
        std::uint32_t size_x, size_y;
        engine::Visual::Kind kind;
        std::uint32_t influence_h, influence_v, offset_x, offset_y, duration, weight;
        bool removing;
    };
    struct RestKey {
        const engine::Camera* camera = nullptr;
        const engine::UiRect* band = nullptr;
        std::uint64_t camera_chain = 0;
        // The structure the camera and figures were found in: while it stands, so do they.
        std::uint64_t structure = 0;
        std::uint32_t dt = 0, follow_rate = 0, keep_in_view_margin = 0, fit_top = 0, fit_side = 0,
                      fit_under_clearance = 0, field_of_view = 0, aspect = 0;
        bool follow_x = false, follow_y = false;
    };
    void keep_rest_key();
    bool rest_holds() const;
    mutable RestKey rest_{};
    std::vector<TargetKey> rest_targets_;
    bool rest_known_ = false;
    // The band's canvas, found again when the structure changes.
    const engine::UiRect* band_of_ = nullptr;
    const engine::Canvas* band_canvas_ = nullptr;
    std::uint64_t band_canvas_version_ = 0;

    const engine::Camera* own_camera() const;
    mutable const engine::Camera* camera_ = nullptr;
    mutable std::uint64_t camera_version_ = 0;  // the structure version camera_ was found at
    std::vector<FramingTarget> targets_;
    engine::Vec3 shake_offset_{};
    float shake_time_ = 0;
    const ShakePreset* shake_ = nullptr;
};

}  // namespace core
