#pragma once
// A follow camera behind the hero: it keeps a fixed distance along its own viewing direction,
// eases its height and its yaw toward the hero's in scaled time (so slow motion slows the
// catch-up too), and looks down at a fixed pitch.

#include "engine/scene.hpp"

class CameraLogic : public engine::Component {
public:
    engine::Ref<engine::SceneObject> PlayerTransform;  // the hero followed
    float fixedDistance = 0;                           // world units along the view direction
    float rotationFactor = 0;                          // yaw catch-up per second
    float height = 0;                                  // above the hero's feet
    float heightFactor = 0;                            // height catch-up per second
    // Working values, written afresh every frame (degrees, world units).
    float startRotationAngle = 0;
    float endRotationAngle = 0;
    float finalRotationAngle = 0;
    float currentHeight = 0;
    float wantedHeight = 0;
    float CameraInclinationValue = 22.4f;  // downward pitch, degrees

    // After all other per-frame work, so the camera sees where the hero ended the frame.
    void late_update() override;

    // The signed yaw change from `from` to `to`, degrees: the shortest way round, and +180 (not
    // -180) for opposite directions.
    static float yaw_step(float from, float to);

private:
    bool reported_ = false;
};
