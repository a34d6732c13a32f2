#include "core/camera_framing.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/camera.hpp"
#include "engine/log.hpp"

namespace core {

using engine::Vec2;
using engine::Vec3;

static const ShakePreset kPresets[] = {
    {"PlayerHit", 0.18f, 0.25f, 28.0f},
    {"SmallExplosion", 0.35f, 0.4f, 22.0f},
};

void CameraFraming::AddCameraTarget(engine::Transform& t, float influence_h, float influence_v,
                                    float duration, Vec2 offset) {
    FramingTarget ft;
    ft.target = engine::Ref<engine::SceneObject>(t.object());
    ft.influence_h = std::clamp(influence_h, 0.0f, 1.0f);
    ft.influence_v = std::clamp(influence_v, 0.0f, 1.0f);
    ft.offset = offset;
    ft.duration = duration;
    ft.weight = duration > 0 ? 0.0f : 1.0f;
    targets_.push_back(ft);
}

void CameraFraming::RemoveCameraTarget(engine::Transform& t, float duration) {
    for (auto it = targets_.begin(); it != targets_.end(); ++it) {
        if (it->target.get() != &t.object() || it->removing) continue;
        if (duration <= 0) {
            targets_.erase(it);
        } else {
            it->removing = true;
            it->duration = duration;
        }
        return;
    }
}

void CameraFraming::read_places() const {
    if (places_.size() != targets_.size()) places_.resize(targets_.size());
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const engine::SceneObject* o = targets_[i].target.get();
        places_[i] = {o, o ? o->transform().position() : Vec3{}};
    }
}

CameraFraming::View CameraFraming::read_view() const {
    View view;
    view.camera = own_camera();
    if (view.camera) {
        view.tan_half = view.camera->tan_half_fov();
        view.aspect = view.camera->aspect();
        view.to_view = transform().rotation().conjugate();
    }
    return view;
}

bool CameraFraming::target_point(Vec2& out) const {
    read_places();
    return aim_from_places(transform().position(), read_view(), out);
}

bool CameraFraming::aim_from_places(Vec3 cam, const View& view, Vec2& out) const {
    float wx = 0, wy = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const FramingTarget& t = targets_[i];
        if (!places_[i].object) continue;
        const Vec3 p = places_[i].at;
        float hx = t.influence_h * t.weight, hy = t.influence_v * t.weight;
        sx += (p.x + t.offset.x) * hx;
        sy += (p.y + t.offset.y) * hy;
        wx += hx;
        wy += hy;
    }
    if (wx <= 0 && wy <= 0) return false;
    out = {wx > 0 ? sx / wx : cam.x, wy > 0 ? sy / wy : cam.y};
    keep_in_view(cam.z, view, out);
    return true;
}

// The weighted centre can leave a far target half out of the picture (a boss stands further
// off than an ordinary enemy): shift sideways just enough to keep every target's figure in
// view, when they fit at all.
void CameraFraming::keep_in_view(float cam_z, const View& view, Vec2& aim) const {
    if (!view.camera || keep_in_view_margin <= 0) return;
    // The view's width at a depth as the camera works it out.
    const float tan_half = view.tan_half;
    const float aspect = view.aspect;
    float lo = 0, hi = 0;
    bool any = false;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const FramingTarget& t = targets_[i];
        if (!places_[i].object || t.influence_h * t.weight <= 0) continue;
        const Vec3 p = places_[i].at;
        const float width = 2.0f * (p.z - cam_z) * tan_half * aspect;
        const float half = width * 0.5f - keep_in_view_margin;
        if (half <= 0) return;
        // The aim must lie within half a view (less the margin) of every target.
        const float a = p.x - half, b = p.x + half;
        lo = any ? std::max(lo, a) : a;
        hi = any ? std::min(hi, b) : b;
        any = true;
    }
    if (!any || lo > hi) return;  // they cannot all be seen: keep the weighted centre
    aim.x = std::clamp(aim.x, lo, hi);
}

// A figure that outgrows the picture (the hero swelling to twice its size in the boss duel)
// pulls the camera back until it fits again below the top band and inside the sides; the
// camera never comes forward on its own, so what was framed stays framed.
float CameraFraming::fitted_depth(Vec3 at, Vec3 eye, float dt, const View& view) {
    if (!view.camera || fit_top <= 0.5f) return at.z;
    // Each point's place in the picture is worked out only as far as it is used.
    const engine::Quat to_view = view.to_view;
    const float tan_half = view.tan_half;
    const float aspect = view.aspect;
    const float top_share = fit_top - 0.5f, side_share = 0.5f - fit_side;
    float worst = 1, depth = 0;
    const engine::SceneObject* last = nullptr;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const FramingTarget& t = targets_[i];
        const engine::SceneObject* o = places_[i].object;
        if (!o || o == last || t.weight <= 0) continue;  // a target listed twice counts once
        last = o;
        const engine::Visual* figure = t.figure(*o);
        if (!figure || figure->kind != engine::Visual::Kind::Figure) continue;
        const Vec3 p = places_[i].at;
        const Vec3 s = o->transform().lossy_scale();
        const float h = figure->size.y * std::fabs(s.y), w = figure->size.x * std::fabs(s.x);
        const Vec3 top = to_view * (Vec3{p.x, p.y + h, p.z} - eye);
        if (top.z <= 0) continue;
        const float top_y = 0.5f + 0.5f * top.y / (std::max(top.z, 1e-4f) * tan_half);
        depth = std::max(depth, top.z);
        worst = std::max(worst, (top_y - 0.5f) / top_share);
        for (float side : {-0.5f * w, 0.5f * w}) {
            const Vec3 e = to_view * (Vec3{p.x + side, p.y + h * 0.5f, p.z} - eye);
            const float half_h = std::max(e.z, 1e-4f) * tan_half;
            const float e_x = 0.5f + 0.5f * e.x / (half_h * aspect);
            worst = std::max(worst, std::fabs(e_x - 0.5f) / side_share);
        }
    }
    if (worst <= 1.0001f || depth <= 0) return at.z;
    // Offsets from the middle of the picture shrink with the depth: back off by that share.
    const float wanted = at.z - depth * (worst - 1);
    // Twice the follow rate: a growing figure must not rise into the interface above it.
    const float k = 1.0f - fit_exp_(-2 * follow_rate * dt);
    return at.z + (wanted - at.z) * k;
}

float CameraFraming::KeptExp::operator()(float at) {
    if (!known || std::memcmp(&at, &x, sizeof at) != 0) {
        x = at;
        value = std::exp(at);
        known = true;
    }
    return value;
}

engine::PixelRect CameraFraming::band_rect(const engine::UiRect& band,
                                           const engine::Canvas& canvas) {
    // What the rect's own corners are kept on: the placements up to the canvas, where the
    // canvas itself sits playing no part.
    std::uint64_t chain = 0;
    const engine::Transform* root = &canvas.transform();
    for (const engine::Transform* t = &band.transform(); t && t != root; t = t->parent())
        chain = std::max(chain, t->own_stamp());
    const BandKey key{
        &band,        &canvas, chain, engine::UiRect::size_count(), scene().structure_version(),
        canvas.size()};
    if (!band_known_ || !(key == band_key_)) {
        band_rect_ = band.rect_in_canvas();
        band_key_ = key;
        band_known_ = true;
    }
    return band_rect_;
}

// Components come and go only with the scene's structure: each is looked for once per change.
const engine::Camera* CameraFraming::own_camera() const {
    const std::uint64_t version = scene().structure_version();
    if (camera_version_ != version) {
        camera_ = get_component<engine::Camera>();
        camera_version_ = version;
    }
    return camera_;
}

void CameraFraming::CenterOnTargets() {
    Vec2 aim;
    if (!target_point(aim)) return;
    Vec3 p = transform().position() - shake_offset_;
    if (follow_x) p.x = aim.x;
    if (follow_y) p.y = aim.y;
    transform().set_position(p + shake_offset_);
}

void CameraFraming::Shake(std::string_view preset) {
    for (const ShakePreset& p : kPresets)
        if (p.name == preset) {
            shake_ = &p;
            shake_time_ = 0;
            return;
        }
    static std::vector<std::string> reported;
    if (std::find(reported.begin(), reported.end(), preset) == reported.end()) {
        reported.emplace_back(preset);
        engine::log_error("camera framing: no shake preset \"" + std::string(preset) + "\"");
    }
}

namespace {

std::uint32_t bits(float f) {
    std::uint32_t b;  // the browser build's library has no std::bit_cast yet
    std::memcpy(&b, &f, sizeof b);
    return b;
}

}  // namespace

void CameraFraming::keep_rest_key() {
    const engine::Camera* camera = own_camera();
    RestKey& key = rest_;
    key.camera = camera;
    key.band = fit_under.get();
    key.camera_chain = transform().chain_stamp();
    key.structure = scene().structure_version();
    key.dt = bits(scene().time.delta_time);
    key.follow_rate = bits(follow_rate);
    key.keep_in_view_margin = bits(keep_in_view_margin);
    key.fit_top = bits(fit_top);
    key.fit_side = bits(fit_side);
    key.fit_under_clearance = bits(fit_under_clearance);
    key.field_of_view = camera ? bits(camera->field_of_view) : 0;
    key.aspect = camera ? bits(camera->aspect()) : 0;
    key.follow_x = follow_x;
    key.follow_y = follow_y;
    rest_targets_.resize(targets_.size());
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const FramingTarget& t = targets_[i];
        TargetKey& k = rest_targets_[i];
        const engine::SceneObject* o = t.target.get();
        const engine::Visual* figure = o ? t.figure(*o) : nullptr;
        k.object = o;
        k.chain = o ? o->transform().chain_stamp() : 0;
        k.figure = figure;
        k.size_x = figure ? bits(figure->size.x) : 0;
        k.size_y = figure ? bits(figure->size.y) : 0;
        k.kind = figure ? figure->kind : engine::Visual::Kind{};
        k.influence_h = bits(t.influence_h);
        k.influence_v = bits(t.influence_v);
        k.offset_x = bits(t.offset.x);
        k.offset_y = bits(t.offset.y);
        k.duration = bits(t.duration);
        k.weight = bits(t.weight);
        k.removing = t.removing;
    }
}

// Compared in the order things change in play (a shake, the camera, a fighter moving), so a
// frame that must run finds out at once.
bool CameraFraming::rest_holds() const {
    const RestKey& key = rest_;
    if (shake_ || transform().chain_stamp() != key.camera_chain ||
        targets_.size() != rest_targets_.size())
        return false;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const engine::SceneObject* o = targets_[i].target.get();
        const TargetKey& k = rest_targets_[i];
        if (o != k.object || (o && o->transform().chain_stamp() != k.chain)) return false;
    }
    if (bits(scene().time.delta_time) != key.dt || bits(follow_rate) != key.follow_rate ||
        bits(keep_in_view_margin) != key.keep_in_view_margin || bits(fit_top) != key.fit_top ||
        bits(fit_side) != key.fit_side || bits(fit_under_clearance) != key.fit_under_clearance ||
        follow_x != key.follow_x || follow_y != key.follow_y || fit_under.get() != key.band)
        return false;
    const std::uint64_t version = scene().structure_version();
    if (version != key.structure) {
        if (own_camera() != key.camera) return false;
        for (std::size_t i = 0; i < targets_.size(); ++i)
            if (const engine::SceneObject* o = rest_targets_[i].object)
                if (targets_[i].figure(*o) != rest_targets_[i].figure) return false;
        rest_.structure = version;  // the same camera and figures in the new structure
    }
    if (const engine::Camera* camera = key.camera)
        if (bits(camera->field_of_view) != key.field_of_view ||
            bits(camera->aspect()) != key.aspect)
            return false;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const FramingTarget& t = targets_[i];
        const TargetKey& k = rest_targets_[i];
        if (const engine::Visual* figure = k.figure)
            if (bits(figure->size.x) != k.size_x || bits(figure->size.y) != k.size_y ||
                figure->kind != k.kind)
                return false;
        if (bits(t.influence_h) != k.influence_h || bits(t.influence_v) != k.influence_v ||
            bits(t.offset.x) != k.offset_x || bits(t.offset.y) != k.offset_y ||
            bits(t.duration) != k.duration || bits(t.weight) != k.weight ||
            t.removing != k.removing)
            return false;
    }
    return true;
}

bool CameraFraming::at_rest() const {
    return rest_known_ && rest_holds();
}

void CameraFraming::late_update() {
    // The band decides fit_top, which only the depth below reads: worked out first so that the
    // rest key sees it.
    if (const engine::UiRect* band = fit_under.get()) {
        const std::uint64_t version = scene().structure_version();
        if (band != band_of_ || version != band_canvas_version_) {
            band_of_ = band;
            band_canvas_ = band->canvas();
            band_canvas_version_ = version;
        }
        if (const engine::Canvas* canvas = band_canvas_) {
            const engine::PixelRect r = band_rect(*band, *canvas);
            fit_top = 1 - (r.y + r.h + fit_under_clearance) / canvas->size().y;
        }
    }
    if (rest_known_ && rest_holds()) return;

    const float dt = scene().time.delta_time;
    const std::uint64_t chain_before = transform().chain_stamp();
    const bool shook = shake_ != nullptr;
    const std::size_t count = targets_.size();
    bool blends_held = true;
    // Blend targets in and out; forget the ones whose object is gone.
    for (FramingTarget& t : targets_) {
        const float was = t.weight;
        if (t.duration <= 0) {
            t.weight = t.removing ? 0.0f : 1.0f;
        } else {
            float step = dt / t.duration;
            t.weight = std::clamp(t.weight + (t.removing ? -step : step), 0.0f, 1.0f);
        }
        blends_held = blends_held && bits(t.weight) == bits(was);
    }
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [](const FramingTarget& t) {
                                      return !t.target || (t.removing && t.weight <= 0);
                                  }),
                   targets_.end());

    const Vec3 eye = transform().position();
    Vec3 p = eye - shake_offset_;
    Vec2 aim;
    read_places();
    const View view = read_view();
    if (aim_from_places(eye, view, aim)) {
        float k = 1.0f - follow_exp_(-follow_rate * dt);
        if (follow_x) p.x += (aim.x - p.x) * k;
        if (follow_y) p.y += (aim.y - p.y) * k;
    }
    p.z = fitted_depth(p, eye, dt, view);
    shake_offset_ = {};
    if (shake_) {
        shake_time_ += dt;
        if (shake_time_ >= shake_->duration) {
            shake_ = nullptr;
        } else {
            float fade = 1.0f - shake_time_ / shake_->duration;
            float ph = shake_time_ * shake_->frequency * 6.2831853f;
            shake_offset_ = {std::sin(ph) * shake_->strength * fade,
                             std::cos(ph * 1.3f) * shake_->strength * 0.6f * fade, 0};
        }
    }
    transform().set_position(p + shake_offset_);

    // What a frame can change: the camera's place, the blends, the shake. When none changed,
    // the next frame would repeat this one exactly while what it read stays.
    rest_known_ = blends_held && !shook && !shake_ && targets_.size() == count &&
                  transform().chain_stamp() == chain_before;
    if (rest_known_) keep_rest_key();
}

}  // namespace core
