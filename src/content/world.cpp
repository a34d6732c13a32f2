// The world of the game scene: the camera the game's managers sit on, the hero and the ground,
// and the interface canvas in front of the camera.

#include <cmath>
#include <string>
#include <tuple>

#include "combat/PlayerController.hpp"
#include "content/controllers.hpp"
#include "content/look.hpp"
#include "content/names.hpp"
#include "content/panels.hpp"
#include "content/themes.hpp"
#include "core/camera_framing.hpp"
#include "engine/effects.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/visual.hpp"
#include "presentation/AspectRatio.hpp"

namespace content {

using engine::SceneObject;

World build_world(engine::Scene& scene) {
    World out;
    SceneObject& cam_obj = scene.create_object(names::kMainCamera);
    cam_obj.set_tag("MainCamera");
    cam_obj.transform().set_position(look::kCameraStart);
    cam_obj.transform().set_euler_angles({look::kCameraPitch, 0, 0});
    auto& cam = cam_obj.add_component<engine::Camera>();
    cam.field_of_view = look::kCameraFov;
    cam.background_color = look::kSky;
    // The picture takes the screen's shape; a tall or wide one widens the view.
    cam_obj.add_component<AspectRatio>();
    cam_obj.add_component<core::CameraFraming>();
    // The chapter's look: the flow manager applies it; the interface parts join it as they
    // are built.
    auto& theme = cam_obj.add_component<ThemeManager>();
    theme.gradientSky = &cam_obj.add_component<engine::SkyGradient>();
    if (auto* fog = engine::fog_settings(scene)) {
        fog->enabled = true;
        fog->start = look::kFogStart;
        fog->end = look::kFogEnd;
    }
    out.hub = &cam_obj;
    out.camera = &cam;

    SceneObject& hero = scene.create_object(names::kPlayer);
    hero.set_tag("Player");
    auto& body = hero.add_component<engine::RigidBody>();
    body.use_gravity = true;
    hero.add_component<engine::Collider>().set_box(look::kHeroBody, look::kHeroBodyCenter);
    auto& figure = hero.add_component<engine::Visual>();
    figure.kind = engine::Visual::Kind::Figure;
    figure.style = "hero";
    figure.color = look::kHero;
    figure.secondary_color = look::kHeroBlade;
    figure.size = {0.9f, 1.8f, 0.5f};
    hero.add_component<PlayerController>();
    add_controller(hero, "hero");
    // The hero's effects: struck, and knocked out by the boss's kick.
    for (const char* fx : {"HitFX", "DeathFX"}) {
        auto& burst = hero.create_child(fx).add_component<engine::ParticleEffect>();
        burst.start_color =
            fx[0] == 'H' ? engine::Color{1, 0.3f, 0.25f, 1} : engine::Color{1, 1, 1, 1};
        burst.count = 16;
        burst.transform().set_local_position({0, 1.1f, 0});
    }
    // The duel's sparks: a burst at every rewarded swipe, and a great one at the transformation.
    const std::tuple<const char*, engine::Color, int, float> duel_fx[] = {
        {"SwipeFX", engine::Color{1, 0.85f, 0.3f, 1}, 14, 1.8f},
        {"MorphFX", engine::Color{1, 0.95f, 0.6f, 1}, 40, 3.5f}};
    for (const auto& [name, colour, count, speed] : duel_fx) {
        auto& burst = hero.create_child(name).add_component<engine::ParticleEffect>();
        burst.start_color = colour;
        burst.count = count;
        burst.speed = speed;
        burst.duration = 0.4f;
        burst.lifetime = 0.6f;
        burst.start_size = 0.1f;
        burst.transform().set_local_position({0, 1.0f, 0});
    }
    // The fire of rage mode: sparks streaming off the blade, or off both fists in the duel.
    const std::pair<const char*, engine::Vec3> fires[] = {{"FireTrail", {0.55f, 1.35f, 0}},
                                                          {"FireTrail_punch1", {0.35f, 1.0f, 0}},
                                                          {"FireTrail_punch2", {-0.3f, 1.0f, 0}}};
    for (const auto& [name, at] : fires) {
        auto& fire = hero.create_child(name).add_component<engine::ParticleEffect>();
        fire.start_color = engine::Color{1, 0.5f, 0.1f, 1};
        fire.count = 10;
        fire.speed = 0.9f;
        fire.start_size = 0.07f;
        fire.duration = 0.6f;
        fire.lifetime = 0.5f;
        fire.loop = true;
        fire.play_on_awake = true;
        fire.transform().set_local_position(at);
        fire.object().set_active(false);
    }
    out.hero = &hero;

    // Ground platforms along the run: deep slabs, so the ground fills the screen below the
    // fighters, also with the camera backed off for the grown hero of a boss fight.
    for (int i = 0; i < 12; ++i) {
        SceneObject& g = scene.create_object("Ground_" + std::to_string(i + 1));
        g.set_tag("Ground");
        g.transform().set_position({-10.0f + 20.0f * static_cast<float>(i), -8.0f, 0});
        g.add_component<engine::Collider>().set_box({20, 16, 6});
        auto& slab = g.add_component<engine::Visual>();
        slab.kind = engine::Visual::Kind::Platform;
        slab.color = look::kGround;
        slab.secondary_color = look::kGroundTop;
        slab.size = {20, 16, 6};
        theme.Platforms.push_back(&slab);
    }
    std::string error;
    const auto* assets = scene.service<engine::Assets>();
    if (auto themes = assets ? load_themes(*assets, error) : std::nullopt)
        give_themes(theme, *themes);
    else
        engine::log_error("chapter themes not loaded: " +
                          (error.empty() ? std::string("no content in this scene") : error));
    return out;
}

SceneObject& build_canvas(World& world) {
    engine::Canvas& canvas = engine::Canvas::create(world.hub->scene(), names::kCanvas, world.hub);
    // The canvas fills the camera's view in the plane kCanvasDistance in front of it, whatever
    // the field of view and the canvas's shape, so the world-space trails drawn there lie on
    // the dots.
    canvas.set_camera_plane(look::kCanvasDistance);
    return canvas.object();
}

}  // namespace content
