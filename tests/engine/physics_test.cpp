#include "engine/physics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene.hpp"

using namespace engine;

namespace {

// Counts the contacts its object is told about.
class Listener : public Component {
public:
    std::vector<std::string> triggers;  // names of the other colliders' objects
    std::vector<Collision> collisions;
    std::vector<std::string> collided;  // names of the other objects, kept past their deaths
    std::function<void(Collider&)> on_trigger;
    std::vector<std::string>* shared_log = nullptr;  // outlives the object, for destroyed ones
    void on_trigger_enter(Collider& other) override {
        triggers.push_back(other.object().name());
        if (shared_log) shared_log->push_back(name() + "<-" + other.object().name());
        if (on_trigger) on_trigger(other);
    }
    void on_collision_enter(const Collision& c) override {
        collisions.push_back(c);
        collided.push_back(c.object().name());
    }
};

struct PhysicsTest : ::testing::Test {
    Scene scene;
    PhysicsWorld world{scene};

    PhysicsTest() { scene.time.fixed_delta_time = 0.02f; }

    // One frame of exactly one fixed step.
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            scene.tick(0.02f);
            scene.end_frame();
        }
    }

    SceneObject& box(const std::string& name, Vec3 position, Vec3 size = {1, 1, 1},
                     bool trigger = false) {
        auto& o = scene.create_object(name);
        o.transform().set_position(position);
        o.add_component<Collider>().set_box(size).set_trigger(trigger);
        return o;
    }
    SceneObject& sphere(const std::string& name, Vec3 position, float radius) {
        auto& o = scene.create_object(name);
        o.transform().set_position(position);
        o.add_component<Collider>().set_sphere(radius);
        return o;
    }
    static RigidBody& body(SceneObject& o, bool kinematic) {
        auto& b = o.add_component<RigidBody>();
        b.is_kinematic = kinematic;
        b.use_gravity = !kinematic;
        return b;
    }
};

TEST_F(PhysicsTest, WorldAttachesItselfToTheScene) {
    EXPECT_EQ(scene.fixed_step_system(), &world);
    EXPECT_EQ(PhysicsWorld::of(scene), &world);
}

// The hero (a kinematic body whose collider sits on a child) runs through an encounter trigger.
TEST_F(PhysicsTest, TriggerEntersOncePerOverlapAndReachesTheBodyObject) {
    auto& hero = scene.create_object("Player");
    body(hero, true);
    auto& hero_shape = hero.create_child("HeroShape");
    hero_shape.add_component<Collider>().set_box({1, 2, 1});
    auto& hero_events = hero.add_component<Listener>();
    auto& shape_events = hero_shape.add_component<Listener>();
    auto& range = box("EnemyRange", {5, 0, 0}, {2, 2, 2}, true);
    auto& range_events = range.add_component<Listener>();

    frame();
    EXPECT_TRUE(range_events.triggers.empty());

    hero.transform().set_position({4.5f, 0, 0});
    frame(5);
    EXPECT_EQ(range_events.triggers, std::vector<std::string>{"HeroShape"});
    EXPECT_EQ(shape_events.triggers, std::vector<std::string>{"EnemyRange"});
    EXPECT_EQ(hero_events.triggers, std::vector<std::string>{"EnemyRange"})
        << "the body's object hears about its child colliders";
    EXPECT_TRUE(range_events.collisions.empty()) << "triggers never collide";

    hero.transform().set_position({10, 0, 0});
    frame();
    hero.transform().set_position({5, 0, 0});
    frame(3);
    EXPECT_EQ(range_events.triggers.size(), 2u) << "a new overlap is a new enter";
    EXPECT_EQ(hero.transform().position().x, 5) << "triggers push nothing";
}

TEST_F(PhysicsTest, EventsNeedARigidBodyOnOneSide) {
    struct Case {
        const char* name;
        bool mover_body, zone_body;
        bool zone_trigger;
        int expected;
    } cases[] = {
        {"static trigger, static collider", false, false, true, 0},
        {"static solid pair", false, false, false, 0},
        {"body enters static trigger", true, false, true, 1},
        {"static collider enters trigger body", false, true, true, 1},
        {"kinematic body touches static solid", true, false, false, 1},
    };
    for (const Case& c : cases) {
        Scene s;
        PhysicsWorld w{s};
        auto& mover = s.create_object("mover");
        mover.add_component<Collider>();
        if (c.mover_body) mover.add_component<RigidBody>().is_kinematic = true;
        auto& zone = s.create_object("zone");
        zone.transform().set_position({0.5f, 0, 0});
        zone.add_component<Collider>().is_trigger = c.zone_trigger;
        if (c.zone_body) zone.add_component<RigidBody>().is_kinematic = true;
        auto& events = zone.add_component<Listener>();
        s.tick(0.02f);
        s.tick(0.02f);
        int got = static_cast<int>(events.triggers.size() + events.collisions.size());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(PhysicsTest, FallingBodyCollidesOnceAndRestsOnTheGround) {
    auto& ground = box("Ground", {0, -0.5f, 0}, {20, 1, 4});
    ground.set_tag("Ground");
    auto& ground_events = ground.add_component<Listener>();
    struct Faller {
        SceneObject* object;
        float half_height;
    };
    auto& crate = box("Crate", {0, 3, 0}, {1, 1, 1});
    body(crate, false);
    auto& ball = sphere("Ball", {4, 2, 0}, 0.25f);
    body(ball, false);
    auto& crate_events = crate.add_component<Listener>();
    auto& ball_events = ball.add_component<Listener>();

    frame(150);  // 3 seconds
    for (Faller f : {Faller{&crate, 0.5f}, Faller{&ball, 0.25f}}) {
        EXPECT_NEAR(f.object->transform().position().y, f.half_height, 0.02f)
            << f.object->name() << " stands on the ground";
        EXPECT_NEAR(f.object->get_component<RigidBody>()->velocity.y, 0, 0.25f);
    }
    ASSERT_EQ(crate_events.collisions.size(), 1u) << "one enter while resting";
    const Collision& hit = crate_events.collisions[0];
    EXPECT_EQ(hit.collider->object().name(), "Ground");
    EXPECT_EQ(hit.rigid_body, nullptr);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f) << "points from the ground towards the crate";
    EXPECT_LT(hit.relative_velocity.y, -5) << "the crate was falling";
    EXPECT_NEAR(hit.point.y, 0, 0.2f);
    EXPECT_EQ(ball_events.collisions.size(), 1u);
    ASSERT_EQ(ground_events.collisions.size(), 2u) << "the static side hears both landings";
    EXPECT_NEAR(ground_events.collisions[0].normal.y, -1, 1e-4f);
    EXPECT_EQ(ground.transform().position().y, -0.5f) << "static scenery never moves";
    EXPECT_EQ(world.contact_count(), 2u);
}

TEST_F(PhysicsTest, KinematicBodiesPushButAreNotPushed) {
    auto& wall = box("Wall", {0, 0, 0}, {1, 4, 4});
    auto& wall_body = body(wall, true);
    auto& crate = box("Crate", {0.8f, 0, 0});
    auto& crate_body = body(crate, false);
    crate_body.use_gravity = false;
    frame();
    EXPECT_EQ(wall.transform().position(), (Vec3{0, 0, 0}));
    EXPECT_NEAR(crate.transform().position().x, 1.0f, 1e-3f) << "out along the least overlap";

    // A dynamic body driven into the wall loses the velocity that goes into it, keeps the rest.
    crate_body.velocity = {-3, 2, 0};
    frame();
    EXPECT_GE(crate.transform().position().x, 1.0f - 1e-3f);
    EXPECT_NEAR(crate_body.velocity.x, 0, 1e-3f);
    EXPECT_NEAR(crate_body.velocity.y, 2, 1e-3f);

    // Kinematic bodies move where they are told, carrying the crate ahead of them.
    wall_body.move_position({0.5f, 0, 0});
    crate_body.velocity = {};
    frame();
    EXPECT_EQ(wall.transform().position(), (Vec3{0.5f, 0, 0}));
    EXPECT_NEAR(crate.transform().position().x, 1.5f, 1e-3f);
}

TEST_F(PhysicsTest, ForcesAndImpulsesFollowMass) {
    auto& o = scene.create_object("o");
    auto& b = body(o, false);
    b.use_gravity = false;
    b.mass = 2;
    b.add_impulse({4, 0, 0});
    b.add_force({0, 100, 0});  // 50 units/s² for one 0.02 s step
    b.constraints = kFreezePositionZ;
    b.add_force({0, 0, 9}, ForceMode::VelocityChange);
    frame();
    EXPECT_NEAR(b.velocity.x, 2, 1e-4f);
    EXPECT_NEAR(b.velocity.y, 1, 1e-4f);
    EXPECT_EQ(b.velocity.z, 0) << "frozen axis";
    frame();
    EXPECT_NEAR(b.velocity.y, 1, 1e-4f) << "a force lasts one step";
    EXPECT_NEAR(o.transform().position().x, 0.08f, 1e-4f);
}

TEST_F(PhysicsTest, IgnoredLayersHaveNoContactsAndForgetCurrentOnes) {
    auto& hero = box("Player", {0, 0, 0});
    hero.set_layer(8);
    body(hero, true);
    auto& enemy = box("Enemy", {0.5f, 0, 0}, {1, 1, 1}, true);
    enemy.set_layer(9);
    auto& events = enemy.add_component<Listener>();

    frame();
    ASSERT_EQ(events.triggers.size(), 1u);

    world.ignore_layer_collision(8, 9);
    EXPECT_TRUE(world.layer_collision_ignored(9, 8)) << "the switch works both ways";
    EXPECT_FALSE(world.layer_collision_ignored(8, 8));
    EXPECT_EQ(world.contact_count(), 0u) << "forgotten at once";
    frame(3);
    EXPECT_EQ(events.triggers.size(), 1u);

    world.ignore_layer_collision(8, 9, false);
    frame();
    EXPECT_EQ(events.triggers.size(), 2u) << "restoring while overlapping is a new enter";

    // Ignoring solids lets a falling body pass through.
    world.ignore_layer_collision(8, 9);
    auto& ground = box("Ground", {0, -3, 0}, {10, 1, 10});
    ground.set_layer(9);
    auto& faller = box("Faller", {0, -1.5f, 0});
    faller.set_layer(8);
    body(faller, false);
    frame(30);
    EXPECT_LT(faller.transform().position().y, -2.5f) << "would rest at -2 otherwise";
}

TEST_F(PhysicsTest, PairsEndWhenAColliderStopsTakingPart) {
    auto& hero = box("Player", {0, 0, 0});
    body(hero, true);
    auto& zone = box("Zone", {0.5f, 0, 0}, {1, 1, 1}, true);
    auto& events = hero.add_component<Listener>();
    Collider& zone_shape = *zone.get_component<Collider>();

    struct Case {
        const char* name;
        std::function<void()> off, on;
    } cases[] = {
        {"collider disabled", [&] { zone_shape.set_enabled(false); },
         [&] { zone_shape.set_enabled(true); }},
        {"object deactivated", [&] { zone.set_active(false); }, [&] { zone.set_active(true); }},
        {"moved apart",
         [&] {
             zone.transform().set_position({5, 0, 0});
         },
         [&] {
             zone.transform().set_position({0.5f, 0, 0});
         }},
    };
    frame();
    ASSERT_EQ(events.triggers.size(), 1u);
    for (const Case& c : cases) {
        std::size_t before = events.triggers.size();
        c.off();
        frame(2);
        EXPECT_EQ(events.triggers.size(), before) << c.name;
        EXPECT_EQ(world.contact_count(), 0u) << c.name;
        c.on();
        frame(2);
        EXPECT_EQ(events.triggers.size(), before + 1) << c.name << ": back is a new enter";
    }
}

TEST_F(PhysicsTest, HandlersMayDestroyOrDeactivateDuringCallbacks) {
    std::vector<std::string> heard;  // outlives the destroyed listeners
    auto& hero = box("Player", {0, 0, 0});
    body(hero, true);
    hero.add_component<Listener>().shared_log = &heard;
    // Two triggers entered in the same step: the first one wrecks everything involved.
    auto& trap = box("Trap", {0.4f, 0, 0}, {1, 1, 1}, true);
    auto& second = box("Second", {-0.4f, 0, 0}, {1, 1, 1}, true);
    auto& trap_events = trap.add_component<Listener>();
    trap_events.shared_log = &heard;
    trap_events.on_trigger = [&](Collider& other) {
        scene.destroy(other.object());
        scene.destroy(trap);
        second.set_active(false);
        trap.add_component<Listener>();  // the component list grows mid-dispatch
    };
    second.add_component<Listener>().shared_log = &heard;
    Ref<SceneObject> hero_ref(hero), trap_ref(trap);

    frame();
    EXPECT_FALSE(hero_ref) << "destroyed at the end of the frame";
    EXPECT_FALSE(trap_ref);
    EXPECT_EQ(heard, (std::vector<std::string>{"Player<-Trap", "Trap<-Player"}))
        << "a contact with an object deactivated by an earlier handler is dropped";
    frame(3);
    EXPECT_EQ(world.contact_count(), 0u);

    second.set_active(true);
    frame();
    EXPECT_EQ(heard.size(), 2u) << "nothing left to enter the second trigger";
}

// An encounter trigger switches itself off in its handler: it fires once, and the hero, told
// second, still hears about it.
TEST_F(PhysicsTest, OneShotTriggerStillReachesTheOtherSide) {
    auto& range = box("EnemyRange", {0.5f, 0, 0}, {1, 1, 1}, true);
    auto& range_events = range.add_component<Listener>();
    Collider& range_shape = *range.get_component<Collider>();
    range_events.on_trigger = [&](Collider&) { range_shape.set_enabled(false); };
    auto& hero = box("Player", {0, 0, 0});
    body(hero, true);
    auto& hero_events = hero.add_component<Listener>();

    frame(3);
    EXPECT_EQ(range_events.triggers.size(), 1u);
    EXPECT_EQ(hero_events.triggers, std::vector<std::string>{"EnemyRange"});
    EXPECT_EQ(world.contact_count(), 0u);
}

TEST_F(PhysicsTest, RaycastFindsTheNearestHitWithinMaskAndLength) {
    // Three boxes in a row along +x; layers 0, 8 and 9; the middle one is a trigger.
    box("Near", {5, 0, 0});
    auto& mid = box("Mid", {10, 0, 0}, {1, 1, 1}, true);
    mid.set_layer(8);
    auto& far = sphere("Far", {15, 0, 0}, 1);
    far.set_layer(9);

    struct Case {
        const char* name;
        float max_distance;
        std::uint32_t mask;
        bool triggers;
        const char* expected;  // null: no hit
        float distance;
    } cases[] = {
        {"nearest", 100, kAllLayers, true, "Near", 4.5f},
        {"masked out", 100, ~layer_bit(0), true, "Mid", 9.5f},
        {"triggers skipped", 100, ~layer_bit(0), false, "Far", 14},
        {"only layer 9", 100, layer_bit(9), true, "Far", 14},
        {"too short", 4, kAllLayers, true, nullptr, 0},
        {"just long enough", 4.5f, kAllLayers, true, "Near", 4.5f},
    };
    for (const Case& c : cases) {
        auto hit = world.raycast({0, 0, 0}, {2, 0, 0}, c.max_distance, c.mask, c.triggers);
        if (!c.expected) {
            EXPECT_FALSE(hit) << c.name;
            continue;
        }
        ASSERT_TRUE(hit) << c.name;
        EXPECT_EQ(hit->collider->object().name(), c.expected) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
        EXPECT_NEAR(hit->point.x, c.distance, 1e-4f) << c.name;
        EXPECT_NEAR(hit->normal.x, -1, 1e-4f) << c.name;
    }

    auto all = world.raycast_all({0, 0, 0}, {1, 0, 0}, 100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].collider->object().name(), "Far");
    EXPECT_FALSE(world.raycast({5, 0, 0}, {1, 0, 0}, 3, layer_bit(0))) << "starts inside Near";
    EXPECT_FALSE(world.raycast({0, 0, 0}, {-1, 0, 0}, 100)) << "behind the origin";
}

TEST_F(PhysicsTest, RaycastRespectsRotationAndScale) {
    auto& slab = box("Slab", {0, 0, 10}, {1, 1, 1});
    slab.transform().set_euler_angles({0, 45, 0});
    slab.transform().set_local_scale({2, 2, 2});
    auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit);
    // A unit cube doubled and turned 45 degrees shows its edge: half diagonal 2 * 0.5 * sqrt 2.
    EXPECT_NEAR(hit->distance, 10 - std::sqrt(2.0f), 1e-3f);

    // The game's pointer ray: from a camera through a screen pixel.
    auto& cam_object = scene.create_object("Cam");
    auto& cam = cam_object.add_component<Camera>();
    cam.set_pixel_size({1080, 1920});
    Vec3 target = slab.transform().position();
    Vec3 pixel = cam.world_to_screen(target);
    auto picked = world.raycast(cam.screen_point_to_ray({pixel.x, pixel.y}), 100);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->collider->object().name(), "Slab");
}

TEST_F(PhysicsTest, OverlapSphereListsTouchingColliders) {
    box("Box", {2, 0, 0});
    auto& ball = sphere("Ball", {0, 2, 0}, 0.5f);
    ball.set_layer(8);
    box("Far", {10, 0, 0});
    auto names = [&](std::uint32_t mask) {
        std::vector<std::string> out;
        for (Collider* c : world.overlap_sphere({0, 0, 0}, 1.6f, mask))
            out.push_back(c->object().name());
        return out;
    };
    EXPECT_EQ(names(kAllLayers), (std::vector<std::string>{"Box", "Ball"}));
    EXPECT_EQ(names(layer_bit(8)), std::vector<std::string>{"Ball"});
}

}  // namespace

namespace {

// Static scenery keeps its shape between steps; whatever moves it (its own transform, a parent,
// its collider's fields) must be seen at the next step, and the sweep that picks the pairs must
// hand them over in the order a test of every pair would.
TEST_F(PhysicsTest, ShapesFollowEveryMoveAndTheSweepKeepsThePairOrder) {
    std::vector<std::string> log;
    auto& probe = box("Probe", {0, 0, 0}, {1, 1, 1});
    body(probe, true);
    probe.add_component<Listener>().shared_log = &log;
    auto& holder = scene.create_object("Holder");
    auto& child = holder.create_child("Child");
    child.add_component<Collider>().set_box({1, 1, 1}).set_trigger(true);
    child.transform().set_position({20, 0, 0});
    auto& far = box("Far", {-20, 0, 0}, {1, 1, 1}, true);
    auto& wide = box("Wide", {40, 0, 0}, {1, 1, 1}, true);
    // Two levels up: a level holding an enemy holding its range. The step tells still trees
    // by their stamps, so a move at any level of the chain must reach the leaf's shape.
    auto& top = scene.create_object("Top");
    auto& mid = top.create_child("Mid");
    auto& leaf = mid.create_child("Leaf");
    leaf.add_component<Collider>().set_box({1, 1, 1}).set_trigger(true);
    leaf.transform().set_position({0, 30, 0});
    frame(2);
    EXPECT_TRUE(log.empty()) << "nothing touches the probe yet";

    struct Move {
        const char* what;
        std::function<void()> move;
        std::vector<std::string> heard;
    };
    const Move moves[] = {
        {"a parent moves its child onto the probe",
         [&] {
             holder.transform().set_position({-20, 0, 0});
         },
         {"Probe<-Child"}},
        {"a collider's own transform",
         [&] {
             far.transform().set_position({0, 0.2f, 0});
         },
         {"Probe<-Far"}},
        {"a collider grows onto the probe",
         [&] {
             wide.get_component<Collider>()->set_size({90, 1, 1});
         },
         {"Probe<-Wide"}},
        {"the middle of a chain moves its leaf onto the probe",
         [&] {
             mid.transform().set_position({0, -30, 0});
         },
         {"Probe<-Leaf"}},
        {"the leaf moved off, then its root moves it back on",
         [&] {
             leaf.transform().set_position({0, 30, 0});
             frame();
             top.transform().set_position({0, -30, 0});
         },
         {"Probe<-Leaf"}},
        {"all three at once, heard in registry order",
         [&] {
             for (SceneObject* o : {&child, &far, &wide, &leaf})
                 o->transform().set_position({100, 0, 0});
             frame();
             wide.transform().set_position({0, 0, 0});
             far.transform().set_position({0.3f, 0, 0});
             holder.transform().set_position({0, 0, 0});
             child.transform().set_local_position({-0.3f, 0, 0});
         },
         {"Probe<-Child", "Probe<-Far", "Probe<-Wide"}},
    };
    for (const Move& m : moves) {
        log.clear();
        m.move();
        frame();
        EXPECT_EQ(log, m.heard) << m.what;
    }
}

// A step keeps the last one's colliders, shapes and sweep while nothing changed: every kind of
// change between two steps, including ones that move no transform, must reach the next step.
TEST_F(PhysicsTest, WhatChangesBetweenStepsCountsAtTheNextStep) {
    std::vector<std::string> log;
    auto& probe = box("Probe", {0, 0, 0}, {1, 1, 1});
    body(probe, true);
    probe.add_component<Listener>().shared_log = &log;
    auto& gate = box("Gate", {5, 0, 0}, {1, 1, 1}, true);
    Collider& g = *gate.get_component<Collider>();
    frame(2);
    ASSERT_TRUE(log.empty());
    struct Change {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> heard;
    };
    const Change changes[] = {
        {"grown, and its shape asked for before the step",
         [&] {
             g.set_size({11, 1, 1});
             (void)g.bounds();
         },
         {"Probe<-Gate"}},
        {"still overlapping: no new enter", [] {}, {}},
        {"moved to a layer the probe's ignores: the pair is forgotten",
         [&] {
             world.ignore_layer_collision(0, 5);
             gate.set_layer(5);
         },
         {}},
        {"back on the probe's layer: a new enter", [&] { gate.set_layer(0); }, {"Probe<-Gate"}},
        {"switched off and on again between two steps",
         [&] {
             g.set_enabled(false);
             frame();
             g.set_enabled(true);
         },
         {"Probe<-Gate"}},
        {"destroyed, and another made on the probe",
         [&] {
             scene.destroy(gate);
             frame();
             box("Other", {0.5f, 0, 0}, {1, 1, 1}, true);
         },
         {"Probe<-Other"}},
    };
    for (const Change& c : changes) {
        log.clear();
        c.change();
        frame();
        EXPECT_EQ(log, c.heard) << c.what;
    }
}

// Still trees are passed by without looking at their colliders; a collider's shape fields are
// the one change no transform shows, so every way of writing them must reach the next step.
TEST_F(PhysicsTest, EveryWriteOfAShapeFieldCountsAtTheNextStep) {
    struct Edit {
        const char* what;
        ColliderShape shape;  // what the range is while it rests
        std::function<void(Collider&)> edit;
    };
    const Edit edits[] = {
        {"size", ColliderShape::Box,
         [](Collider& c) {
             c.set_size({30, 1, 1});
         }},
        {"center", ColliderShape::Box,
         [](Collider& c) {
             c.set_center({-10, 0, 0});
         }},
        {"box", ColliderShape::Box,
         [](Collider& c) {
             c.set_box({1, 1, 1}, {-10, 0, 0});
         }},
        {"sphere", ColliderShape::Box, [](Collider& c) { c.set_sphere(11); }},
        {"radius", ColliderShape::Sphere, [](Collider& c) { c.set_radius(11); }},
        {"shape", ColliderShape::Sphere, [](Collider& c) { c.set_shape(ColliderShape::Box); }},
    };
    for (const Edit& e : edits) {
        Scene s;
        s.time.fixed_delta_time = 0.02f;
        PhysicsWorld w{s};
        std::vector<std::string> log;
        auto& probe = s.create_object("Probe");
        probe.add_component<Collider>().set_box({1, 1, 1});
        probe.add_component<RigidBody>().is_kinematic = true;
        probe.add_component<Listener>().shared_log = &log;
        // Deep in a tree that never moves, as an enemy's range sits in its level. As a box it
        // reaches the probe, as a sphere it does not.
        auto& level = s.create_object("Level");
        auto& enemy = level.create_child("Enemy");
        enemy.transform().set_position({10, 0, 0});
        Collider& range = enemy.create_child("Range").add_component<Collider>();
        range.set_box({20, 1, 1}).set_trigger(true);
        range.set_radius(0.5f);
        range.set_shape(e.shape);
        if (e.shape == ColliderShape::Box) range.set_size({1, 1, 1});
        for (int i = 0; i < 3; ++i) {
            s.tick(0.02f);
            s.end_frame();
        }
        ASSERT_TRUE(log.empty()) << e.what;
        e.edit(range);
        s.tick(0.02f);
        s.end_frame();
        EXPECT_EQ(log, std::vector<std::string>{"Probe<-Range"}) << e.what;
    }
}

// Colliders are watched by the top-level object they hang under: one moved under another must
// follow its new one.
TEST_F(PhysicsTest, AColliderMovedUnderAnotherTreeFollowsThatTree) {
    std::vector<std::string> log;
    auto& probe = box("Probe", {0, 0, 0});
    body(probe, true);
    probe.add_component<Listener>().shared_log = &log;
    auto& first = scene.create_object("First");
    first.transform().set_position({50, 0, 0});
    auto& shape = first.create_child("Shape");
    shape.add_component<Collider>().set_box({1, 1, 1}).set_trigger(true);
    auto& second = scene.create_object("Second");
    second.transform().set_position({100, 0, 0});
    frame(2);
    shape.transform().set_parent(&second.transform());
    frame(2);
    ASSERT_TRUE(log.empty());
    second.transform().set_position({50, 0, 0});
    frame();
    EXPECT_EQ(log, std::vector<std::string>{"Probe<-Shape"});
}

// A pair found needing no push is passed by until something is pushed: a body pushed back into
// the floor it rested on must be pushed out of it again in the same step.
TEST_F(PhysicsTest, APushIntoARestingContactIsUndoneInTheSameStep) {
    box("Floor", {0, -1, 0});
    auto& lower = box("Lower", {0, -0.125f, 0});
    body(lower, false).use_gravity = false;
    frame();
    ASSERT_EQ(lower.transform().position().y, 0.0f) << "pushed out to rest on the floor";
    // Dropped onto it, overlapping by a quarter: the two share the push, and the floor takes
    // back what the lower one is pushed into it.
    auto& upper = box("Upper", {0, 0.75f, 0});
    body(upper, false).use_gravity = false;
    frame();
    EXPECT_GT(lower.transform().position().y, -0.02f);
    EXPECT_GT(upper.transform().position().y, 0.75f);
}

// The colliders taking part are gathered again only when the structure changed in a tree one
// of them hangs in: a change there must count while changes elsewhere come and go.
TEST_F(PhysicsTest, ACollidersTreeSwitchedOnOrOffCountsWhateverElseChanges) {
    std::vector<std::string> log;
    auto& probe = box("Probe", {0, 0, 0});
    body(probe, true);
    probe.add_component<Listener>().shared_log = &log;
    auto& elsewhere = scene.create_object("Elsewhere");
    auto& level = scene.create_object("Level");
    auto& enemy = level.create_child("Enemy");
    enemy.create_child("Range").add_component<Collider>().set_box({1, 1, 1}).set_trigger(true);
    enemy.set_active(false);
    struct Change {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> heard;
    };
    const Change changes[] = {
        {"switched on under a tree with no collider taking part",
         [&] { enemy.set_active(true); },
         {"Probe<-Range"}},
        {"its level switched off", [&] { level.set_active(false); }, {}},
        {"and on again: a new enter", [&] { level.set_active(true); }, {"Probe<-Range"}},
    };
    for (const Change& c : changes) {
        for (int i = 0; i < 2; ++i) {
            elsewhere.set_active(i % 2 == 0);
            frame();
        }
        log.clear();
        c.change();
        elsewhere.set_active(!elsewhere.active_self());
        frame();
        EXPECT_EQ(log, c.heard) << c.what;
    }
}

// A top-level collider that only moves keeps its shape and has its centre carried along: it
// must come out bit for bit as a collider shaped afresh at the same placement.
TEST_F(PhysicsTest, AMovedShapeIsTheShapeWorkedOutAfresh) {
    auto& mover = scene.create_object("Mover");
    mover.transform().set_euler_angles({0, 30, 10});
    mover.transform().set_local_scale({1.5f, 0.7f, 2});
    Collider& moving =
        mover.add_component<Collider>().set_box({0.8f, 1.8f, 0.3f}, {0.1f, 0.9f, -0.2f});
    struct Step {
        const char* what;
        std::function<void(Transform&)> change;
    };
    const Step steps[] = {
        {"moved",
         [](Transform& t) {
             t.set_position({0.1f, -3.9e-3f, 7});
         }},
        {"moved a hair",
         [](Transform& t) {
             t.set_position(t.position() + Vec3{0, 3.7e-7f, 0});
         }},
        {"turned",
         [](Transform& t) {
             t.set_euler_angles({0, 90, 0});
         }},
        {"moved after the turn",
         [](Transform& t) {
             t.set_position({-12.5f, 0.3f, 1e-3f});
         }},
        {"scaled",
         [](Transform& t) {
             t.set_local_scale({1, 1, 1});
         }},
        {"moved after the scale",
         [](Transform& t) {
             t.set_position({1e5f, -1e-5f, 3});
         }},
    };
    (void)moving.bounds();
    for (const Step& st : steps) {
        st.change(mover.transform());
        const Bounds kept = moving.bounds();
        auto& fresh = scene.create_object("Fresh");
        fresh.transform().set_position(mover.transform().position());
        fresh.transform().set_rotation(mover.transform().rotation());
        fresh.transform().set_local_scale(mover.transform().local_scale());
        const Bounds made =
            fresh.add_component<Collider>().set_box(moving.size(), moving.center()).bounds();
        EXPECT_EQ(std::memcmp(&kept, &made, sizeof(Bounds)), 0) << st.what;
        scene.destroy(fresh);
        scene.end_frame();
    }
}

// Which body a collider moves with is kept between steps: a body added to its parent later, or
// removed, must count from the next step.
TEST_F(PhysicsTest, ABodyAddedOrRemovedAboveAColliderCountsFromTheNextStep) {
    std::vector<std::string> log;
    auto& holder = scene.create_object("Holder");
    auto& shape = holder.create_child("Shape");
    shape.add_component<Collider>().set_box({1, 1, 1});
    shape.add_component<Listener>().shared_log = &log;
    box("Gate", {0, 0, 0}, {1, 1, 1}, true);
    frame(2);
    EXPECT_TRUE(log.empty()) << "static scenery never reports";
    RigidBody& b = body(holder, true);
    frame();
    EXPECT_EQ(log, std::vector<std::string>{"Shape<-Gate"}) << "the new body carries the shape";
    scene.destroy(b);
    frame();
    holder.transform().set_position({50, 0, 0});
    frame();
    holder.transform().set_position({0, 0, 0});
    log.clear();
    frame(2);
    EXPECT_TRUE(log.empty()) << "without its body the shape is scenery again";

    // A body found once is kept until something on the way up changes: moving the shape under
    // another object with a body, and back out, must count too.
    auto& carrier = scene.create_object("Carrier");
    body(carrier, true);
    auto& between = carrier.create_child("Between");
    frame();
    shape.transform().set_parent(&between.transform());
    frame();
    EXPECT_EQ(log, std::vector<std::string>{"Shape<-Gate"}) << "moved under a body";
    log.clear();
    shape.transform().set_parent(&holder.transform());
    frame();
    shape.transform().set_position({50, 0, 0});
    frame();
    shape.transform().set_position({0, 0, 0});
    frame(2);
    EXPECT_TRUE(log.empty()) << "moved back out: scenery again";
}

}  // namespace

namespace {

// A crate resting on the ground under a rig, a second collider on it switched off, a ball
// floating still further off, a trigger zone above: the same scene, once with sleeping allowed
// and once with every body kept awake.
struct RestScene {
    Scene scene;
    PhysicsWorld world{scene};
    SceneObject* rig;
    SceneObject* crate;
    SceneObject* ground;
    SceneObject* ball;
    SceneObject* zone;
    SceneObject* field;
    RigidBody* body;
    RigidBody* ball_body;
    Collider* spare;
    std::vector<std::string> log;  // "frame:receiver<-other"
    int frames = 0;

    explicit RestScene(bool can_sleep) {
        scene.time.fixed_delta_time = 0.02f;
        ground = &add_box("Ground", {0, -0.5f, 0}, {20, 1, 4});
        rig = &scene.create_object("Rig");
        crate = &rig->create_child("Crate");
        crate->transform().set_position({0, 0.5f, 0});
        crate->add_component<Collider>().set_box({1, 1, 1});
        spare = &crate->add_component<Collider>();
        spare->set_sphere(0.8f);
        spare->set_enabled(false);
        body = &crate->add_component<RigidBody>();
        body->can_sleep = can_sleep;
        ball = &add_box("Ball", {1, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
        ball_body = &ball->add_component<RigidBody>();
        ball_body->use_gravity = false;
        ball_body->can_sleep = can_sleep;
        zone = &add_box("Zone", {0, 4, 0}, {2, 1, 2});
        zone->get_component<Collider>()->set_trigger(true);
        field = &add_box("Field", {0, 0.5f, 0}, {3, 3, 3});
        field->get_component<Collider>()->set_trigger(true);
        field->get_component<Collider>()->set_enabled(false);
        for (SceneObject* o : {crate, ball})
            o->add_component<Listener>().on_trigger = [this, o](Collider& other) {
                log.push_back(std::to_string(frames) + ":" + o->name() + "<-" +
                              other.object().name());
            };
    }
    SceneObject& add_box(const std::string& name, Vec3 at, Vec3 size) {
        auto& o = scene.create_object(name);
        o.transform().set_position(at);
        o.add_component<Collider>().set_box(size);
        return o;
    }
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            ++frames;
            scene.tick(0.02f);
            scene.end_frame();
        }
    }
    // Placements, velocities and every collision heard, bit for bit.
    std::vector<std::uint32_t> state() const {
        std::vector<std::uint32_t> out;
        for (const RigidBody* b : {body, ball_body}) {
            for (Vec3 v : {b->position(), b->velocity}) {
                std::uint32_t w[3];
                std::memcpy(w, &v, sizeof w);
                out.insert(out.end(), w, w + 3);
            }
            // By name: a disturbance may have destroyed the other side since.
            for (const std::string& name : b->object().get_component<Listener>()->collided)
                out.push_back(static_cast<std::uint32_t>(name.size()));
        }
        return out;
    }
};

}  // namespace

TEST_F(PhysicsTest, ABodyAtRestSleepsAndHoldsItsPlaceExactly) {
    auto& ground = box("Ground", {0, -0.5f, 0}, {20, 1, 4});
    auto& crate = box("Crate", {0, 2, 0});
    auto& b = body(crate, false);
    auto& heard = crate.add_component<Listener>();
    ground.add_component<Listener>();
    int asleep_at = -1;
    for (int f = 0; f < 200 && asleep_at < 0; ++f) {
        frame();
        if (b.is_sleeping()) asleep_at = f;
    }
    ASSERT_GE(asleep_at, 0) << "a crate resting on the ground falls asleep";
    EXPECT_LT(asleep_at, 100) << "within about half a second of landing";
    const Vec3 rest = crate.transform().position();
    EXPECT_NEAR(rest.y, 0.5f, 0.02f);
    frame(300);
    EXPECT_TRUE(b.is_sleeping());
    const Vec3 now = crate.transform().position();
    EXPECT_EQ(std::memcmp(&rest, &now, sizeof rest), 0) << "a sleeping body does not drift";
    EXPECT_EQ(heard.collisions.size(), 1u) << "one landing, no new enters while asleep";
    EXPECT_EQ(world.contact_count(), 1u) << "the contact it rests on is kept";
    b.can_sleep = false;
    frame();
    EXPECT_FALSE(b.is_sleeping()) << "a body no longer allowed to sleep wakes";
}

// Every way of disturbing a sleeping body wakes it, and from then on the scene runs bit for
// bit as the same scene kept awake throughout, collisions and trigger events included.
TEST_F(PhysicsTest, EveryDisturbanceWakesASleeperAsIfItHadNeverSlept) {
    struct Wake {
        const char* what;
        std::function<void(RestScene&)> change;
        bool wakes = true;  // a trigger pushes nothing: the sleeper only hears it
    };
    const Wake wakes[] = {
        {"velocity written",
         [](RestScene& s) {
             s.body->velocity = {1, 0, 0};
         }},
        {"impulse",
         [](RestScene& s) {
             s.body->add_impulse({0, 3, 0});
         }},
        {"force",
         [](RestScene& s) {
             s.body->add_force({40, 0, 0});
         }},
        {"moved by the body",
         [](RestScene& s) {
             s.body->move_position({1, 2, 0});
         }},
        {"moved by its transform",
         [](RestScene& s) {
             s.crate->transform().set_position({0, 2, 0});
         }},
        {"turned",
         [](RestScene& s) {
             s.crate->transform().set_euler_angles({0, 0, 45});
         }},
        {"its parent moved",
         [](RestScene& s) {
             s.rig->transform().set_position({0, 1, 0});
         }},
        {"reparented",
         [](RestScene& s) {
             s.crate->transform().set_parent(&s.ball->transform(), false);
             s.crate->transform().set_parent(nullptr, true);
         }},
        {"a collider added",
         [](RestScene& s) { s.crate->add_component<Collider>().set_sphere(1); }},
        {"a collider enabled", [](RestScene& s) { s.spare->set_enabled(true); }},
        {"its collider disabled",
         [](RestScene& s) { s.crate->get_component<Collider>()->set_enabled(false); }},
        {"its collider destroyed",
         [](RestScene& s) {
             s.scene.destroy(*s.crate->get_component<Collider>());
             s.frame();  // destroys go at the end of the frame
         }},
        {"its collider reshaped",
         [](RestScene& s) {
             s.crate->get_component<Collider>()->set_size({1, 2, 1});
         }},
        {"switched off and on",
         [](RestScene& s) {
             s.crate->set_active(false);
             s.frame();
             s.crate->set_active(true);
         }},
        {"its parent switched off and on",
         [](RestScene& s) {
             s.rig->set_active(false);
             s.frame();
             s.rig->set_active(true);
         }},
        {"its body disabled and enabled",
         [](RestScene& s) {
             s.body->set_enabled(false);
             s.frame();
             s.body->set_enabled(true);
         }},
        {"made kinematic", [](RestScene& s) { s.body->is_kinematic = true; }},
        {"gravity switched off", [](RestScene& s) { s.body->use_gravity = false; }},
        {"mass", [](RestScene& s) { s.body->mass = 3; }},
        {"drag", [](RestScene& s) { s.body->drag = 1; }},
        {"frozen", [](RestScene& s) { s.body->constraints = kFreezePositionY; }},
        {"the world's gravity turned up",
         [](RestScene& s) {
             s.world.gravity = {0, 9.81f, 0};
         }},
        {"struck by a moving body",
         [](RestScene& s) {
             s.ball_body->velocity = {-20, 0, 0};
         }},
        {"the ground moved away",
         [](RestScene& s) {
             s.ground->transform().set_position({0, -100, 0});
         }},
        {"the ground moved into it",
         [](RestScene& s) {
             s.ground->transform().set_position({0, -0.3f, 0});
         }},
        {"the ground's layer ignored", [](RestScene& s) { s.world.ignore_layer_collision(0, 0); }},
        {"moved to a layer the ground's ignores",
         [](RestScene& s) {
             s.world.ignore_layer_collision(0, 7);
             s.crate->set_layer(7);
         }},
        {"the ground moved to a layer the crate's ignores",
         [](RestScene& s) {
             s.world.ignore_layer_collision(0, 7);
             s.ground->set_layer(7);
         }},
        {"the ground destroyed",
         [](RestScene& s) {
             s.scene.destroy(*s.ground);
             s.frame();
         }},
        {"the ground's collider disabled",
         [](RestScene& s) { s.ground->get_component<Collider>()->set_enabled(false); }},
        {"a trigger swept over it",
         [](RestScene& s) {
             s.zone->transform().set_position({0, 0.5f, 0});
         },
         false},
        {"a trigger switched on around it",
         [](RestScene& s) { s.field->get_component<Collider>()->set_enabled(true); }, false},
    };
    for (const Wake& w : wakes) {
        SCOPED_TRACE(w.what);
        RestScene sleepy(true), awake(false);
        sleepy.frame(60);
        awake.frame(60);
        ASSERT_TRUE(sleepy.body->is_sleeping());
        ASSERT_TRUE(sleepy.ball_body->is_sleeping());
        ASSERT_FALSE(awake.body->is_sleeping());
        ASSERT_EQ(sleepy.state(), awake.state()) << "resting without drift, awake or asleep";
        w.change(sleepy);
        w.change(awake);
        sleepy.frame();
        awake.frame();
        EXPECT_EQ(sleepy.body->is_sleeping(), !w.wakes);
        sleepy.frame(40);
        awake.frame(40);
        EXPECT_EQ(sleepy.state(), awake.state());
        EXPECT_EQ(sleepy.log, awake.log);
    }
}

// Sleeping needs what a body rests on to hold still: a crate carried up by a platform, and one
// riding on it, stay awake while it moves, and fall asleep together once it stops.
TEST_F(PhysicsTest, BodiesOnAMovingPlatformStayAwakeUntilItStops) {
    auto& platform = box("Platform", {0, 0, 0}, {6, 1, 4});
    body(platform, true);
    auto& slider = box("Slider", {5, 0, 0}, {2, 1, 4});
    body(slider, true);
    auto& lower = box("Lower", {0, 1, 0});
    auto& upper = box("Upper", {0, 2, 0});
    auto& rider = box("Rider", {5, 1, 0});
    RigidBody* bodies[] = {&body(lower, false), &body(upper, false), &body(rider, false)};
    for (int f = 0; f < 150; ++f) {
        platform.transform().set_position({0, f * 0.01f, 0});
        slider.transform().set_position({5 + f * 0.002f, 0, 0});
        frame();
        for (RigidBody* b : bodies)
            ASSERT_FALSE(b->is_sleeping()) << b->object().name() << " at frame " << f;
    }
    EXPECT_GT(upper.transform().position().y, 2.9f) << "carried up";
    int lower_at = -1, upper_at = -1;
    for (int f = 0; f < 100; ++f) {
        frame();
        if (lower_at < 0 && bodies[0]->is_sleeping()) lower_at = f;
        if (upper_at < 0 && bodies[1]->is_sleeping()) upper_at = f;
    }
    EXPECT_GE(lower_at, 0);
    EXPECT_EQ(lower_at, upper_at) << "a stack sleeps at once";
    EXPECT_TRUE(bodies[2]->is_sleeping());
}

namespace {

// Logs every enter its object hears, trigger or collision, as "receiver<-other".
class Heard : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void on_trigger_enter(Collider& other) override {
        log->push_back(object().name() + "<-" + other.object().name());
    }
    void on_collision_enter(const Collision& c) override {
        log->push_back(object().name() + "<=" + c.object().name());
    }
};

// Scenery on a half-unit grid, so edges meet exactly, and kinematic bodies, all with trigger
// colliders: every pair is a trigger pair, whose enter needs a true overlap, resting or not.
struct Crowd {
    Scene scene;
    PhysicsWorld world{scene};
    std::vector<std::string> log;
    std::vector<SceneObject*> bodies;
    std::vector<SceneObject*> scenery;
    SceneObject* rig = nullptr;
    std::uint32_t seed = 12345;

    Crowd() {
        scene.time.fixed_delta_time = 0.02f;
        for (int i = 0; i < 6; ++i)
            scenery.push_back(
                &add("Slab" + std::to_string(i), nullptr, {i * 4.0f - 10, -1, 0}, {4, 1, 2}, true));
        rig = &scene.create_object("Rig");
        for (int i = 0; i < 4; ++i)
            scenery.push_back(
                &add("Post" + std::to_string(i), rig, {i * 3.0f - 6, 0.5f, 0}, {1, 2, 1}, true));
    }
    SceneObject& add(const std::string& name, SceneObject* parent, Vec3 at, Vec3 size,
                     bool trigger) {
        SceneObject& o = parent ? parent->create_child(name) : scene.create_object(name);
        o.transform().set_position(at);
        o.add_component<Collider>().set_box(size).set_trigger(trigger);
        o.add_component<Heard>().log = &log;
        return o;
    }
    void add_body() {
        SceneObject& o =
            add("Body" + std::to_string(bodies.size()), nullptr, grid_spot(), {1, 1, 1}, true);
        o.add_component<RigidBody>().is_kinematic = true;
        bodies.push_back(&o);
    }
    int next(int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    }
    Vec3 grid_spot() { return {next(41) * 0.5f - 10, next(3) * 0.5f - 0.5f, 0}; }
    // A few bodies moved, now and then a piece of scenery or the rig.
    void shuffle() {
        for (int k = 0; k < 2; ++k)
            bodies[static_cast<std::size_t>(next(static_cast<int>(bodies.size())))]
                ->transform()
                .set_position(grid_spot());
        if (next(4) == 0)
            scenery[static_cast<std::size_t>(next(static_cast<int>(scenery.size())))]
                ->transform()
                .set_position(grid_spot() + Vec3{0, -0.5f, 0});
        if (next(6) == 0) rig->transform().set_position({next(5) * 0.5f - 1, 0, 0});
    }
    // What a world that never stepped this scene finds in it, without touching anything.
    std::vector<std::string> fresh_look(std::size_t& contacts) {
        log.clear();
        PhysicsWorld fresh;
        fresh.step(scene, 0.02f);
        contacts = fresh.contact_count();
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

}  // namespace

// The broad phase holds each body's span against every collider when bodies are few and sweeps
// when they are many: either way, and across the switch, a world stepping along finds every
// overlap a fresh one finds, and hears as new exactly those the fresh one did not find before.
TEST_F(PhysicsTest, FewOrManyBodiesFindWhatAFreshWorldFinds) {
    for (const std::vector<int>& counts : {std::vector<int>{2, 11, 3}, {12, 3, 12}}) {
        SCOPED_TRACE(::testing::PrintToString(counts) + " bodies");
        Crowd crowd;
        for (int i = 0; i < counts[0]; ++i)
            crowd.add_body();
        crowd.scene.tick(0.02f);
        crowd.scene.end_frame();
        std::size_t expected_contacts = 0;
        std::vector<std::string> before = crowd.fresh_look(expected_contacts);
        ASSERT_FALSE(before.empty()) << "the bodies start among the scenery";
        for (int f = 0; f < 240; ++f) {
            // Bodies given to scenery or taken from bodies: the same colliders, fewer or
            // more of them with a body.
            // Nothing moves in that frame: the pairs change with the bodies alone.
            const bool switching = f % 80 == 0 && f > 0;
            if (switching) {
                const int want = counts[static_cast<std::size_t>(f / 80)];
                std::vector<SceneObject*> all = crowd.bodies;
                all.insert(all.end(), crowd.scenery.begin(), crowd.scenery.end());
                int count = 0;
                for (SceneObject* o : all)
                    count += o->get_component<RigidBody>() != nullptr;
                for (SceneObject* o : all) {
                    RigidBody* has = o->get_component<RigidBody>();
                    if (!has && count < want)
                        o->add_component<RigidBody>().is_kinematic = true, ++count;
                    if (has && count > want) crowd.scene.destroy(*has), --count;
                }
                crowd.scene.end_frame();
            }
            if (!switching) crowd.shuffle();
            crowd.log.clear();
            crowd.scene.tick(0.02f);
            crowd.scene.end_frame();
            const std::vector<std::string> heard = crowd.log;
            const std::vector<std::string> now = crowd.fresh_look(expected_contacts);
            std::vector<std::string> fresh_news;
            for (const std::string& h : now)
                if (std::find(before.begin(), before.end(), h) == before.end())
                    fresh_news.push_back(h);
            ASSERT_EQ(crowd.world.contact_count(), expected_contacts) << "frame " << f;
            ASSERT_EQ(heard, fresh_news) << "frame " << f;
            before = now;
        }
    }
}

namespace {

// Everything at rest: a crate asleep on the ground, a kinematic probe inside a trigger gate and
// inside a ghost box on a layer it ignores. The busy one also steps a body that never sleeps,
// far away, so its world looks at every pair every step.
struct StillScene {
    Scene scene;
    PhysicsWorld world{scene};
    std::vector<std::string> log;  // "frame:receiver<-other" (trigger) or "<=" (collision)
    std::vector<std::string> heard;
    SceneObject *ground, *crate, *probe, *gate, *ghost;
    int frames = 0;

    explicit StillScene(bool busy) {
        scene.time.fixed_delta_time = 0.02f;
        world.ignore_layer_collision(0, 6);
        ground = &add("Ground", {0, -0.5f, 0}, {20, 1, 4}, false);
        crate = &add("Crate", {0, 0.5f, 0}, {1, 1, 1}, false);
        crate->add_component<RigidBody>();
        probe = &add("Probe", {5, 3, 0}, {1, 1, 1}, false);
        probe->add_component<RigidBody>().is_kinematic = true;
        gate = &add("Gate", {5.5f, 3, 0}, {1, 1, 1}, true);
        ghost = &add("Ghost", {4.5f, 3, 0}, {1, 1, 1}, false);
        ghost->set_layer(6);
        if (busy) {
            auto& spinner = scene.create_object("Spinner").add_component<RigidBody>();
            spinner.use_gravity = false;
            spinner.can_sleep = false;
            spinner.transform().set_position({100, 50, 0});
        }
    }
    SceneObject& add(const std::string& name, Vec3 at, Vec3 size, bool trigger) {
        auto& o = scene.create_object(name);
        o.transform().set_position(at);
        o.add_component<Collider>().set_box(size).set_trigger(trigger);
        o.add_component<Heard>().log = &heard;
        return o;
    }
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            ++frames;
            heard.clear();
            scene.tick(0.02f);
            scene.end_frame();
            for (const std::string& h : heard)
                log.push_back(std::to_string(frames) + ":" + h);
            log.push_back("contacts " + std::to_string(world.contact_count()));
        }
    }
    std::vector<std::uint32_t> crate_bits() const {
        const Vec3 p = crate->transform().position();
        std::uint32_t w[3];
        std::memcpy(w, &p, sizeof w);
        return {w[0], w[1], w[2]};
    }
};

}  // namespace

// A step over a scene where nothing moved passes its pairs by; what no stamp tells (layers
// and trigger flags) must still count at the next step, exactly as a world looking at every
// pair every step finds it.
TEST_F(PhysicsTest, ChangesToAStillSceneCountAsInABusyOne) {
    struct Change {
        const char* what;
        std::function<void(StillScene&)> change, then;
    };
    const Change changes[] = {
        {"nothing", [](StillScene&) {}, [](StillScene&) {}},
        {"the gate put on the ignored layer by its layer alone, then back",
         [](StillScene& s) { s.gate->set_layer(6); }, [](StillScene& s) { s.gate->set_layer(0); }},
        {"the ghost taken off the ignored layer, then back",
         [](StillScene& s) { s.ghost->set_layer(0); },
         [](StillScene& s) { s.ghost->set_layer(6); }},
        {"the probe put on the ignored layer", [](StillScene& s) { s.probe->set_layer(6); },
         [](StillScene& s) { s.probe->set_layer(0); }},
        {"the layers no longer ignored, then again",
         [](StillScene& s) { s.world.ignore_layer_collision(0, 6, false); },
         [](StillScene& s) { s.world.ignore_layer_collision(0, 6); }},
        {"the gate made solid while touching, then the probe out and back in",
         [](StillScene& s) { s.gate->get_component<Collider>()->is_trigger = false; },
         [](StillScene& s) {
             s.probe->transform().set_position({5, 10, 0});
             s.frame();
             s.probe->transform().set_position({5, 3, 0});
         }},
        {"the ghost made a trigger on its ignored layer, then the layers switched on",
         [](StillScene& s) { s.ghost->get_component<Collider>()->is_trigger = true; },
         [](StillScene& s) { s.world.ignore_layer_collision(0, 6, false); }},
        {"the crate's ground made a trigger, then solid again",
         [](StillScene& s) { s.ground->get_component<Collider>()->is_trigger = true; },
         [](StillScene& s) { s.ground->get_component<Collider>()->is_trigger = false; }},
        {"the crate's ground put on the ignored layer",
         [](StillScene& s) { s.ground->set_layer(6); },
         [](StillScene& s) { s.ground->set_layer(0); }},
        {"the gate lifted off and lowered back, its span along the run the same",
         [](StillScene& s) {
             s.gate->transform().set_position({5.5f, 10, 0});
         },
         [](StillScene& s) {
             s.gate->transform().set_position({5.5f, 3, 0});
         }},
        {"the gate moved off and back",
         [](StillScene& s) {
             s.gate->transform().set_position({9, 3, 0});
         },
         [](StillScene& s) {
             s.gate->transform().set_position({5.5f, 3, 0});
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        StillScene still(false), busy(true);
        for (StillScene* s : {&still, &busy}) {
            s->frame(60);
            ASSERT_TRUE(s->crate->get_component<RigidBody>()->is_sleeping());
            c.change(*s);
            s->frame(10);
            c.then(*s);
            s->frame(40);
        }
        EXPECT_EQ(still.log, busy.log);
        EXPECT_EQ(still.crate_bits(), busy.crate_bits());
    }
}
