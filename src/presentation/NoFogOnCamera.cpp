/*
 * Saves and overrides the fog flag before the render, then restores it afterwards.
 */
#include "presentation/NoFogOnCamera.hpp"

#include "engine/camera.hpp"

void NoFogOnCamera::on_pre_render() {
    engine::FogSettings* fog = engine::fog_settings(scene());
    if (!fog) return;  // a scene without fog has nothing to switch
    // Must be read before the next line overwrites it.
    FogOn = fog->enabled;
    fog->enabled = AllowFog;
    switched_ = true;
}

void NoFogOnCamera::on_post_render() {
    if (!switched_) return;
    switched_ = false;
    if (engine::FogSettings* fog = engine::fog_settings(scene())) fog->enabled = FogOn;
}
