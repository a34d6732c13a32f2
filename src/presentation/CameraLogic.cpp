/*
 * Works out the camera's pose from the hero's in late_update: height and yaw ease on from the
 * camera's current values, pitch is set outright, and the position follows from the resulting
 * rotation.
 */
#include "presentation/CameraLogic.hpp"

#include <algorithm>
#include <cmath>

#include "engine/log.hpp"
#include "engine/math.hpp"

namespace {

float wrap360(float degrees) {
    return std::clamp(degrees - std::floor(degrees / 360.0f) * 360.0f, 0.0f, 360.0f);
}

}  // namespace

// From 350 to 10 the difference of -340 wraps to 20, a step of +20; from 10 to 350 it is 340,
// which becomes -20.
float CameraLogic::yaw_step(float from, float to) {
    float d = wrap360(to - from);
    if (d > 180) d -= 360;
    return d;
}

void CameraLogic::late_update() {
    engine::SceneObject* hero = PlayerTransform.get();
    if (!hero) {
        if (!reported_)
            engine::log_error("CameraLogic on \"" + object().name() + "\": no PlayerTransform");
        reported_ = true;
        return;
    }
    engine::Transform& cam = transform();
    const engine::Transform& target = hero->transform();
    const float dt = scene().time.delta_time;

    currentHeight = cam.position().y;
    wantedHeight = target.position().y + height;
    // The cap at 1 stops a long frame from overshooting: a factor of 5 with a dt of 0.3 would
    // otherwise move 1.5 times the gap.
    currentHeight += (wantedHeight - currentHeight) * engine::clamp01(heightFactor * dt);

    startRotationAngle = wrap360(cam.euler_angles().y);
    endRotationAngle = wrap360(target.euler_angles().y);
    finalRotationAngle = startRotationAngle + yaw_step(startRotationAngle, endRotationAngle) *
                                                  engine::clamp01(rotationFactor * dt);

    const engine::Quat rotation =
        engine::Quat::euler(CameraInclinationValue, finalRotationAngle, 0);
    engine::Vec3 at = target.position() - (rotation * engine::Vec3{0, 0, 1}) * fixedDistance;
    // Only the smoothed height counts: the pitch does not lift the camera.
    at.y = currentHeight;
    cam.set_position(at);
    cam.set_rotation(rotation);
}
