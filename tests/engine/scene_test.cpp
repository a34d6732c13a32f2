/*
 * Drives scenes by hand, one call at a time, and checks what the engine does against a known
 * answer. The hook tests let components append "object.hook" strings to one shared vector through
 * a global pointer, then compare the whole vector, so both order and absence count. The transform
 * and look-up tests set an answer the engine keeps between calls beside one worked out anew after
 * each change. The last part runs two worlds from the same seed in step and compares their call
 * logs. Deferred work such as destroying takes effect at the end of a frame, so the tests must
 * close a frame before they look for it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/frame_loop.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"

using namespace engine;

namespace {

// Null means nobody is listening. Tests that use Recorder only as something to look up leave it
// null, and the hooks then record nothing.
std::vector<std::string>* g_trace = nullptr;

void note(const std::string& who, const char* what) {
    if (g_trace) g_trace->push_back(who + "." + what);
}

// Records every hook it gets, prefixed with its object's name.
class Recorder : public Component {
public:
    void on_create() override { note(name(), "create"); }
    void on_enable() override { note(name(), "enable"); }
    void start() override { note(name(), "start"); }
    void fixed_update() override { note(name(), "fixed"); }
    // The note goes in before the callback runs, so whatever the callback sets off lands after
    // this object's own "update" in the trace.
    void update() override {
        note(name(), "update");
        if (on_update) on_update(*this);
    }
    void late_update() override { note(name(), "late"); }
    void on_disable() override { note(name(), "disable"); }
    void on_destroy() override { note(name(), "destroy"); }
    std::function<void(Recorder&)> on_update;
};

// Its start hook leaves no "start" note. The first sign of it in a trace is "seq0", written when
// start launches the sequence.
class Seq : public Component {
public:
    // Runs up to the await as soon as it is started, so "seq0" falls in the start phase. The rest
    // waits for the next frame and writes "seq1" there, once.
    Sequence steps() {
        note(name(), "seq0");
        co_await next_frame();
        note(name(), "seq1");
    }
    void start() override { start_sequence(steps()); }
    void update() override { note(name(), "update"); }
    void late_update() override { note(name(), "late"); }
};

// Gives each test its own scene and trace. Since the destructor body runs before the members go,
// the global pointer is already null when the scene is torn down, and hooks run by that teardown
// are not recorded.
struct SceneTest : ::testing::Test {
    std::vector<std::string> trace;
    Scene scene;
    SceneTest() {
        g_trace = &trace;
        // The fixed step equals the frame step used below, so the expected traces can count on one
        // fixed update in each frame.
        scene.time.fixed_delta_time = 1.0f / 60.0f;
    }
    ~SceneTest() override { g_trace = nullptr; }
    // One whole frame in the order the scene expects. Destroys that were asked for are carried out
    // in the last call, so a test that only ticks would still see the old objects.
    void frame() {
        scene.tick(1.0f / 60.0f);
        scene.pre_render();
        scene.post_render();
        scene.end_frame();
    }
};

TEST_F(SceneTest, HooksRunInFrameOrder) {
    auto& a = scene.create_object("a");
    a.add_component<Recorder>();
    auto& b = scene.create_object("b");
    b.add_component<Seq>();
    // Create and enable run inside add_component because the object is active, while start waits
    // for the first tick. The object "b" adds nothing here, as Seq records neither of these hooks.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.create", "a.enable"}));
    trace.clear();
    frame();
    // All starts come before the first fixed update, and each phase visits both objects before the
    // next phase begins. The second frame below has no start entries.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.start", "b.seq0", "a.fixed", "a.update",
                                               "b.update", "a.late", "b.late"}));
    trace.clear();
    frame();
    // The sequence resumes after every update and before late updates.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.fixed", "a.update", "b.update", "b.seq1",
                                               "a.late", "b.late"}));
}

TEST_F(SceneTest, ActivationOfAncestorsDrivesEnableAndLateStart) {
    auto& parent = scene.create_object("p");
    parent.set_active(false);
    // The child is active itself but its parent is not, so the component added to it stays silent,
    // even create, until the parent is switched on.
    auto& child = parent.create_child("c");
    child.add_component<Recorder>();
    EXPECT_TRUE(trace.empty()) << "no hooks on an inactive hierarchy";
    frame();
    EXPECT_TRUE(trace.empty());

    parent.set_active(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"c.create", "c.enable"}));
    trace.clear();
    frame();
    EXPECT_EQ(trace.front(), "c.start") << "start comes before the first update";
    // The frame's entries are start, fixed, update, late, which puts update at index 2.
    EXPECT_EQ(trace[2], "c.update");

    trace.clear();
    // Both switches happen between frames and the hooks run at once, without a tick in between.
    parent.set_active(false);
    parent.set_active(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"c.disable", "c.enable"}))
        << "create and start run once per lifetime";

    // A child switched off itself stays off when its parent comes back.
    trace.clear();
    // Only this first switch changes whether the child is active in the hierarchy. When the parent
    // goes off the child is already off, and when it returns the child's own flag still holds it
    // back, so one disable is all there is.
    child.set_active(false);
    parent.set_active(false);
    parent.set_active(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"c.disable"}));
    EXPECT_FALSE(child.active_in_hierarchy());
}

TEST_F(SceneTest, ComponentAddedDuringUpdateStartsNextFrameBeforeItsUpdate) {
    auto& a = scene.create_object("a");
    auto& rec = a.add_component<Recorder>();
    rec.on_update = [&](Recorder& self) {
        // The first tick sees a frame count of 1. Without this test the callback would create
        // another "late" object in the second frame too.
        if (self.scene().time.frame_count == 1)
            scene.create_object("late").add_component<Recorder>();
    };
    frame();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "late.update"), 0);
    trace.clear();
    frame();
    auto start = std::find(trace.begin(), trace.end(), "late.start");
    auto upd = std::find(trace.begin(), trace.end(), "late.update");
    ASSERT_NE(start, trace.end());
    EXPECT_LT(start, upd);
}

TEST_F(SceneTest, DisabledComponentGetsNoUpdates) {
    auto& a = scene.create_object("a");
    auto& r = a.add_component<Recorder>();
    frame();
    trace.clear();
    // The disable hook runs straight away, and the exact comparison below also rules out fixed and
    // late updates in the frame that follows.
    r.set_enabled(false);
    frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"a.disable"}));
    trace.clear();
    r.set_enabled(true);
    frame();
    EXPECT_EQ(trace.front(), "a.enable");
    // Coming back runs enable again but not start, which this component had in its first frame.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.start"), 0);
}

TEST_F(SceneTest, RefEmptiesAfterDeferredAndDelayedDestroy) {
    auto& a = scene.create_object("a");
    auto& child = a.create_child("child");
    auto& rec = child.add_component<Recorder>();
    // The handles are taken while everything is alive, one for each way of going: asked for
    // directly, as a child of the destroyed object, and as a component on that child.
    Ref<SceneObject> ra(a), rchild(child);
    Ref<Recorder> rrec(rec);
    scene.destroy(a);
    EXPECT_TRUE(ra) << "destroy is deferred to the end of the frame";
    frame();
    EXPECT_FALSE(ra);
    EXPECT_FALSE(ra.alive());
    EXPECT_FALSE(rchild) << "children go with their parent";
    EXPECT_FALSE(rrec);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "child.destroy"), trace.end());

    auto& b = scene.create_object("b");
    Ref<SceneObject> rb(b);
    scene.destroy(b, 0.5f);
    int frames = 0;
    // The limit of 100 ends the loop if the delayed destroy never comes. At 1/60 second a frame,
    // the half second is used up in the 30th frame.
    while (rb && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, 30) << "half a second at 60 frames per second";

    // A slot reused by a new object must not revive an old handle.
    auto& c = scene.create_object("c");
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rb.alive());
    EXPECT_TRUE(Ref<SceneObject>(c).alive());
}

// The end of a frame sweeps out only what died: a component alone, one without frame hooks,
// an object. Whatever went must get no further hooks, whatever stayed keeps every one.
TEST_F(SceneTest, DestroysLeaveTheFrameListsWithWhatStayed) {
    // It overrides no hook, so it belongs to its object without taking part in any frame pass.
    struct Plain : Component {};
    auto& a = scene.create_object("a");
    auto& b = scene.create_object("b");
    auto& c = scene.create_object("c");
    Recorder& ra = a.add_component<Recorder>();
    b.add_component<Recorder>();
    c.add_component<Recorder>();
    Plain& plain = b.add_component<Plain>();
    frame();
    // Runs one frame and returns only the update entries, in call order. Clearing first drops the
    // disable and destroy notes that the sweep before it left behind.
    auto updates = [&] {
        trace.clear();
        frame();
        std::vector<std::string> out;
        for (const std::string& t : trace)
            if (t.ends_with(".update")) out.push_back(t);
        return out;
    };
    scene.destroy(ra);
    // Closing the frame directly carries out the destroy without another tick, so the next frame
    // is the first to run on the swept lists.
    scene.end_frame();
    EXPECT_EQ(updates(), (std::vector<std::string>{"b.update", "c.update"})) << "a component alone";
    scene.destroy(plain);
    scene.end_frame();
    EXPECT_EQ(updates(), (std::vector<std::string>{"b.update", "c.update"})) << "one with no hooks";
    EXPECT_EQ(b.components().size(), 1u) << "and it left its object";
    scene.destroy(b);
    scene.end_frame();
    EXPECT_EQ(updates(), (std::vector<std::string>{"c.update"})) << "an object";
    // Objects "a" and "c" are left. Losing its only component did not remove "a".
    EXPECT_EQ(scene.object_count(), 2u);
    // The new component joins at the end, so "a" now updates after "c" although the object itself
    // is older.
    a.add_component<Recorder>();
    EXPECT_EQ(updates(), (std::vector<std::string>{"c.update", "a.update"}));

    // Many objects dying over many frames: look-ups still go by order of creation and count
    // only the living, whether the list has closed its gaps yet or not.
    struct Mark : Component {};
    std::vector<SceneObject*> row;
    for (int i = 0; i < 40; ++i) {
        row.push_back(&scene.create_object("row" + std::to_string(i)));
        row.back()->add_component<Mark>();
    }
    // Destroying goes from the oldest on, so after step i the first living Mark sits on row[i +
    // 1]. Stopping at 30 of 40 keeps that index valid. The count is the 2 objects from above plus
    // 39 - i: 41 after the first step, 12 after the last.
    for (int i = 0; i < 30; ++i) {
        // The handle has to be made before the destroy, as row[i] is a dangling pointer once the
        // frame has ended.
        Ref<SceneObject> going(*row[i]);
        scene.destroy(*row[i]);
        scene.end_frame();
        EXPECT_FALSE(going);
        EXPECT_EQ(scene.find_component<Mark>(), row[i + 1]->get_component<Mark>()) << i;
        EXPECT_EQ(scene.object_count(), 2u + 39 - i) << i;
    }
}

TEST_F(SceneTest, DelayedDestroyFollowsScaledTime) {
    auto& b = scene.create_object("b");
    Ref<SceneObject> rb(b);
    scene.destroy(b, 1.0f);
    // With a scale of zero scene time stands still, so 200 frames use up none of the one second
    // delay.
    scene.time.time_scale = 0;
    for (int i = 0; i < 200; ++i)
        frame();
    EXPECT_TRUE(rb);
    scene.time.time_scale = 1;
    // Sixty frames of 1/60 make the second, and one more leaves room for a float sum that ends
    // just short of it.
    for (int i = 0; i < 61; ++i)
        frame();
    EXPECT_FALSE(rb);
}

TEST_F(SceneTest, BuildScopeWakesTreeOnlyWhenWired) {
    SceneObject* child = nullptr;
    {
        // While this object lives, hooks are held back. The inner block exists to end it, and its
        // end sets off create and enable for the tree, the root before its child.
        Scene::BuildScope build(scene);
        auto& root = scene.create_object("root");
        root.add_component<Recorder>();
        child = &root.create_child("kid");
        child->add_component<Recorder>();
        EXPECT_TRUE(trace.empty());
    }
    EXPECT_EQ(trace,
              (std::vector<std::string>{"root.create", "root.enable", "kid.create", "kid.enable"}));
    EXPECT_TRUE(child->active_in_hierarchy());
}

// A component that copies its own template when it wakes: a level holding the manager that
// loads levels. However the data nests it, the copies stop at a bounded depth with one line.
class CopiesItself : public Component {
public:
    // Static, so that each copy can reach the same template from its own create hook and the test
    // can swap it from outside.
    static Template recipe;
    static int woken;
    void on_create() override {
        ++woken;
        // The new copy holds this same component, whose create hook comes straight back here.
        // Nothing in this class ends the recursion, so the limit has to come from instantiate.
        instantiate(scene(), recipe, &transform(), false);
    }
};
Template CopiesItself::recipe;
int CopiesItself::woken = 0;

TEST_F(SceneTest, CopiesNestedInCopiesStopAtABoundedDepth) {
    LogCapture log;
    CopiesItself::woken = 0;
    CopiesItself::recipe =
        Template("Level_1", [](SceneObject& root) { root.add_component<CopiesItself>(); });
    SceneObject* top = instantiate(scene, CopiesItself::recipe);
    ASSERT_NE(top, nullptr);
    // At least two shows that a copy inside a copy is still allowed. The upper bound leaves the
    // exact depth to the engine.
    EXPECT_GE(CopiesItself::woken, 2);
    EXPECT_LE(CopiesItself::woken, 16);
    int refusals = 0;
    // A line counts only if it names the template and says "nested", so other log output cannot
    // disturb the expected single refusal.
    for (const std::string& line : log.lines)
        if (line.find("Level_1") != std::string::npos && line.find("nested") != std::string::npos)
            ++refusals;
    EXPECT_EQ(refusals, 1);
    // Afterwards a copy is made as before.
    CopiesItself::recipe = Template("plain", [](SceneObject&) {});
    EXPECT_NE(instantiate(scene, CopiesItself::recipe), nullptr);
    // The static outlives this test, so it is put back to an empty template.
    CopiesItself::recipe = Template();
}

TEST_F(SceneTest, LoadSceneKeepsSurvivors) {
    int builds = 0;
    // The builder counts its runs through a reference to a local, so it may only be called while
    // this test is running.
    scene.set_scene_builder(0, [&](Scene& s) {
        ++builds;
        s.create_object("level").set_tag("Level");
    });
    // Builds at once, so the tagged object can be looked up right below, before any frame has run.
    scene.build_scene(0);
    auto& keeper = scene.create_object("keeper");
    scene.keep_on_load(keeper);
    Ref<SceneObject> level(scene.find_with_tag("Level")), kept(keeper);
    scene.load_scene(0);
    frame();
    EXPECT_EQ(builds, 2);
    // The old level is gone although the tag still finds one: that object comes from the second
    // build. The keeper was made outside the builder and stays only because it was marked.
    EXPECT_FALSE(level);
    EXPECT_TRUE(kept);
    EXPECT_NE(scene.find_with_tag("Level"), nullptr);
}

TEST(TransformTest, ReparentKeepsWorldOrLocalPlacement) {
    Scene scene;
    auto& p = scene.create_object("p");
    p.transform().set_position({10, 0, 0});
    p.transform().set_euler_angles({0, 0, 90});
    p.transform().set_local_scale({2, 2, 2});
    auto& c = scene.create_object("c");
    c.transform().set_position({10, 2, 0});

    c.transform().set_parent(&p.transform(), true);
    Vec3 w = c.transform().position();
    EXPECT_NEAR(w.x, 10, 1e-4);
    EXPECT_NEAR(w.y, 2, 1e-4);
    Vec3 l = c.transform().local_position();
    EXPECT_NEAR(l.x, 1, 1e-4) << "(0, 2) rotated back by 90 degrees and halved";
    EXPECT_NEAR(l.y, 0, 1e-4);
    // The world angle is still 0, which the child now reaches with a local turn of -90 degrees
    // against the parent's 90.
    EXPECT_NEAR(c.transform().euler_angles().z, 0, 1e-3);

    // Dropping the parent while keeping the local placement makes (1, 0, 0) the world position, so
    // x jumps from 10 to 1.
    c.transform().set_parent(nullptr, false);
    EXPECT_NEAR(c.transform().position().x, 1, 1e-4) << "local placement kept";

    Transform& t = c.transform();
    for (Vec3 e : {Vec3{10, 20, 30}, Vec3{0, 0, 270}, Vec3{45, 0, 0}, Vec3{0, 135, 0}}) {
        t.set_euler_angles(e);
        Vec3 back = t.euler_angles();
        Quat q1 = Quat::euler(e), q2 = Quat::euler(back);
        // Different angle triples can name the same rotation, so the angles are not compared
        // directly. Unit quaternions of equal rotations have a dot product of 1 or -1, because q
        // and -q turn alike, hence the absolute value.
        float d = std::fabs(q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w);
        EXPECT_NEAR(d, 1, 1e-4) << e.x << "," << e.y << "," << e.z;
    }
}

// The product down to an ancestor is kept: after every change below the ancestor it must equal
// a fresh product of the local matrices, and a move above it must not change it.
TEST(TransformTest, KeptMatrixToAnAncestorFollowsEveryChangeBelowIt) {
    // The scene is declared first because the references below are initialised from it in order.
    // Each case gets its own chain, so no change carries over into the next.
    struct Chain {
        Scene scene;
        SceneObject& rig = scene.create_object("rig");
        SceneObject& canvas = rig.create_child("canvas");
        SceneObject& panel = canvas.create_child("panel");
        SceneObject& leaf = panel.create_child("leaf");
        Chain() {
            rig.transform().set_position({3, 1, -10});
            panel.transform().set_local_position({40, -20, 0});
            panel.transform().set_local_euler_angles({0, 0, 30});
            leaf.transform().set_local_scale({2, 0.5f, 1});
        }
        // The product as a fresh walk works it out, leaf first.
        Mat4 fresh() const {
            Mat4 m;
            // Stops before the canvas, so the product is panel times leaf and leaves out the
            // canvas's own matrix. Each parent is multiplied on the left.
            for (const Transform* t = &leaf.transform(); t != &canvas.transform(); t = t->parent())
                m = t->local_matrix() * m;
            return m;
        }
        Mat4 kept() const {
            Mat4 m;
            EXPECT_TRUE(leaf.transform().matrix_to(canvas.transform(), m));
            return m;
        }
    };
    using Change = std::function<void(Chain&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"the leaf moved",
         [](Chain& c) {
             c.leaf.transform().set_local_position({1, 2, 0});
         }},
        {"the leaf turned",
         [](Chain& c) {
             c.leaf.transform().set_local_euler_angles({0, 0, 45});
         }},
        {"the panel grew",
         [](Chain& c) {
             c.panel.transform().set_local_scale({3, 3, 1});
         }},
        {"the leaf moved to another panel",
         [](Chain& c) {
             SceneObject& other = c.canvas.create_child("other");
             other.transform().set_local_position({-5, 7, 0});
             c.leaf.transform().set_parent(&other.transform(), false);
         }},
        {"a holder came between panel and leaf",
         [](Chain& c) {
             // The leaf keeps its local placement under the new holder, so the product grows by
             // one factor: panel, mid, leaf.
             SceneObject& mid = c.panel.create_child("mid");
             mid.transform().set_local_position({9, 9, 0});
             c.leaf.transform().set_parent(&mid.transform(), false);
         }},
    };
    for (const auto& [what, change] : cases) {
        Chain c;
        // This call also gives the transform something to keep. Without it the product after the
        // change would be worked out for the first time and could not be stale.
        const Mat4 before = c.kept();
        change(c);
        const Mat4 got = c.kept();
        // Guards the case itself: if the change left the matrix as it was, a stale product would
        // pass the comparison below.
        EXPECT_NE(std::memcmp(got.m, before.m, sizeof got.m), 0) << what << ": changes nothing";
        const Mat4 want = c.fresh();
        EXPECT_EQ(std::memcmp(got.m, want.m, sizeof got.m), 0) << what;
    }
    // Above the ancestor: the rig moving or the canvas itself moving leave the product alone.
    Chain c;
    const Mat4 before = c.kept();
    c.rig.transform().set_position({8, 2, -4});
    c.canvas.transform().set_local_euler_angles({0, 10, 0});
    const Mat4 after = c.kept();
    EXPECT_EQ(std::memcmp(after.m, before.m, sizeof after.m), 0);
    EXPECT_EQ(std::memcmp(after.m, c.fresh().m, sizeof after.m), 0);
    // Out of the ancestor's tree: no product.
    c.leaf.transform().set_parent(nullptr, false);
    Mat4 none;
    // The canvas is no longer among the leaf's ancestors, so the call reports failure, and the
    // output matrix is not looked at.
    EXPECT_FALSE(c.leaf.transform().matrix_to(c.canvas.transform(), none));
}

// The local matrix is kept, and a move alone keeps its columns: after every change it must equal
// a fresh trs() of the placement bit for bit.
TEST(TransformTest, KeptLocalMatrixEqualsAFreshOneAfterEveryChange) {
    Scene scene;
    Transform& t = scene.create_object("o").transform();
    auto check = [&](const char* what) {
        // Built from the placement read back from the transform, so the steps need no expected
        // numbers. The comparison is by bytes, which also tells 0 from -0.
        const Mat4 fresh = Mat4::trs(t.local_position(), t.local_rotation(), t.local_scale());
        EXPECT_EQ(std::memcmp(t.local_matrix().m, fresh.m, sizeof fresh.m), 0) << what;
    };
    // The steps build on one another on the same transform. Moves come after each turn or growth,
    // so columns kept from before that change would show up.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"at first", [] {}},
        {"moved",
         [&] {
             t.set_local_position({1, 2, 3});
         }},
        {"moved again",
         [&] {
             t.set_local_position({-4, 0.5f, 9});
         }},
        {"turned",
         [&] {
             t.set_local_euler_angles({0, 30, 0});
         }},
        {"moved after the turn",
         [&] {
             t.set_local_position({7, 7, 7});
         }},
        {"grew",
         [&] {
             t.set_local_scale({2, 3, 4});
         }},
        {"moved after growing",
         [&] {
             t.set_local_position({0, 0, 0});
         }},
        {"turned back",
         [&] {
             t.set_local_rotation({0, 0, 0, 1});
         }},
        {"turned by a negative zero",
         [&] {
             // -0.0f compares equal to 0.0f but has other bits. Code that skips a rotation because
             // it equals the old one would keep a matrix whose zeros may differ in sign from a
             // fresh one.
             t.set_local_rotation({-0.0f, -0.0f, 0, 1});
         }},
        {"scaled by a negative zero",
         [&] {
             t.set_local_scale({-0.0f, 1, 1});
         }},
        {"moved at last",
         [&] {
             t.set_local_position({5, -5, 0});
         }},
    };
    for (const auto& [what, step] : steps) {
        step();
        check(what);
    }
}

// The world inverse is kept, and a move that leaves the turn and scale alone works out only its
// translation: after every change it must map points exactly as a fresh inverse does.
TEST(TransformTest, KeptWorldInverseMapsAsAFreshInverseAfterEveryChange) {
    Scene scene;
    SceneObject& rig = scene.create_object("rig");
    SceneObject& canvas = rig.create_child("canvas");
    SceneObject& panel = canvas.create_child("panel");
    rig.transform().set_position({3, 1, -10});
    rig.transform().set_euler_angles({12, 0, 0});
    canvas.transform().set_local_scale({0.01f, 0.01f, 0.01f});
    panel.transform().set_local_position({40, -20, 0});
    // The origin shows the translation alone, the three unit points add one column each, and the
    // last point mixes all of them with fractions.
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-3.5f, 7.25f, 12}};
    auto check = [&](const char* what) {
        const Mat4 fresh = panel.transform().world_matrix().inverse_affine();
        for (const Vec3& p : points) {
            const Vec3 got = panel.transform().inverse_transform_point(p);
            const Vec3 want = fresh.transform_point(p);
            // Bytes are compared, not nearness, so the shortcut for moves must round exactly as
            // the full inverse does.
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                << what << ": (" << got.x << ", " << got.y << ", " << got.z << ") against ("
                << want.x << ", " << want.y << ", " << want.z << ")";
        }
    };
    check("at first");
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"the rig moved",
         [&] {
             // Only the rig moves, so the turn and scale of the panel's world matrix stay the
             // same. The second move starts from an inverse that has already been through one such
             // move.
             rig.transform().set_position({3.5f, 1, -9});
         }},
        {"the rig moved again",
         [&] {
             rig.transform().set_position({-2, 0.25f, -9});
         }},
        {"the rig turned",
         [&] {
             rig.transform().set_euler_angles({12, 30, 0});
         }},
        {"the panel moved",
         [&] {
             panel.transform().set_local_position({-8, 5, 1});
         }},
        {"the panel grew",
         [&] {
             panel.transform().set_local_scale({2, 2, 2});
         }},
        {"the panel flattened to nothing",
         [&] {
             // A zero scale on one axis leaves the matrix without a true inverse. The test asks
             // only that the kept one answers as a fresh inverse_affine does, also when the rig
             // then moves.
             panel.transform().set_local_scale({1, 0, 1});
         }},
        {"the rig moved while the panel is flat",
         [&] {
             rig.transform().set_position({7, 7, 7});
         }},
        {"the panel came back",
         [&] {
             panel.transform().set_local_scale({1, 1, 1});
         }},
        {"the rig moved once more",
         [&] {
             rig.transform().set_position({0, 0, 0});
         }},
    };
    for (const auto& [what, step] : steps) {
        step();
        check(what);
    }
}

TEST(TransformTest, LookupsByTagNameAndComponent) {
    Scene scene;
    auto& hub = scene.create_object("Main Camera");
    auto& canvas = hub.create_child("Canvas");
    auto& area = canvas.create_child("Draw Area");
    auto& rec = area.add_component<Recorder>();
    area.set_tag("Dot");
    EXPECT_EQ(hub.get_component_in_children<Recorder>(), &rec);
    // The component is on the very object that is asked, so the search upwards starts with that
    // object, not with its parent.
    EXPECT_EQ(area.get_component_in_parent<Recorder>(), &rec);
    EXPECT_EQ(scene.find("Main Camera/Canvas/Draw Area"), &area);
    EXPECT_EQ(hub.find_descendant("Draw Area"), &area);
    EXPECT_EQ(scene.find_with_tag("Dot"), &area);
    EXPECT_EQ(area.path(), "Main Camera/Canvas/Draw Area");
    // Switching off the middle object makes the area inactive in the hierarchy though its own flag
    // is still on. The default searches then pass over it, and the argument true brings it back.
    canvas.set_active(false);
    EXPECT_EQ(hub.get_component_in_children<Recorder>(), nullptr);
    EXPECT_EQ(hub.get_component_in_children<Recorder>(true), &rec);
    EXPECT_EQ(scene.find_with_tag("Dot"), nullptr) << "tag look-up sees active objects only";
}

// A kept look-up answers what a fresh search answers after every way its component can go:
// destroyed alone, moved out from under the root, or gone with its object. Keepers share what
// they found: two under the same root and one under another all keep agreeing.
TEST(TransformTest, KeptChildLookupFollowsWhatAFreshSearchFinds) {
    Scene scene;
    auto& hub = scene.create_object("Main Camera");
    auto& canvas = hub.create_child("Canvas");
    canvas.set_active(false);  // inactive ones count
    auto& elsewhere = scene.create_object("Elsewhere");
    KeptInChildren<Recorder> kept, beside, other_root;
    // The fresh search with inactive objects included is the measure, so each step needs no
    // expected pointer of its own. A null answer has to agree as well.
    auto agrees = [&](const char* after) {
        EXPECT_EQ(kept.get(hub), hub.get_component_in_children<Recorder>(true)) << after;
        EXPECT_EQ(other_root.get(elsewhere), elsewhere.get_component_in_children<Recorder>(true))
            << after << ", another root";
        EXPECT_EQ(beside.get(hub), hub.get_component_in_children<Recorder>(true))
            << after << ", a second keeper";
    };
    // Asking before there is anything to find checks that an empty answer does not stick once a
    // component is added.
    agrees("none there yet");
    auto& area = canvas.create_child("Draw Area");
    Recorder* first = &area.add_component<Recorder>();
    agrees("one added");
    EXPECT_EQ(kept.get(hub), first);
    scene.destroy(*first);
    // The first component is still waiting to be destroyed while a second one appears, so the
    // keepers are asked in the gap between the request and the sweep.
    auto& spare = canvas.create_child("Spare");
    spare.add_component<Recorder>();
    agrees("the kept one's destroy asked for, the frame not over");
    scene.end_frame();
    agrees("the kept one destroyed");
    // One move changes both roots: the hub has no Recorder left, and the other root gains its
    // first.
    spare.transform().set_parent(&elsewhere.transform());
    agrees("moved out from under the root");
    Recorder& third = area.add_component<Recorder>();
    agrees("another added under the root");
    EXPECT_EQ(kept.get(hub), &third);
    scene.destroy(area);
    scene.end_frame();
    agrees("gone with its object");
    EXPECT_EQ(kept.get(hub), nullptr);
}

// Look-ups by a base class find every class derived from it, and only those, however often
// they are asked and in whatever order the classes are first met.
TEST(TransformTest, ComponentLookupsByBaseAndByOwnClassAgree) {
    struct Base : Component {};
    struct Left : Base {};
    struct Right : Base {};
    struct Other : Component {};
    Scene scene;
    auto& a = scene.create_object("a");
    auto& other = a.add_component<Other>();
    auto& left = a.add_component<Left>();
    auto& b = scene.create_object("b");
    auto& right = b.add_component<Right>();
    // The first round meets each pair of class and base for the first time; the later ones must
    // give the same answers when asked again.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(a.get_component<Base>(), &left);
        EXPECT_EQ(b.get_component<Base>(), &right);
        EXPECT_EQ(a.get_component<Right>(), nullptr);
        EXPECT_EQ(b.get_component<Left>(), nullptr);
        EXPECT_EQ(a.get_component<Other>(), &other);
        // Everything derives from Component, so the one added first is returned, which is Other
        // and not Left.
        EXPECT_EQ(a.get_component<Component>(), &other);
        int bases = 0;
        a.each_component<Base>([&](Base&) { ++bases; });
        EXPECT_EQ(bases, 1);
        EXPECT_EQ(a.get_components<Component>().size(), 2u);
    }
}

}  // namespace

namespace {

class CountingSystem : public engine::FrameSystem {
public:
    void run(engine::Scene&) override { ++runs; }
    void scene_destroyed(engine::Scene&) override { gone = true; }
    int runs = 0;
    bool gone = false;
};

TEST(SceneSystemsTest, SystemsHearWhenTheirSceneGoesFirst) {
    // Declared outside the block so that it outlives the scene. The scene is given a plain pointer
    // to it and has to report its own end for the flag to be set.
    CountingSystem system;
    {
        engine::Scene scene;
        scene.add_input_system(&system);
        scene.tick(1.0f / 60.0f);
    }
    EXPECT_EQ(system.runs, 1);
    EXPECT_TRUE(system.gone) << "a system may outlive its scene and must know";
}

// The frame lists hold only live, awake components; a pass over them must call exactly what a
// pass over every component with the hook would, checking each as it comes, while the hooks
// switch objects and components on and off, destroy them, add new ones and sleep and wake.
// Two scenes run the same seeded script: one by its own frame lists, one by such full passes.
struct ListWorld;
// Each frame hook hands over to the world's script, which may change this actor or others in the
// middle of the pass.
class Actor : public Component {
public:
    ListWorld* world = nullptr;
    int id = 0;
    void update() override;
    void animate() override;
    void late_update() override;
};

struct ListWorld {
    Scene scene;
    bool full_passes = false;  // the reference: the test walks every actor itself
    bool driving = false;      // in the reference, only the test's passes act
    std::uint64_t seed = 12345;
    std::vector<Ref<Actor>> actors;  // in the order they were added
    std::vector<Ref<SceneObject>> objects;
    std::vector<std::string> log;

    // A linear congruential generator whose product wraps at 64 bits. The shift keeps the upper 31
    // bits, as the low ones repeat after short periods. Both worlds draw the same numbers only
    // while their hooks run in the same order, so one wrong call soon shows in everything after
    // it.
    std::uint32_t next() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(seed >> 33);
    }
    Actor& add_actor(SceneObject& o) {
        Actor& a = o.add_component<Actor>();
        a.world = this;
        // Taken before the handle is added, so the id is the actor's index in the list. Entries
        // are not removed, which keeps ids valid after an actor has died.
        a.id = static_cast<int>(actors.size());
        actors.emplace_back(a);
        return a;
    }
    SceneObject& add_object(SceneObject* parent) {
        SceneObject& o = scene.create_object("o" + std::to_string(objects.size()), parent);
        objects.emplace_back(o);
        return o;
    }
    // Makes 16 objects. The first four are roots; 4 to 7 go under object 0, 8 to 11 under object 1
    // and 12 to 15 under object 2. Every third object from 0 on gets a second actor, which makes
    // 22 actors. No random number is drawn here, so the seed may still be set afterwards.
    ListWorld(bool reference) : full_passes(reference) {
        for (int i = 0; i < 16; ++i) {
            SceneObject* parent =
                i >= 4 ? objects[static_cast<std::size_t>(i / 4 - 1)].get() : nullptr;
            SceneObject& o = add_object(parent);
            add_actor(o);
            if (i % 3 == 0) add_actor(o);
        }
    }
    // Gives null when the chosen actor is gone, so callers must check. Dead entries still count in
    // the modulo, which keeps the choice the same in both worlds.
    Actor* actor(std::uint32_t r) { return actors[r % actors.size()].get(); }
    SceneObject* object(std::uint32_t r) { return objects[r % objects.size()].get(); }

    void act(Actor& self, const char* hook, std::uint8_t bit) {
        // In the reference world the scene's own tick still calls the hooks. They must neither log
        // nor draw a number, or the script would run ahead of the test's passes.
        if (full_passes && !driving) return;
        // An entry is frame, hook letter and id: actor 7 updating in frame 3 gives "3u7".
        log.push_back(std::to_string(scene.time.frame_count) + hook + std::to_string(self.id));
        const std::uint32_t what = next() % 24, r = next();
        // A mask from 1 to 15, so at least one bit is set. It is drawn even where the chosen case
        // has no use for it, so each call takes exactly three numbers.
        const auto hooks = static_cast<std::uint8_t>(1 + next() % 15);
        // Twelve of the 24 values act and the rest do nothing. Destroying is thinned out further
        // by a test on r, since an object takes its children with it.
        switch (what) {
            case 0:
            case 1:
                if (SceneObject* o = object(r)) o->set_active(!o->active_self());
                break;
            case 2:
            case 3:
                if (Actor* a = actor(r)) a->set_enabled(!a->enabled());
                break;
            case 4:
                if (SceneObject* o = object(r); o && r % 5 == 0) scene.destroy(*o);
                break;
            case 5:
                if (SceneObject* o = object(r)) add_actor(*o);
                break;
            case 6:
                // Puts to sleep the very hook that is running now.
                self.sleep(bit);
                break;
            case 7:
            case 8:
                if (Actor* a = actor(r)) a->wake(hooks);
                break;
            case 9:
                if (Actor* a = actor(r)) a->sleep(hooks);
                break;
            case 10:
                if (Actor* a = actor(r); a && r % 3 == 0) scene.destroy(*a);
                break;
            case 11:
                if (SceneObject* o = object(r)) add_actor(add_object(o));
                break;
            default:
                break;
        }
    }
    template <void (Component::*Hook)()>
    void full_pass(std::uint8_t bit) {
        // The count is fixed before the loop, so actors added during the pass are not called in
        // it. Hooks may make the vector grow and move, which is why the loop goes by index and
        // reads each entry anew.
        const std::size_t n = actors.size();
        for (std::size_t i = 0; i < n; ++i) {
            Actor* a = actors[i].get();
            // The state is checked when the actor's turn comes, so a hook earlier in the pass can
            // still silence it. Calling through the pointer to the base method reaches the Actor
            // override.
            if (a && a->is_active_and_enabled() && a->is_started() && !a->asleep(bit)) (a->*Hook)();
        }
    }
    void frame() {
        // From outside the passes, something comes back each frame, so the scene stays busy.
        const std::uint32_t r = next();
        // Waking and switching on happen before the tick in both worlds. The object below is
        // picked from other bits of the same number, so the two choices are not tied together.
        if (Actor* a = actor(r)) a->wake(hook::kFrameHooks), a->set_enabled(true);
        if (SceneObject* o = object(r >> 8)) o->set_active(true);
        driving = !full_passes;
        // The reference needs this tick too, for the time, the frame count and the starts. Only
        // the hooks' actions are held back during it.
        scene.tick(1.0f / 60.0f);
        if (full_passes) {
            driving = true;
            // The three passes follow the order in which the scene runs these hooks. The frame is
            // closed only after them, so destroys asked for in a pass are swept at the same point
            // in both worlds.
            full_pass<&Component::update>(hook::kUpdate);
            full_pass<&Component::animate>(hook::kAnimate);
            full_pass<&Component::late_update>(hook::kLateUpdate);
            driving = false;
        }
        scene.end_frame();
    }
};

void Actor::update() {
    world->act(*this, "u", hook::kUpdate);
}
void Actor::animate() {
    world->act(*this, "a", hook::kAnimate);
}
void Actor::late_update() {
    world->act(*this, "l", hook::kLateUpdate);
}

TEST(FrameListTest, PassesOverLiveListsCallWhatPassesOverEveryComponentWould) {
    for (std::uint64_t seed : {1ull, 7ull, 99ull, 2024ull}) {
        ListWorld lists(false), full(true);
        lists.seed = full.seed = seed;
        for (int f = 0; f < 200; ++f) {
            lists.frame();
            full.frame();
        }
        // Two empty logs would agree, so the script must have produced enough calls for the
        // comparison to mean something.
        ASSERT_GT(full.log.size(), 1000u) << "the script must keep the scene busy";
        // Compares the part both logs share first, so a failure names the first call that differs.
        // The lengths are checked afterwards to catch a log that merely stops early.
        for (std::size_t i = 0; i < full.log.size() && i < lists.log.size(); ++i)
            ASSERT_EQ(lists.log[i], full.log[i]) << "seed " << seed << ", call " << i;
        ASSERT_EQ(lists.log.size(), full.log.size()) << "seed " << seed;
    }
}

TEST(FrameListTest, SleepingLeavesOneHookAndActivationWakesAll) {
    Scene scene;
    // With a fixed step of zero no fixed updates appear, which keeps the expected traces down to
    // update and late.
    scene.time.fixed_delta_time = 0;
    std::vector<std::string> trace;
    // This test does not use the fixture, so it has to connect the trace itself and disconnect it
    // at the end.
    g_trace = &trace;
    SceneObject& o = scene.create_object("o");
    Recorder& r = o.add_component<Recorder>();
    // The first tick takes care of start, so the traces below hold frame hooks only.
    scene.tick(0.01f);
    r.sleep(hook::kUpdate);
    trace.clear();
    scene.tick(0.01f);
    EXPECT_EQ(trace, (std::vector<std::string>{"o.late"}));
    r.wake(hook::kUpdate);
    trace.clear();
    scene.tick(0.01f);
    EXPECT_EQ(trace, (std::vector<std::string>{"o.update", "o.late"}));
    r.sleep(hook::kUpdate | hook::kLateUpdate);
    // Neither hook is woken by name here. Going out of the hierarchy and back in is enough to
    // bring both back.
    o.set_active(false);
    o.set_active(true);
    trace.clear();
    scene.tick(0.01f);
    EXPECT_EQ(trace, (std::vector<std::string>{"o.update", "o.late"}))
        << "back in play, it is awake again";
    // The trace was declared after the scene and is destroyed before it. A hook run while the
    // scene is torn down would otherwise write to a dead vector.
    g_trace = nullptr;
}

}  // namespace
