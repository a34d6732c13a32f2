#pragma once
// The pointer-trail effect: a fading thick line behind the primary pointer while it is held.
// It keeps the points of the TrailLine on its own object (whose widths and colours give the
// look, oldest point first), placed `depth` world units in front of the main camera under the
// pointer; each point fades out `lifetime` real seconds after it was laid, so the trail
// follows the finger at full speed through slow motion. A new press starts a new trail.

#include <vector>

#include "engine/scene.hpp"

namespace engine {
class TrailLine;
}

namespace core {

class PointerTrail : public engine::Component {
public:
    // While set, no new points are added; those already laid still fade out.
    bool stop_adding = false;
    float lifetime = 0.3f;  // real seconds a point stays
    float depth = 3;        // world units in front of the camera
    float min_step = 6;     // screen pixels the pointer moves before the next point
    int max_points = 64;

    void start() override;
    void update() override;
    int point_count() const { return static_cast<int>(born_.size()); }

private:
    engine::Ref<engine::TrailLine> line_;
    std::vector<double> born_;  // unscaled time each point was laid, oldest first
    engine::Vec2 last_screen_{};
    bool reported_ = false;
};

}  // namespace core
