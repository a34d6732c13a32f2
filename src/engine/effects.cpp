/*
 * Trail points are edited in the space they are kept in and converted only by world_points, while
 * a particle effect stores just its start and stop times and derives the rest from the scene's
 * clock.
 */
#include "engine/effects.hpp"

namespace engine {

void TrailLine::set_position_count(int n) {
    if (n < 0) n = 0;
    Vec3 fill = points.empty() ? Vec3{} : points.back();
    points.resize(static_cast<std::size_t>(n), fill);
}

void TrailLine::set_position(int i, Vec3 p) {
    if (i < 0 || i >= position_count()) return;
    points[static_cast<std::size_t>(i)] = p;
}

std::vector<Vec3> TrailLine::world_points() const {
    if (use_world_space) return points;
    std::vector<Vec3> out;
    out.reserve(points.size());
    Mat4 m = transform().world_matrix();
    for (Vec3 p : points)
        out.push_back(m.transform_point(p));
    return out;
}

void ParticleEffect::on_enable() {
    if (play_on_awake) play();
}

void ParticleEffect::play() {
    started_at_ = scene().time.time;
    // A restart has to drop the old stop time, or is_playing would stay false.
    stopped_at_ = -1;
    ++play_count_;
}

void ParticleEffect::stop() {
    if (started_at_ >= 0) stopped_at_ = scene().time.time;
}

float ParticleEffect::age() const {
    if (started_at_ < 0) return -1;
    return static_cast<float>(scene().time.time - started_at_);
}

bool ParticleEffect::is_playing() const {
    if (started_at_ < 0 || stopped_at_ >= 0) return false;
    if (loop) return true;
    // Playing while particles are still alive.
    return age() < duration + lifetime;
}

}  // namespace engine
