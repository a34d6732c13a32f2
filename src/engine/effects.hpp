#pragma once
// Visual effects the renderer draws: trail lines and particle bursts.

#include <string>
#include <vector>

#include "engine/scene.hpp"

namespace engine {

// A thick polyline with round joins. Points are world positions, or local to the object when
// use_world_space is false.
class TrailLine : public Component {
public:
    std::vector<Vec3> points;
    float start_width = 0.05f;
    float end_width = 0.05f;
    Color start_color{1, 1, 1, 1};
    Color end_color{1, 1, 1, 1};
    std::string material;  // look name the renderer knows ("moving", "disabled", ...)
    bool use_world_space = true;

    int position_count() const { return static_cast<int>(points.size()); }
    // Resizes the point list; new points repeat the last one (or the origin).
    void set_position_count(int n);
    void set_position(int i, Vec3 p);
    Vec3 get_position(int i) const { return points.at(static_cast<std::size_t>(i)); }
    void set_positions(const std::vector<Vec3>& ps) { points = ps; }
    // The points in world space, whatever the space they are kept in.
    std::vector<Vec3> world_points() const;
};

// A burst of particles drawn as a ring of sparks. Plays for `duration` seconds of game time;
// each particle lives `lifetime` seconds.
class ParticleEffect : public Component {
public:
    Color start_color{1, 1, 1, 1};
    float duration = 0.3f;
    float lifetime = 0.4f;
    float start_size = 0.08f;  // world units
    float speed = 1.5f;        // world units per second
    int count = 12;
    bool loop = false;
    bool play_on_awake = false;

    void play();
    void stop();
    bool is_playing() const;
    // Seconds since the last play, for posing the burst; negative when never played.
    float age() const;
    int play_count() const { return play_count_; }

    void on_enable() override;

private:
    double started_at_ = -1;
    double stopped_at_ = -1;
    int play_count_ = 0;
};

}  // namespace engine
