/*
 * Each update drops expired points, empties the trail on a new press, then may lay one point under
 * the pointer. `born_` runs parallel to the line's points, so every erase or push touches both.
 * Ageing comes before the checks for a held pointer and a camera, so a released trail keeps
 * fading.
 */
#include "core/pointer_trail.hpp"

#include <algorithm>

#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/log.hpp"

namespace core {

void PointerTrail::start() {
    line_ = engine::Ref<engine::TrailLine>(get_component<engine::TrailLine>());
    if (line_) {
        line_->use_world_space = true;
        line_->points.clear();
    }
}

void PointerTrail::update() {
    engine::TrailLine* line = line_.get();
    if (!line) {
        if (!reported_)
            engine::log_error(object().path() + " PointerTrail: no TrailLine on its object");
        reported_ = true;
        return;
    }
    const engine::Scene& s = scene();
    const double now = s.time.unscaled_time;
    // The points laid and the ages kept beside them stay one list.
    if (line->points.size() != born_.size()) {
        line->points.clear();
        born_.clear();
    }
    std::size_t expired = 0;
    // Births stay in time order, so the scan stops at the first young point: at 10.0 with lifetime
    // 0.3, births 9.6 and 9.8 expire one.
    while (expired < born_.size() && now - born_[expired] >= lifetime)
        ++expired;
    if (expired) {
        born_.erase(born_.begin(), born_.begin() + static_cast<std::ptrdiff_t>(expired));
        line->points.erase(line->points.begin(),
                           line->points.begin() + static_cast<std::ptrdiff_t>(expired));
    }

    const engine::Input& in = s.input;
    if (in.pointer_down()) {
        line->points.clear();
        born_.clear();
    }
    if (stop_adding || !(in.pointer_held() || in.pointer_down())) return;
    const engine::Camera* cam = engine::Camera::main(s);
    if (!cam) return;
    const engine::Vec2 at = in.pointer_position();
    // An empty list skips the distance test, since `last_screen_` may belong to an earlier press.
    if (!born_.empty() && (at - last_screen_).length() < min_step) {
        // Still: the newest point stays fresh, so a resting finger keeps its dot.
        born_.back() = now;
        return;
    }
    if (static_cast<int>(born_.size()) >= std::max(max_points, 2)) {
        born_.erase(born_.begin());
        line->points.erase(line->points.begin());
    }
    line->points.push_back(cam->screen_to_world({at.x, at.y, depth}));
    born_.push_back(now);
    // Moves only when a point is laid, so small steps add up.
    last_screen_ = at;
}

}  // namespace core
