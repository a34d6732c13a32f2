// Looks declared by animation states, applied to interface objects: the object's own look and
// a named part shown by another object, sampled over the clip, and the rest between states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/animation.hpp"
#include "engine/frame_loop.hpp"
#include "engine/ui.hpp"
#include "engine/ui_look.hpp"

using namespace engine;

namespace {

const char* kPanel = R"({
  "parameters": [{"name": "bad", "type": "trigger"}],
  "states": [
    {"name": "idle", "length": 1, "loop": true},
    {"name": "bad", "length": 1,
     "look": {"scale": [[0, 1], [0.5, 2], [1, 1]],
              "parts": {"flash": {"alpha": [[0, 1], [1, 0]], "color": [[0, [1, 0, 0, 1]]],
                                  "offset_x": [[0, 0], [0.5, 30], [1, 0]]}}},
     "transitions": [{"to": "idle", "exit_time": 1}]}
  ],
  "any_state": [{"to": "bad", "conditions": [{"param": "bad"}]}]
})";

TEST(UiLookTest, StatesDriveTheirObjectAndTheirPartsThenRest) {
    std::string error;
    auto def = parse_controller_def(nlohmann::json::parse(kPanel), "panel.json", error);
    ASSERT_TRUE(def) << error;
    Scene scene;
    scene.time.maximum_delta_time = 1;  // quarter-second frames step through the clip's keys
    FrameLoop loop(scene);
    SceneObject& panel = scene.create_object("Panel");
    panel.add_component<UiRect>();
    auto& anim = panel.add_component<AnimationController>(def);
    panel.add_component<UiLook>();
    SceneObject& flash = scene.create_object("Flash");
    flash.add_component<UiRect>();
    auto& image = flash.add_component<UiImage>();
    auto& group = flash.add_component<UiGroup>();
    auto& look = flash.add_component<UiLook>();
    look.source = &anim;
    look.part = "flash";
    look.rest_alpha = 0;

    loop.step(0.25f);
    EXPECT_FLOAT_EQ(group.alpha(), 0) << "a flash is unseen at rest";
    EXPECT_FALSE(group.blocks_raycasts());
    anim.set_trigger("bad");
    loop.step(0.25f);  // entered in this frame: seen in this frame, at its start
    EXPECT_TRUE(anim.is_in_state("bad"));
    EXPECT_FLOAT_EQ(group.alpha(), 1);
    EXPECT_FLOAT_EQ(image.color.r, 1);
    EXPECT_FLOAT_EQ(image.color.g, 0);
    loop.step(0.25f);  // a quarter in: keys are linear between
    EXPECT_FLOAT_EQ(panel.transform().local_scale().x, 1.5f);
    EXPECT_FLOAT_EQ(group.alpha(), 0.75f);
    EXPECT_FLOAT_EQ(flash.transform().local_position().x, 15);
    loop.step(0.25f);
    EXPECT_FLOAT_EQ(panel.transform().local_scale().y, 2);
    loop.step(0.3f);
    loop.step(0.3f);  // past the clip: back to rest
    EXPECT_TRUE(anim.is_in_state("idle"));
    EXPECT_FLOAT_EQ(panel.transform().local_scale().x, 1);
    EXPECT_FLOAT_EQ(flash.transform().local_position().x, 0);
    EXPECT_FLOAT_EQ(group.alpha(), 0);

    // The leader put away halfway through: its controller holds the state, its part does not.
    anim.set_trigger("bad");
    loop.step(0.25f);
    loop.step(0.25f);
    ASSERT_GT(group.alpha(), 0.5f);
    panel.set_active(false);
    loop.step(0.25f);
    EXPECT_FLOAT_EQ(group.alpha(), 0);
    EXPECT_FLOAT_EQ(flash.transform().local_position().x, 0);
    loop.step(1.0f);
    EXPECT_FLOAT_EQ(group.alpha(), 0);

    // Back in play: what a follower shows is found again when its part's name changes.
    panel.set_active(true);
    loop.step(0.05f);
    ASSERT_TRUE(anim.is_in_state("bad"));
    EXPECT_GT(group.alpha(), 0);
    look.part = "elsewhere";
    loop.step(0.05f);
    EXPECT_FLOAT_EQ(group.alpha(), 0) << "no such part: at rest";
    look.part = "flash";
    loop.step(0.05f);
    EXPECT_GT(group.alpha(), 0);

    // Another leader, taken mid-pose: the follower shows that one's state, whatever the first
    // one plays, about the place it rested at.
    ASSERT_NE(flash.transform().local_position().x, 0);
    SceneObject& spare = scene.create_object("Spare");
    auto& other = spare.add_component<AnimationController>(def);
    look.source = &other;
    loop.step(0.05f);
    ASSERT_TRUE(anim.is_in_state("bad"));
    EXPECT_FLOAT_EQ(group.alpha(), 0) << "the new leader rests";
    other.set_trigger("bad");
    loop.step(0.25f);
    loop.step(0.25f);
    EXPECT_FLOAT_EQ(group.alpha(), 0.75f);
    EXPECT_FLOAT_EQ(flash.transform().local_position().x, 15);
}

TEST(UiLookTest, CurvesHoldBeyondTheirEndsAndPosesKeyOverTheClip) {
    LookCurve c;
    c.keys = {{0.2f, 1}, {0.6f, 3}};
    EXPECT_FLOAT_EQ(c.at(0), 1);
    EXPECT_FLOAT_EQ(c.at(0.4f), 2);
    EXPECT_FLOAT_EQ(c.at(1), 3);
    StateLook l;
    l.pose = "guard";
    l.poses = {{0.3f, "swing"}, {0.7f, "follow"}};
    EXPECT_EQ(l.pose_at(0.1f), "guard");
    EXPECT_EQ(l.pose_at(0.3f), "swing");
    EXPECT_EQ(l.pose_at(0.9f), "follow");
    EXPECT_EQ(l.part("nope"), nullptr);
    EXPECT_EQ(l.part(""), &l.own);
}

// Sampling from the pair of keys that held last time gives what a search from the start gives,
// bit for bit, however the times run (growing, wrapping, jumping back, beyond either end, NaN)
// and whatever the keys (in order, repeated times, out of order as code may build them).
TEST(UiLookTest, CurvesSampledFromTheirLastPairMatchAFullSearch) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<std::pair<float, float>>> key_sets = {
        {},
        {{0.5f, 2}},
        {{0, 1}, {0.25f, 1.07f}, {0.5f, 0.97f}, {0.75f, 1.05f}, {1, 1}},
        {{0.2f, 1}, {0.4f, 5}, {0.4f, -3}, {0.9f, 2}},
        {{0.5f, 1}, {0.2f, 4}, {0.8f, 9}, {0.6f, -2}, {1, 3}},
        {{0.1f, 1}, {nan, 7}, {0.3f, 2}, {0.7f, 5}},
    };
    std::vector<float> times;
    for (int i = 0; i <= 40; ++i)
        times.push_back(std::fmod(i * 0.083f, 1.0f));  // growing by a frame, wrapping
    for (float t : {0.3f, 0.1f, 0.65f, 0.61f, 0.4f, -0.5f, 0.45f, 1.5f, 0.85f, nan, 0.35f, 0.0f,
                    0.2f, 0.2000001f, 1.0f, 0.95f})
        times.push_back(t);
    for (std::size_t k = 0; k < key_sets.size(); ++k) {
        LookCurve c;
        c.keys = key_sets[k];
        std::uint32_t hint = 0;
        for (float t : times) {
            const float want = c.at(t), got = c.at(t, hint);
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0)
                << "keys " << k << " at " << t << ": " << got << ", not " << want;
        }
    }
}

// A look at rest, or showing curves of one key, goes quiet until its controller or its group
// changes; it must still show, frame by frame and bit for bit, what a look working everything out
// each frame shows, while others write its group's alpha and blocking, colour and placement, its
// group is destroyed and replaced, its leader comes and goes, its object is switched off
// mid-clip, its settings change and a variant's parameter moves.
const char* kQuiet = R"({
  "parameters": [{"name": "go", "type": "trigger"}, {"name": "hold", "type": "trigger"},
                 {"name": "stop", "type": "trigger"}, {"name": "red", "type": "bool"},
                 {"name": "fade", "type": "trigger"}],
  "states": [
    {"name": "idle", "length": 1, "loop": true},
    {"name": "hold", "length": 1, "loop": true,
     "look": {"scale": [[0, 1.5]], "alpha": [[0, 0.5]], "color": [[0, [0, 1, 0, 1]]],
              "parts": {"flash": {"alpha": [[0, 0.8]], "offset_x": [[0, 12]]}},
              "when": [{"conditions": [{"param": "red", "equals": true}],
                        "look": {"color": [[0, [1, 0, 0, 1]]], "parts": {"flash": {"alpha": [[0, 0.2]]}}}}]}},
    {"name": "fade", "length": 0.5,
     "look": {"alpha": [[0, 1], [1, 0.1]], "scale": [[0, 1], [1, 3]], "color": [[0, [1, 1, 1, 1]], [1, [0, 0, 0, 1]]]}},
    {"name": "go", "length": 1,
     "look": {"alpha": [[0, 1], [1, 0]], "offset_y": [[0, 0], [1, 20]],
              "parts": {"flash": {"alpha": [[0, 0], [1, 1]]}, "bare": {"scale": [[0, 2]]}}},
     "transitions": [{"to": "idle", "exit_time": 1}]}
  ],
  "any_state": [{"to": "go", "conditions": [{"param": "go"}]},
                {"to": "hold", "conditions": [{"param": "hold"}]},
                {"to": "idle", "conditions": [{"param": "stop"}]},
                {"to": "fade", "conditions": [{"param": "fade"}]}]
})";

// Writes what the looks write, as other game code does, in update or after them in late update.
struct Meddler : Component {
    std::function<void(bool late)> act;
    void update() override { act(false); }
    void late_update() override { act(true); }
};

struct QuietWorld {
    Scene scene;
    FrameLoop loop{scene};
    AnimationController *anim = nullptr, *other = nullptr;
    UiLook *own = nullptr, *flash = nullptr, *bare = nullptr;
    UiGroup *panel_group = nullptr, *flash_group = nullptr;
    UiImage* panel_image = nullptr;
    SceneObject *panel = nullptr, *flash_object = nullptr, *bare_object = nullptr;
    int frame = 0;
    bool slept = false, group_slept = false;

    explicit QuietWorld(const std::shared_ptr<const ControllerDef>& def) {
        panel = &scene.create_object("Panel");
        panel->add_component<UiRect>();
        panel_image = &panel->add_component<UiImage>();
        panel_group = &panel->add_component<UiGroup>();
        anim = &panel->add_component<AnimationController>(def);
        own = &panel->add_component<UiLook>();
        SceneObject& spare = scene.create_object("Spare");
        other = &spare.add_component<AnimationController>(def);
        flash_object = &scene.create_object("Flash");
        flash_object->add_component<UiRect>();
        flash_object->add_component<UiImage>();
        flash_group = &flash_object->add_component<UiGroup>();
        flash = &flash_object->add_component<UiLook>();
        flash->source = anim;
        flash->part = "flash";
        flash->rest_alpha = 0;
        bare_object = &scene.create_object("Bare");
        bare_object->add_component<UiRect>();
        bare = &bare_object->add_component<UiLook>();
        bare->source = anim;
        bare->part = "bare";
        SceneObject& meddler = scene.create_object("Meddler");
        meddler.add_component<Meddler>().act = [this](bool late) { meddle(late); };
    }
    void meddle(bool late) {
        const int f = frame;
        if (f % 29 == 11 && late == (f % 2 == 0) && flash_group) flash_group->set_alpha(0.3f);
        if (f % 31 == 7 && late) panel_image->color = Color{0, 0, 1, 1};
        if (f % 43 == 3 && !late) panel->transform().set_local_position({5, 6, 0});
        if (f % 37 == 9 && late) panel_group->set_blocks_raycasts(!panel_group->blocks_raycasts());
        if (f % 27 == 16 && late == (f % 2 == 1)) panel_group->set_alpha(0.6f);
        if (f % 33 == 21 && !late && flash_group)
            flash_group->set_blocks_raycasts(!flash_group->blocks_raycasts());
        // Put away at the end of the frame (its look hears it then), replaced two frames on.
        if (f % 97 == 50 && late && flash_group) {
            scene.destroy(*flash_group);
            flash_group = nullptr;
        }
        if (f % 97 == 52 && !late) {
            flash_group = &flash_object->add_component<UiGroup>();
            flash->group = flash_group;
        }
    }
    void step() {
        const int f = ++frame;
        if (f % 37 == 5) anim->set_trigger("go");
        if (f % 53 == 20 || f % 53 == 44) anim->set_trigger("hold");
        if (f % 41 == 30) anim->set_trigger("stop");
        if (f % 89 == 60) anim->set_trigger("fade");
        if (f % 89 == 75 || f % 89 == 82) anim->play("fade", 0, f % 89 == 75 ? 0.4f : 0.9f);
        if (f % 19 == 2) anim->set_bool("red", !anim->get_bool("red"));
        if (f % 47 == 13) panel->set_active(false);
        if (f % 47 == 23) panel->set_active(true);
        if (f % 59 == 17) flash_object->set_active(false);
        if (f % 59 == 19) flash_object->set_active(true);
        if (f % 61 == 40) anim->set_enabled(false);
        if (f % 61 == 50) anim->set_enabled(true);
        if (f % 67 == 33) flash->part = "elsewhere";
        if (f % 67 == 45) flash->part = "flash";
        if (f % 23 == 14) flash->rest_alpha = flash->rest_alpha == 0 ? 0.25f : 0.0f;
        if (f % 83 == 41) flash->fade_passes_pointer = !flash->fade_passes_pointer;
        if (f % 73 == 10) bare->source = other;
        if (f % 73 == 30) bare->source = anim;
        if (f % 79 == 70) other->set_trigger("go");
        loop.step(0.1f);
        slept = slept || bare->asleep(hook::kLateUpdate);
        group_slept = group_slept || flash->asleep(hook::kLateUpdate);
    }
    std::string shown() const {
        std::string out;
        auto bits = [&](const void* p, std::size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            for (std::size_t i = 0; i < n; ++i)
                out += "0123456789abcdef"[b[i] >> 4], out += "0123456789abcdef"[b[i] & 15];
            out += ' ';
        };
        for (const SceneObject* o : {panel, flash_object, bare_object}) {
            const Vec3 p = o->transform().local_position(), k = o->transform().local_scale();
            bits(&p, sizeof p);
            bits(&k, sizeof k);
        }
        for (const UiGroup* g : {panel_group, flash_group}) {
            if (!g) {
                out += "none ";
                continue;
            }
            const float a = g->alpha();
            bits(&a, sizeof a);
            out += g->blocks_raycasts() ? "B " : "- ";
        }
        bits(&panel_image->color, sizeof panel_image->color);
        return out;
    }
};

TEST(UiLookTest, QuietLooksShowWhatLooksWorkingEveryFrameShow) {
    std::string error;
    auto def = parse_controller_def(nlohmann::json::parse(kQuiet), "quiet.json", error);
    ASSERT_TRUE(def) << error;
    QuietWorld quiet(def), busy(def);
    for (int f = 0; f < 600; ++f) {
        // The reference works its looks out in full every frame.
        for (UiLook* look : {busy.own, busy.flash, busy.bare})
            look->wake();
        busy.step();
        quiet.step();
        ASSERT_EQ(quiet.shown(), busy.shown()) << "frame " << quiet.frame;
    }
    EXPECT_TRUE(quiet.slept) << "a look that writes nothing others write leaves the frame";
    EXPECT_TRUE(quiet.group_slept) << "a look that writes only its group leaves the frame";
}

}  // namespace
