/*
 * Drives AnimationController through scene frames and checks which clip events, state changes and
 * log lines come out. In the fixture tests controller() builds a definition and puts it on an
 * object beside a Receiver, frame() advances the scene, and clip events and behaviours report
 * through note() into one list that take() empties. Two longer tests run a controller that may nap
 * next to one stepped every frame and demand the same bits from both. The last group feeds
 * definitions from JSON, from the builder and made by hand, and checks the error text or the
 * limits that hold while they run.
 */
#include "engine/animation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/scene.hpp"

using namespace engine;

namespace {

// Borrowed pointer to the list of the running AnimTest, null at other times. Behaviours are
// registered by type and name and get no list handed to them, so they need a global to report to.
std::vector<std::string>* g_calls = nullptr;

// Lines arriving while no fixture is alive are dropped.
void note(const std::string& line) {
    if (g_calls) g_calls->push_back(line);
}

// Writes "enter:State" / "exit:State", with the object's name and this instance's own count.
class Tracker : public AnimationStateBehaviour {
public:
    // The count goes up before the line is written, so an instance's first entry reads #1. A
    // second controller that also starts at #1 shows that the instances are not shared.
    void on_state_enter(AnimationController& c, const std::string& state) override {
        note(c.object().name() + " enter:" + state + " #" + std::to_string(++count_));
    }
    void on_state_exit(AnimationController& c, const std::string& state) override {
        note(c.object().name() + " exit:" + state);
    }

private:
    // Never reset, so re-entering a state shows as #2 and so on for as long as the instance lives.
    int count_ = 0;
};

// Leaving a state plays another one on the same controller from inside the exit.
class PlayOnExit : public AnimationStateBehaviour {
public:
    // Needs a state called "Hurt" in the same definition; play() with an unknown state only logs
    // and changes nothing.
    void on_state_exit(AnimationController& c, const std::string&) override { c.play("Hurt"); }
};

// The lambda runs while static objects are initialised, ahead of the tests. A definition naming a
// behaviour that is not registered is refused, so both names have to be known before the first
// build.
const bool registered = [] {
    AnimationController::register_behaviour<Tracker>("Tracker");
    AnimationController::register_behaviour<PlayOnExit>("PlayOnExit");
    return true;
}();

// Receives clip events; some of them act back on the controller.
class Receiver : public Component {
public:
    // The tag goes in front of each line this component writes, so two receivers on one object, or
    // on two objects, can be told apart in the shared list.
    explicit Receiver(std::string tag = "") : tag_(std::move(tag)) {}
    void on_create() override {
        // The names are string literals, so copying the pointer into each lambda is enough: it
        // stays valid after the loop has ended.
        for (const char* op : {"Start", "A", "B", "C", "End", "Zero", "Late"})
            register_operation(op, [this, op] { note(tag_ + op); });
        // The one operation here that takes an argument. The number comes from the event, so
        // event(0.1f, "Hit", 7) is written as "Hit(7)".
        register_operation("Hit", [this](int n) { note(tag_ + "Hit(" + std::to_string(n) + ")"); });
        // Calls play() while the controller is still working through its events, so the object
        // needs a controller with a state named "Other". The line is written first and therefore
        // stands before anything the new state reports.
        register_operation("Switch", [this] {
            note(tag_ + "Switch");
            get_component<AnimationController>()->play("Other");
        });
        register_operation("Reset", [this] {
            note(tag_ + "Reset");
            get_component<AnimationController>()->rebind();
        });
    }

private:
    std::string tag_;
};

// hero is a reference into scene, so scene has to be declared, and thus built, before it. g_calls
// points at calls, which lives as long as the fixture.
struct AnimTest : ::testing::Test {
    std::vector<std::string> calls;
    Scene scene;
    SceneObject& hero = scene.create_object("Hero");
    AnimTest() {
        EXPECT_TRUE(registered);
        g_calls = &calls;
        scene.time.maximum_delta_time = 100;  // big steps are part of what is tested
    }
    // Runs before the members are destroyed, so anything a component or behaviour might report
    // while the scene goes down finds a null list and not a dying one.
    ~AnimTest() override { g_calls = nullptr; }

    // Gives the object an untagged Receiver unless it already has one, so that clip events have
    // somewhere to go. Works on hero unless another object is passed. Tests that need tagged
    // receivers alone add the components themselves.
    AnimationController& controller(const ControllerBuilder& b, SceneObject* on = nullptr) {
        SceneObject& o = on ? *on : hero;
        if (!o.get_component<Receiver>()) o.add_component<Receiver>();
        std::string error;
        auto def = b.build(error);
        EXPECT_TRUE(def) << error;
        return o.add_component<AnimationController>(def);
    }
    // One full frame of the scene. dt is the step before scaling: with time_scale at 0 even a
    // large dt leaves the state time where it was.
    void frame(float dt) {
        scene.tick(dt);
        scene.end_frame();
    }
    // Hands over the lines so far and leaves calls empty but in place, so g_calls stays valid.
    // Each check therefore sees just what happened since the take() before it.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using Strings = std::vector<std::string>;

// Idle loops; Attack (1 s) carries events at 0, 0.2, 0.25, 0.6 and its end; "cancel" leaves it.
void attack_controller(ControllerBuilder& b) {
    b.trigger("cancel");
    // The first state added is the default, so a controller built from this starts in Idle.
    b.state("Idle", 1, true);
    // Listed out of time order on purpose: they fire by time.
    b.state("Attack", 1)
        .event(0.6f, "C")
        .event(0, "Start")
        .event(0.25f, "B")
        .event(0.2f, "A")
        .event(1, "End")
        .transition("Idle")
        .if_trigger("cancel");
    b.state("Other", 1).event(0, "Zero");
}

// ---------------------------------------------------------------- clip events

TEST_F(AnimTest, EventsFireOnceEachInTimeOrderWhateverTheFrameSteps) {
    // The second list ends its frames at 0.2, 0.25, 0.6 and 1 s, the times of A, B, C and End. An
    // event lying right on a frame's end must fire in that frame or the next, but not in both.
    const std::vector<std::vector<float>> schedules = {
        {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
        {0.2f, 0.05f, 0.35f, 0.4f},  // frames that end exactly on events
        {0.5f, 0.5f},
        {3.0f},  // one frame jumps past all of them
    };
    ControllerBuilder b;
    attack_controller(b);
    auto& anim = controller(b);
    for (const auto& steps : schedules) {
        // From the second list on, Attack is still the current state, so this only sets its time
        // back to 0. All five events have to be due again after that, Start at time 0 included.
        anim.play("Attack");
        for (float dt : steps)
            frame(dt);
        frame(0.5f);  // holding at the end fires nothing more
        EXPECT_EQ(take(), (Strings{"Start", "A", "B", "C", "End"}));
        EXPECT_EQ(anim.current_state(), "Attack");
        EXPECT_FLOAT_EQ(anim.pose_time(), 1.0f) << "a clip that does not loop holds its end";
        EXPECT_GT(anim.normalized_time(), 1.0f) << "but keeps counting";
    }
}

TEST_F(AnimTest, LeavingAStateEarlyDropsItsLaterEvents) {
    ControllerBuilder b;
    attack_controller(b);
    auto& anim = controller(b);

    // By play(): the events already passed stay fired, the later ones never come.
    anim.play("Attack");
    // 0.22 s is past Start at 0 and A at 0.2 but short of B at 0.25. Playing Other here loses B, C
    // and End, and the following 2 s frame reports the new state's event at 0.
    frame(0.22f);
    anim.play("Other");
    frame(2.0f);
    EXPECT_EQ(take(), (Strings{"Start", "A", "Zero"}));

    // By a transition: the frame's own events still fire first, then the state is left.
    anim.play("Attack");
    frame(0.22f);
    anim.set_trigger("cancel");
    // The trigger is already set when this frame begins, yet time moves first: from 0.22 to 0.32
    // s, past B at 0.25. The transition is taken after that, so C at 0.6 never comes.
    frame(0.1f);
    frame(2.0f);
    EXPECT_EQ(take(), (Strings{"Start", "A", "B"}));
    EXPECT_EQ(anim.current_state(), "Idle");
}

TEST_F(AnimTest, LoopingClipFiresEventsOncePerPassAcrossBoundaries) {
    ControllerBuilder b;
    b.state("Run", 1, true).event(0.9f, "Late").event(0, "Zero");
    auto& anim = controller(b);

    frame(0.5f);
    EXPECT_EQ(take(), (Strings{"Zero"})) << "the default state fires its start on entry";
    // The time reaches 1.0, which is the end of one pass and the start of the next. Late at 0.9
    // fires first, then Zero for the new pass, and the next frame must not fire that Zero again.
    frame(0.5f);  // ends exactly on the boundary
    EXPECT_EQ(take(), (Strings{"Late", "Zero"}));
    frame(0.95f);
    EXPECT_EQ(take(), (Strings{"Late"}));
    // Total time goes from 1.95 to 4.15 s. It passes Zero at 2, Late at 2.9, Zero at 3, Late at
    // 3.9 and Zero at 4, and 0.15 s of the fifth pass is left as the pose time.
    frame(2.2f);  // spans three boundaries
    EXPECT_EQ(take(), (Strings{"Zero", "Late", "Zero", "Late", "Zero"}));
    EXPECT_NEAR(anim.pose_time(), 0.15f, 1e-4);

    anim.play("Run", 0, 0.5f);  // restarting mid-clip fires from there on
    // 100 frames make about 1.67 s, so the state runs from 0.5 to about 2.17. That passes 0.9, 1,
    // 1.9 and 2. The event at 0 of the first pass lies before the starting point and stays silent.
    for (int i = 0; i < 100; ++i)
        frame(1.0f / 60.0f);
    EXPECT_EQ(take(), (Strings{"Late", "Zero", "Late", "Zero"}));
}

TEST_F(AnimTest, EventsReachEveryComponentOfferingThemAndReportMissingOnesOnce) {
    ControllerBuilder b;
    b.state("Idle", 1, true);
    b.state("Strike", 0.5f).event(0.1f, "Hit", 7).event(0.2f, "Missing");
    auto& anim = controller(b);
    // A second receiver on the same object, beside the untagged one from controller(). The
    // expected lines show that one event calls both, the untagged receiver first.
    hero.add_component<Receiver>("second:");
    LogCapture log;

    anim.play("Strike");
    frame(0.3f);
    // Runs past "Missing" at 0.2 s a second time, since one pass could not show that the message
    // is kept to a single line.
    anim.play("Strike");
    frame(0.3f);
    EXPECT_EQ(take(), (Strings{"Hit(7)", "second:Hit(7)", "Hit(7)", "second:Hit(7)"}));
    EXPECT_EQ(log.lines, (Strings{"animation controller \"controller built in code\" on \"Hero\": "
                                  "animation event \"Missing\" of state \"Strike\": no component "
                                  "of the object offers it"}));
}

TEST_F(AnimTest, EventsThatMoveTheControllerStopTheRestOfTheirPass) {
    ControllerBuilder b;
    b.state("Idle", 1, true);
    b.state("Attack", 1).event(0.2f, "Switch").event(0.2f, "A").event(0.3f, "B");
    b.state("Other", 1).event(0, "Zero").event(0.5f, "C");
    b.state("Resetting", 1).event(0.1f, "Reset").event(0.2f, "A");
    auto& anim = controller(b);

    anim.play("Attack");
    // A single step from 0 to 0.5 s has Switch, A and B due. Switch moves the controller to Other,
    // so A is dropped although it has the same time, and so is B. The rest of the step is not
    // spent on Other either, which is why its time reads 0.
    frame(0.5f);
    EXPECT_EQ(take(), (Strings{"Switch"})) << "one step past both events";
    EXPECT_EQ(anim.current_state(), "Other");
    EXPECT_FLOAT_EQ(anim.state_time(), 0.0f) << "the played state starts counting next frame";
    frame(0.6f);
    EXPECT_EQ(take(), (Strings{"Zero", "C"}));

    // rebind() called from an event has the same effect as play(): the machine is back in its
    // default state, and A at 0.2 s belongs to a state that is no longer running.
    anim.play("Resetting");
    frame(0.5f);
    EXPECT_EQ(take(), (Strings{"Reset"}));
    EXPECT_EQ(anim.current_state(), "Idle");
}

// ---------------------------------------------------------------- behaviours

TEST_F(AnimTest, BehavioursSeeEnterAndExitOnPlayAndTransitionsButNotOnRestartOrRebind) {
    ControllerBuilder b;
    b.state("Idle", 1, true);
    b.state("Attack", 0.5f).behaviour("Tracker").transition("Idle").exit_time(1);
    b.state("Hurt", 0.5f).behaviour("Tracker");
    auto& anim = controller(b);
    SceneObject& enemy = scene.create_object("Enemy");
    auto& other = controller(b, &enemy);
    frame(0.1f);

    anim.play("Attack");
    other.play("Attack");
    EXPECT_EQ(take(), (Strings{"Hero enter:Attack #1", "Enemy enter:Attack #1"}))
        << "each controller has its own behaviour instances";

    frame(0.2f);
    // The second argument is the layer and the third a fraction of the clip, not seconds: 0.5 of a
    // 0.5 s clip is 0.25 s. Tracker stays silent because the state is neither left nor entered.
    anim.play("Attack", 0, 0.5f);
    EXPECT_EQ(take(), Strings{}) << "playing the current state only moves its time";
    EXPECT_FLOAT_EQ(anim.state_time(), 0.25f);

    anim.play("Hurt");
    EXPECT_EQ(take(), (Strings{"Hero exit:Attack", "Hero enter:Hurt #1"}));

    anim.play("Attack");
    take();
    // The enemy has been in Attack since the first play and stands at 0.2 + 0.4 = 0.6 s, past its
    // 0.5 s clip. The hero started over just before and is at 0.4 s, so it leaves one frame later.
    frame(0.4f);
    EXPECT_EQ(take(), (Strings{"Enemy exit:Attack"})) << "the enemy's clip ended";
    EXPECT_EQ(anim.current_state(), "Attack");
    frame(0.2f);
    EXPECT_EQ(take(), (Strings{"Hero exit:Attack"})) << "exit at clip end";
    EXPECT_EQ(anim.current_state(), "Idle");

    anim.play("Hurt");
    take();
    // Hurt carries a Tracker, so an ordinary change to Idle would write an exit line. rebind()
    // puts the machine back without telling the behaviours.
    anim.rebind();
    EXPECT_EQ(take(), Strings{}) << "a reset is not a transition";
    EXPECT_EQ(anim.current_state(), "Idle");
}

TEST_F(AnimTest, PlayFromAnExitBehaviourWinsOverTheTransitionBeingTaken) {
    ControllerBuilder b;
    b.trigger("go");
    b.state("Idle", 1, true).transition("Attack").if_trigger("go");
    b.state("Attack", 0.5f).behaviour("PlayOnExit").transition("Idle").exit_time(1);
    b.state("Hurt", 0.5f).behaviour("Tracker");
    auto& anim = controller(b);
    anim.set_trigger("go");
    frame(0.1f);
    EXPECT_EQ(anim.current_state(), "Attack");
    // Passes the end of the 0.5 s clip, so the transition to Idle begins by leaving Attack. The
    // exit behaviour then plays Hurt while the change is half done. Had the controller carried on
    // to its old target, Idle would have replaced Hurt at once.
    frame(0.6f);
    EXPECT_EQ(anim.current_state(), "Hurt");
    EXPECT_EQ(take(), (Strings{"Hero enter:Hurt #1"}));
    frame(0.1f);
    EXPECT_EQ(anim.current_state(), "Hurt") << "Idle is never entered afterwards";
}

// ---------------------------------------------------------------- parameters and transitions

TEST_F(AnimTest, TriggersStayUntilConsumedAndRebindClearsEveryParameter) {
    ControllerBuilder b;
    b.trigger("attack").trigger("hide").integer("show", 2).boolean("Rage").floating("Speed", 0.5f);
    b.state("Idle", 1, true).transition("Strike").if_trigger("attack");
    b.state("Strike", 0.5f).transition("Idle").exit_time(1);
    auto& anim = controller(b);

    // Idle tests "attack" but nothing tests "hide". Taking a transition may clear just the
    // triggers in its own conditions, so the two have to part ways here.
    anim.set_trigger("attack");
    anim.set_trigger("hide");
    frame(0.1f);
    EXPECT_EQ(anim.current_state(), "Strike");
    EXPECT_FALSE(anim.get_trigger("attack")) << "consumed by the transition";
    EXPECT_TRUE(anim.get_trigger("hide")) << "no transition tested it";

    // Set while nothing listens: it waits, and fires once Idle is back.
    anim.set_trigger("attack");
    // Strike ends in this frame and the layer moves to Idle. "attack" is already set, but Idle's
    // own transition is not taken in the same frame; it waits for the next one.
    frame(0.6f);
    EXPECT_EQ(anim.current_state(), "Idle");
    frame(0.1f);
    EXPECT_EQ(anim.current_state(), "Strike");

    // Sets every parameter away from its default except "hide", which is still set from before.
    // rebind() must restore the values given to the builder, 2 for "show" and 0.5 for "Speed", and
    // not plain zeros.
    anim.set_trigger("attack");
    anim.set_integer("show", 5);
    anim.set_bool("Rage", true);
    anim.set_float("Speed", 3);
    anim.rebind();
    EXPECT_EQ(anim.current_state(), "Idle");
    EXPECT_FALSE(anim.get_trigger("attack"));
    EXPECT_FALSE(anim.get_trigger("hide"));
    EXPECT_EQ(anim.get_integer("show"), 2);
    EXPECT_FALSE(anim.get_bool("Rage"));
    EXPECT_FLOAT_EQ(anim.get_float("Speed"), 0.5f);
    for (int i = 0; i < 5; ++i)
        frame(0.1f);
    EXPECT_EQ(anim.current_state(), "Idle") << "a trigger set before rebind() fires nothing";
}

TEST_F(AnimTest, UnknownOrMistypedParametersLogOnceAndChangeNothing) {
    ControllerBuilder b;
    b.boolean("Rage");
    b.state("Idle", 1, true);
    auto& anim = controller(b);
    LogCapture log;
    anim.set_trigger("atack");
    anim.set_trigger("atack");
    // "Rage" exists as a bool. A wrong type is reported in its own words, and the stored value
    // stays false instead of being converted.
    anim.set_float("Rage", 1);
    anim.play("Nowhere");
    anim.play("Idle", 3);
    EXPECT_FALSE(anim.get_bool("Rage"));
    EXPECT_EQ(anim.current_state(), "Idle");
    const std::string who = "animation controller \"controller built in code\" on \"Hero\": ";
    // Five faulty calls leave four lines, because the repeated set_trigger("atack") is logged
    // once. The two bad play() calls are told apart: one names a missing state, the other a
    // missing layer.
    EXPECT_EQ(log.lines, (Strings{who + "set_trigger(\"atack\"): no such parameter",
                                  who + "set_float(\"Rage\"): the parameter is a bool, not a float",
                                  who + "play(\"Nowhere\"): no such state in layer 0",
                                  who + "play: no layer 3"}));
}

TEST_F(AnimTest, ConditionsMustAllHoldAndAnyStateTransitionsComeFirst) {
    ControllerBuilder b;
    b.trigger("hit").boolean("Rage").integer("show").floating("Speed");
    b.state("Idle", 1, true)
        .transition("Walk")
        .if_float("Speed", Compare::Greater, 0.1)
        .if_bool("Rage", false);
    b.state("Walk", 1, true).transition("Idle").if_trigger("hit");  // loses to any-state
    b.state("Hurt", 0.5f).behaviour("Tracker");
    b.state("Show", 0.5f).behaviour("Tracker");
    b.any_state("Hurt").if_trigger("hit");
    b.any_state("Show").if_int("show", Compare::NotEqual, 0).can_transition_to_self();
    auto& anim = controller(b);

    anim.set_float("Speed", 1);
    anim.set_bool("Rage", true);
    // Speed 1 is over the limit of 0.1, but Rage is true where the transition wants false. Both
    // conditions have to hold in the same frame.
    frame(0.1f);
    EXPECT_EQ(anim.current_state(), "Idle") << "one condition fails";
    anim.set_bool("Rage", false);
    frame(0.1f);
    EXPECT_EQ(anim.current_state(), "Walk");

    // Walk has a transition to Idle on the same trigger. The any-state transition to Hurt is
    // tested first and uses the trigger up, so Walk's own never gets to open.
    anim.set_trigger("hit");
    frame(0.1f);
    EXPECT_EQ(anim.current_state(), "Hurt");
    EXPECT_FALSE(anim.get_trigger("hit"));
    // Set again while already in Hurt. Without can_transition_to_self() the transition is passed
    // over, and a transition not taken leaves its trigger set.
    anim.set_trigger("hit");
    frame(0.1f);
    EXPECT_TRUE(anim.get_trigger("hit")) << "an any-state transition does not re-enter its target";
    EXPECT_EQ(take(), (Strings{"Hero enter:Hurt #1"}));

    // The unused trigger has to go first. Its any-state transition was added before the one to
    // Show, and it would send the layer back to Hurt as soon as Show was entered.
    anim.reset_trigger("hit");
    anim.set_integer("show", 2);
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(take(), (Strings{"Hero exit:Hurt", "Hero enter:Show #1", "Hero exit:Show",
                               "Hero enter:Show #2"}))
        << "with can_transition_to_self it restarts every frame the condition holds";
}

TEST_F(AnimTest, ExitTimeWaitsForTheClipAndFrozenTimeChangesNothing) {
    ControllerBuilder b;
    b.trigger("go").boolean("Rage");
    b.state("Idle", 1, true).transition("Attack").if_trigger("go");
    b.state("Attack", 0.5f).transition("Finish").exit_time(1).if_bool("Rage", true);
    b.state("Finish", 0.5f).transition("Loop").exit_time(1);
    b.state("Loop", 1, true).transition("Idle").exit_time(0.5f).if_trigger("go");
    auto& anim = controller(b);

    // With time stopped the set trigger opens nothing and is not used up either. It is still there
    // to be taken when time_scale returns to 1.
    scene.time.time_scale = 0;
    anim.set_trigger("go");
    frame(0.5f);
    EXPECT_EQ(anim.current_state(), "Idle");
    EXPECT_TRUE(anim.get_trigger("go"));
    EXPECT_FLOAT_EQ(anim.state_time(), 0.0f);
    scene.time.time_scale = 1;

    frame(0.1f);
    ASSERT_EQ(anim.current_state(), "Attack");
    // 0.45 s of a 0.5 s clip is 0.9, short of the exit time 1. The next frame goes to 0.95 s, or
    // 1.9 clip lengths, and only Rage still holds the transition back.
    frame(0.45f);
    EXPECT_NEAR(anim.normalized_time(), 0.9f, 1e-5);
    frame(0.5f);
    EXPECT_EQ(anim.current_state(), "Attack") << "at its end, but Rage is false";
    anim.set_bool("Rage", true);
    frame(0.01f);
    EXPECT_EQ(anim.current_state(), "Finish") << "a reached exit time stays reached";
    // Finish was entered at time 0, so it stands at 0.49 s here and at 0.51 s after the next
    // frame. Time left over from the frame that entered it would have ended it too early.
    frame(0.49f);
    EXPECT_EQ(anim.current_state(), "Finish");
    frame(0.02f);
    ASSERT_EQ(anim.current_state(), "Loop");

    // In a loop, exit time 0.5 comes round once per pass: a trigger set after it waits.
    frame(0.6f);
    anim.set_trigger("go");
    // The loop goes from 0.6 to 0.9 s without meeting 0.5, so the trigger stays waiting. The next
    // frame runs to 1.55 s and passes 1.5, the exit point of the second pass, and the transition
    // is taken.
    frame(0.3f);
    EXPECT_EQ(anim.current_state(), "Loop");
    frame(0.65f);
    EXPECT_EQ(anim.current_state(), "Idle");
}

// A layer whose transitions cannot open only moves its time on until something they read
// changes: every change must wake it, and only then.
TEST_F(AnimTest, AWaitingLayerWakesOnEveryChangeThatCanOpenATransition) {
    ControllerBuilder b;
    b.trigger("go").floating("Speed");
    b.state("Idle", 1, true).transition("Walk").if_float("Speed", Compare::Greater, 0.1f);
    b.state("Walk", 1, true).transition("Idle").if_trigger("go");
    b.state("Hold", 0.5f).transition("Idle").exit_time(2).if_trigger("go");
    auto& anim = controller(b);
    frame(0.1f);
    for (int i = 0; i < 3; ++i) {
        // Idle waits for Speed above 0.1, so writing 0 again must not open anything. The four
        // frames so far still add up to 0.4 s of state time.
        anim.set_float("Speed", 0);  // the same value every frame changes nothing
        frame(0.1f);
    }
    EXPECT_EQ(anim.current_state(), "Idle");
    EXPECT_NEAR(anim.state_time(), 0.4f, 1e-6) << "its time still moves on";
    anim.set_float("Speed", 1);
    frame(0.1f);
    EXPECT_EQ(anim.current_state(), "Walk");

    // Played from outside while waiting, and back: the state's own transitions count again.
    frame(0.1f);
    // Speed is still 1 from before, so no parameter changes here. The play() itself has to make
    // the layer look at Idle's transitions again, or it would go on waiting in Idle.
    anim.play("Idle");
    frame(0.1f);
    EXPECT_EQ(anim.current_state(), "Walk");

    // Its conditions hold but its exit time is ahead: taken in the frame that reaches it.
    anim.play("Hold");
    anim.set_trigger("go");
    // An exit time of 2 on a 0.5 s clip means 1 s. The frames reach 0.45, 0.95, 0.99 and 1.01 s,
    // that is 0.9, 1.9, 1.98 and 2.02 clip lengths. The trigger is set all along, so nothing but
    // the clock can open the transition, even though the clip itself ended long before.
    frame(0.45f);
    frame(0.5f);
    EXPECT_EQ(anim.current_state(), "Hold");
    EXPECT_NEAR(anim.normalized_time(), 1.9f, 1e-5);
    frame(0.04f);
    EXPECT_EQ(anim.current_state(), "Hold") << "at 1.98, still short of 2";
    frame(0.02f);
    EXPECT_EQ(anim.current_state(), "Idle");
    EXPECT_FALSE(anim.get_trigger("go"));
}

// A controller left to the scene sleeps through the frames where only its time moves on; a
// twin evaluated by hand every frame never does. Whatever reaches them, they must stay alike.
TEST_F(AnimTest, ASleepingControllerKeepsStepWithOneEvaluatedEveryFrame) {
    ControllerBuilder b;
    b.trigger("go").floating("Speed").boolean("Rage");
    b.state("Idle", 0.7f, true)
        .event(0.1f, "A")
        .event(0.7f, "B")
        .behaviour("Tracker")
        .transition("Walk")
        .if_float("Speed", Compare::Greater, 0.5);
    b.state("Walk", 0.4f, true).transition("Strike").if_trigger("go");
    b.state("Strike", 0.5f).event(0.3f, "C").behaviour("Tracker").transition("Hold").exit_time(1);
    b.state("Hold", 2).transition("Idle").exit_time(0.75f).if_bool("Rage", true);
    b.state("Quiet", 1).event(0.5f, "End");
    std::string error;
    auto def = b.build(error);
    ASSERT_TRUE(def) << error;
    // This tag and the twin's must have the same length and match the object names, which Tracker
    // writes. The loop below sorts lines by their first five characters and then cuts those off.
    hero.add_component<Receiver>("Hero ");
    auto& sleeper = hero.add_component<AnimationController>(def);
    SceneObject& other = scene.create_object("Twin");
    other.add_component<Receiver>("Twin ");
    auto& twin = other.add_component<AnimationController>(def);
    // Disabled before the first frame, so the twin's steps all come from evaluate() in the loop.
    // If the scene stepped it as well, its time would run twice as fast.
    twin.set_enabled(false);  // the scene leaves it alone

    using Act = std::function<void(AnimationController&)>;
    struct Step {
        int frames;
        float dt;
        Act act;  // on both, before the first of the frames
        float time_scale = 1;
    };
    // Stands in for "do nothing", because calling an empty std::function throws.
    const Act none = [](AnimationController&) {};
    // The stretch with 0.125 s steps can land exactly because 0.125 has an exact binary form. The
    // trigger takes Walk to Strike in its first frame, and four more frames bring Strike to 0.5 s,
    // its full length, with no rounding.
    const std::vector<Step> steps = {
        {50, 1 / 60.0f, none},
        {10, 1 / 60.0f, [](AnimationController& a) { a.set_float("Speed", 0.2f); }},
        {10, 1 / 60.0f, none, 0.5f},
        {3, 1 / 60.0f, none, 0},
        {10, 1 / 60.0f, [](AnimationController& a) { a.set_speed(2); }},
        {5, 0.37f, [](AnimationController& a) { a.set_speed(1); }},
        {20, 1 / 60.0f, [](AnimationController& a) { a.set_float("Speed", 1); }},
        // Steps that land exactly on the clip's end: the exit time is taken on that frame.
        {8, 0.125f, [](AnimationController& a) { a.set_trigger("go"); }},
        {20, 1 / 60.0f, none},
        {80, 1 / 60.0f, [](AnimationController& a) { a.set_bool("Rage", true); }},
        {100, 1 / 60.0f, [](AnimationController& a) { a.play("Quiet"); }},
        {40, 1 / 60.0f, [](AnimationController& a) { a.play("Quiet", 0, 0.2f); }},
        {40, 1 / 60.0f, [](AnimationController& a) { a.play("Idle", 0, 0.3f); }},
        {30, 1 / 60.0f, [](AnimationController& a) { a.rebind(); }},
        {30, 1 / 60.0f, [&](AnimationController& a) { a.set_definition(def); }},
    };
    // Compares floats by their stored bits. A tolerance would hide the small rounding differences
    // that arise when a controller catches up in one large step instead of many small ones.
    auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    int frame_number = 0, napped = 0;
    for (const Step& step : steps) {
        step.act(sleeper);
        step.act(twin);
        scene.time.time_scale = step.time_scale;
        for (int i = 0; i < step.frames; ++i, ++frame_number) {
            SCOPED_TRACE("frame " + std::to_string(frame_number));
            frame(step.dt);
            // Uses the scene's own delta_time and not step.dt, so that time_scale reaches the twin
            // too: at 0.5 it gets half a step and at 0 none.
            twin.evaluate(scene.time.delta_time);
            // Counts the frames after which the sleeper was napping. Without a fair number of them
            // the comparison would have set two controllers stepped every frame against each
            // other.
            napped += sleeper.napping();
            Strings mine, its;
            for (const std::string& line : take()) {
                const bool from_twin = line.rfind("Twin ", 0) == 0;
                (from_twin ? its : mine).push_back(line.substr(5));
            }
            ASSERT_EQ(mine, its);
            ASSERT_EQ(sleeper.current_state(), twin.current_state());
            // Its time is read only now and then: a napper left alone catches up on its own.
            if (frame_number % 6) continue;
            ASSERT_EQ(bits(sleeper.state_time()), bits(twin.state_time()));
            ASSERT_EQ(bits(sleeper.pose_time()), bits(twin.pose_time()));
        }
    }
    // The last act was set_definition(), which starts in the first state with default parameters.
    // Speed is therefore back at 0, and Idle's transition to Walk stays shut.
    EXPECT_EQ(sleeper.current_state(), "Idle");
    EXPECT_GT(napped, 100) << "the sleeper left the animate list for its longer waits";
}

// Two controllers that nap and one whose clip events look at them, and now and then shake
// them, from the middle of the animate pass: one of them comes before it in the pass, one
// after. A scene that refuses naps steps all three every frame; what the looks see, what the
// events log and the times between frames must be the same bits in both.
namespace nap_world {

// Serves all three objects of a World. On the two nappers it answers "Step" and leaves before and
// after unset; on the middle object it answers "Look". The log is borrowed and must be assigned
// before the first event, since the operations use it unchecked.
struct Peek : Component {
    std::vector<std::string>* log = nullptr;
    Ref<AnimationController> before, after;
    int looks = 0;
    void on_create() override {
        register_operation("Step", [this] { log->push_back(name() + " step"); });
        register_operation("Look", [this] { look(); });
    }
    void look() {
        AnimationController* a = before.get();
        AnimationController* b = after.get();
        // The end of the test destroys both nappers while the ticker goes on firing "Look". A look
        // that does not find the two of them ends here, writing nothing and not counting.
        if (!a || !b) return;
        // The two are read at different points of the same pass: a has had its step for this frame
        // and b has not. A napping controller must answer with the time it would have shown had it
        // been stepped.
        float ta = a->state_time(), tb = b->state_time();
        // The times go into the log as whole numbers made from their bits, so comparing two logs
        // as text is an exact comparison of the floats.
        std::uint32_t ua, ub;
        std::memcpy(&ua, &ta, sizeof ua);
        std::memcpy(&ub, &tb, sizeof ub);
        log->push_back("look " + a->current_state() + " " + std::to_string(ua) + " " +
                       b->current_state() + " " + std::to_string(ub));
        // The intervals 7, 5 and 11 fall together now and then. Look 35, for example, changes
        // Speed on both nappers, while look 10 touches just the later one.
        ++looks;
        // A change of a parameter wakes a napper in the middle of the pass: the one before
        // this controller has had its step, the one after has its step still to come.
        if (looks % 7 == 0) a->set_float("Speed", a->get_float("Speed") > 0.5f ? 0 : 1);
        // Moves Speed to the other side of 0.5, the limit on Idle's transition, so every second
        // change opens the way to Walk and the others shut it.
        if (looks % 5 == 0) b->set_float("Speed", b->get_float("Speed") > 0.5f ? 0 : 1);
        // Sets the later one to a quarter of Idle, 0.325 s into the 1.3 s clip. If it was napping,
        // a wake-up planned for its old position no longer fits.
        if (looks % 11 == 0) b->play("Idle", 0, 0.25f);
    }
};

struct World {
    Scene scene;
    std::vector<std::string> log;
    AnimationController* a = nullptr;
    AnimationController* b = nullptr;
    explicit World(bool naps) {
        // The single difference between the two worlds, set before any controller exists.
        scene.allow_naps(naps);
        ControllerBuilder napper;
        napper.floating("Speed");
        // A long clip without events, so while Speed is low nothing happens in Idle for many
        // frames, which is when a controller can nap. Walk has one event and an exit at its end,
        // which the controller must be awake for in the right frame.
        napper.state("Idle", 1.3f, true)
            .transition("Walk")
            .if_float("Speed", Compare::Greater, 0.5f);
        napper.state("Walk", 0.8f).event(0.4f, "Step").transition("Idle").exit_time(1);
        ControllerBuilder ticker;
        // A short loop that looks about four times a second at normal time scale. Its frequent
        // events keep the looks coming while the other two nap.
        ticker.state("Tick", 0.25f, true).event(0.1f, "Look");
        std::string error;
        auto napping = napper.build(error), ticking = ticker.build(error);
        EXPECT_TRUE(napping && ticking) << error;
        // The order in which the objects A, R and B are made puts the ticker between the nappers
        // in the animate pass. Changing it would lose the case of one neighbour already stepped
        // and the other still to come.
        SceneObject& first = scene.create_object("A");
        first.add_component<Peek>().log = &log;
        a = &first.add_component<AnimationController>(napping);
        SceneObject& middle = scene.create_object("R");
        Peek& peek = middle.add_component<Peek>();
        peek.log = &log;
        middle.add_component<AnimationController>(ticking);
        SceneObject& last = scene.create_object("B");
        last.add_component<Peek>().log = &log;
        b = &last.add_component<AnimationController>(napping);
        // Can be set only now, because the later napper did not exist when the middle object was
        // made. No frame has run yet, so no look has missed them.
        peek.before = a;
        peek.after = b;
    }
};

}  // namespace nap_world

TEST(AnimNaps, NappersSeenOrWokenInThePassMatchARunThatStepsEveryFrame) {
    nap_world::World napping(true), listed(false);
    using Act = std::function<void(nap_world::World&)>;
    struct Stretch {
        int frames;
        float dt, time_scale;
        int read_every;  // frames between looks at the times from outside
        Act act = [](nap_world::World&) {};
    };
    // The stretches vary frame length, time scale, enabling, activity and speed, any of which
    // could make a planned wake-up wrong. Reading times from outside may itself disturb a nap, so
    // some stretches read every frame and others as seldom as every 50.
    const std::vector<Stretch> stretches = {
        {300, 1 / 60.0f, 1, 1},
        {240, 1 / 60.0f, 1, 13},
        {30, 1 / 60.0f, 0.5f, 4},
        {5, 1 / 60.0f, 0, 1},
        {90, 1 / 30.0f, 1, 9},
        {100, 1 / 60.0f, 1, 50, [](nap_world::World& w) { w.b->set_enabled(false); }},
        {100, 1 / 60.0f, 1, 50, [](nap_world::World& w) { w.b->set_enabled(true); }},
        {100, 1 / 60.0f, 1, 50, [](nap_world::World& w) { w.a->object().set_active(false); }},
        {200, 1 / 60.0f, 1, 50, [](nap_world::World& w) { w.a->object().set_active(true); }},
        {50, 1 / 60.0f, 1, 1, [](nap_world::World& w) { w.b->set_speed(0.5f); }},
    };
    auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    int frame = 0, napped_a = 0, napped_b = 0;
    for (const Stretch& s : stretches) {
        s.act(napping);
        s.act(listed);
        for (int i = 0; i < s.frames; ++i, ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            for (nap_world::World* w : {&napping, &listed}) {
                w->scene.time.time_scale = s.time_scale;
                w->scene.tick(s.dt);
                w->scene.end_frame();
            }
            napped_a += napping.a->napping();
            napped_b += napping.b->napping();
            // The reference must really be stepped every frame. If it napped too, both worlds
            // could go wrong in the same way and still agree.
            ASSERT_FALSE(listed.a->napping() || listed.b->napping());
            ASSERT_EQ(napping.log, listed.log);
            // The frame number runs on across stretches, so reads fall on its multiples and not on
            // the start of a stretch. In the second stretch, which begins at frame 300 and reads
            // every 13, the first read is at 312.
            if (frame % s.read_every) continue;
            ASSERT_EQ(bits(napping.a->state_time()), bits(listed.a->state_time()));
            ASSERT_EQ(bits(napping.b->pose_time()), bits(listed.b->pose_time()));
        }
    }
    EXPECT_GT(napped_a, 200) << "the controllers took naps";
    EXPECT_GT(napped_b, 200);
    EXPECT_GT(napping.log.size(), 100u);
    // A napper destroyed leaves no nap behind.
    ASSERT_TRUE(napping.a->napping() || napping.b->napping());
    // After both nappers are gone, 30 more frames give a leftover wake-up time to strike. It would
    // show as a crash or as a difference between the logs.
    for (nap_world::World* w : {&napping, &listed}) {
        w->scene.destroy(w->a->object());
        w->scene.destroy(w->b->object());
        for (int i = 0; i < 30; ++i) {
            w->scene.tick(1 / 60.0f);
            w->scene.end_frame();
        }
    }
    EXPECT_EQ(napping.log, listed.log);
}

// A call site that names a parameter or a state every frame finds it once; a definition put in
// its place, where the names stand elsewhere, is looked up again.
TEST_F(AnimTest, NamesFoundOnceFollowANewDefinition) {
    ControllerBuilder first;
    first.floating("Speed").floating("Other");
    first.state("Idle", 1, true);
    first.state("Kick", 1);
    ControllerBuilder second;
    // The same names in the opposite order. A key that kept Speed's old place, the first, would
    // write into Other, which is why Other is checked for 0 below. Kick likewise moves from second
    // place to first.
    second.floating("Other").floating("Speed");
    second.state("Kick", 1);
    second.state("Idle", 1, true);
    std::string error;
    auto def = second.build(error);
    ASSERT_TRUE(def) << error;
    auto& anim = controller(first);
    // The caller owns these and passes the same one with the same name on each call. They start
    // empty and are filled on first use.
    AnimationController::NameKey speed, kick;
    anim.set_float("Speed", 2, speed);
    EXPECT_FLOAT_EQ(anim.get_float("Speed"), 2);
    EXPECT_FALSE(anim.is_in_state("Kick", kick));
    anim.play("Kick");
    EXPECT_TRUE(anim.is_in_state("Kick", kick));

    anim.set_definition(def);
    anim.set_float("Speed", 3, speed);
    EXPECT_FLOAT_EQ(anim.get_float("Speed"), 3);
    EXPECT_FLOAT_EQ(anim.get_float("Other"), 0);
    EXPECT_TRUE(anim.is_in_state("Kick", kick)) << "the new definition starts in its first state";
    anim.play("Idle");
    EXPECT_FALSE(anim.is_in_state("Kick", kick));

    LogCapture log;
    AnimationController::NameKey missing;
    // A key whose name was not found must keep quiet on the second call as well, so two calls give
    // one line.
    anim.set_float("Nope", 1, missing);
    anim.set_float("Nope", 1, missing);
    EXPECT_EQ(log.lines, (Strings{"animation controller \"controller built in code\" on "
                                  "\"Hero\": set_float(\"Nope\"): no such parameter"}));
}

TEST_F(AnimTest, LayersRunSeparatelyAndPlayCanFindTheLayer) {
    ControllerBuilder b;
    b.state("Idle", 1, true).event(0, "Zero");
    // layer() opens a second layer, and the states added after it, Empty and Wave, belong to that
    // one.
    b.layer("Upper").state("Empty", 1, true);
    b.state("Wave", 0.5f).event(0.25f, "A").transition("Empty").exit_time(1);
    auto& anim = controller(b);
    frame(0.1f);
    // A layer of -1 asks play() to search for the state by name. Wave exists only in layer 1, and
    // Idle in layer 0 keeps running undisturbed.
    anim.play("Wave", -1);
    EXPECT_EQ(anim.current_state(1), "Wave");
    // Wave reaches 0.3 s and passes its event at 0.25, then 0.6 s and leaves at its 0.5 s end.
    // Idle has run 0.7 s by then, so its event at 0 has fired just once.
    frame(0.3f);
    frame(0.3f);
    EXPECT_EQ(take(), (Strings{"Zero", "A"}));
    EXPECT_EQ(anim.current_state(0), "Idle");
    EXPECT_EQ(anim.current_state(1), "Empty");
    EXPECT_TRUE(anim.has_state("Wave"));
    EXPECT_FALSE(anim.has_state("Jump"));
}

// ---------------------------------------------------------------- files

const char* const kGood = R"({
  "parameters": [ { "name": "attack", "type": "trigger" },
                  { "name": "show", "type": "int", "default": 1 } ],
  "layers": [
    { "default_state": "Idle",
      "states": [
        { "name": "Strike", "length": 0.5, "events": [ { "time": 0.2, "call": "Hit", "arg": 3 } ],
          "transitions": [ { "to": "Idle", "exit_time": 1 } ] },
        { "name": "Idle", "length": 1, "loop": true,
          "transitions": [ { "to": "Strike", "conditions": [ { "param": "attack" } ] } ] } ] },
    { "name": "Face", "states": [ { "name": "Blank", "length": 1, "_note": "for people" } ] }
  ]
})";

TEST_F(AnimTest, ControllerFileDrivesTheSameMachine) {
    const auto path = std::filesystem::temp_directory_path() / "anim_test_hero.json";
    // The temporary stream is closed at the end of this statement, so the text is fully on disk
    // before the loader opens it.
    std::ofstream(path) << kGood;
    std::string error;
    auto def = load_controller_def(path, error);
    // Removed before the ASSERT, which would leave the test early and the file behind if loading
    // had failed.
    std::filesystem::remove(path);
    ASSERT_TRUE(def) << error;
    EXPECT_EQ(def->name, "anim_test_hero");

    hero.add_component<Receiver>();
    auto& anim = hero.add_component<AnimationController>(def);
    EXPECT_EQ(anim.layer_count(), 2);
    EXPECT_EQ(anim.get_integer("show"), 1);
    // The first frame takes the trigger and enters Strike at time 0. The second reaches 0.3 s and
    // passes the event at 0.2, and the third reaches 0.6 s, past the clip's end. Idle is listed
    // second in the file, so starting there depends on default_state.
    anim.set_trigger("attack");
    frame(0.1f);
    frame(0.3f);
    EXPECT_EQ(take(), (Strings{"Hit(3)"}));
    frame(0.3f);
    EXPECT_EQ(anim.current_state(), "Idle");
    EXPECT_EQ(anim.current_state(1), "Blank");
}

TEST_F(AnimTest, AStateTakesTheLookOfTheFirstVariantWhoseConditionsHold) {
    std::string error;
    auto def = parse_controller_def(nlohmann::json::parse(R"({
        "parameters": [{"name": "Unarmed", "type": "bool"}, {"name": "Tired", "type": "bool"}],
        "states": [{"name": "Idle", "length": 1, "loop": true, "look": {"pose": "idle", "when": [
            {"conditions": [{"param": "Unarmed", "equals": true}, {"param": "Tired", "equals": true}],
             "look": {"pose": "slump"}},
            {"conditions": [{"param": "Unarmed", "equals": true}], "look": {"pose": "guard"}}]}}]})"),
                                    "x.json", error);
    ASSERT_TRUE(def) << error;
    auto& anim = hero.add_component<AnimationController>(def);
    frame(0.1f);
    auto pose = [&] { return std::string(anim.current_look().pose_at(0.5f)); };
    EXPECT_EQ(pose(), "idle");
    // No frame runs between setting the parameter and reading the pose, so the variant has to be
    // chosen when the look is read and not when the state is entered.
    anim.set_bool("Unarmed", true);
    EXPECT_EQ(pose(), "guard") << "the stance shows at once, in the same state";
    // Both variants hold now, as the second asks for Unarmed alone. The stricter one is found
    // because it is listed first; in the other order "guard" would hide it.
    anim.set_bool("Tired", true);
    EXPECT_EQ(pose(), "slump") << "the first variant that holds wins";
    anim.rebind();
    EXPECT_EQ(pose(), "idle");
}

TEST(AnimFiles, MalformedControllersGiveOneLineNamingPathAndField) {
    const std::string idle = R"({"name": "Idle", "length": 1, "loop": true})";
    // Wraps a list of states in a controller with a trigger and a float parameter. extra is placed
    // before the states and has to bring its own trailing comma, as the default_state case does.
    auto with_states = [](const std::string& states, const std::string& extra = "") {
        return R"({"parameters": [{"name": "attack", "type": "trigger"},
                                  {"name": "Speed", "type": "float"}],)" +
               extra + R"("states": [)" + states + "]}";
    };
    struct Case {
        std::string text;
        std::string error;
    };
    std::string many_events;
    // 65 events, one more than a clip may have. The comma goes before each entry but the first,
    // which keeps the JSON valid.
    for (int i = 0; i < 65; ++i)
        many_events += std::string(i ? "," : "") + R"({"time": 0.5, "call": "Ouch"})";
    const std::vector<Case> cases = {
        {with_states(idle + R"(, {"name": "Hit", "length": 0.5, "events": [{"time": -1,
                     "call": "Ouch"}]})"),
         "states[1].events[0].time = -1: expected a number from 0 to the clip length (0.5)"},
        {with_states(R"({"name": "Idle", "length": 1, "transitions": [{"to": "Atack",
                     "conditions": [{"param": "attack"}]}]})"),
         "states[0].transitions[0].to = \"Atack\": expected the name of a state of this layer"},
        {with_states(R"({"name": "Idle", "length": 1, "transitions": [{"to": "Idle",
                     "conditions": [{"param": "atack"}]}]})"),
         "states[0].transitions[0].conditions[0].param = \"atack\": expected the name of a "
         "parameter"},
        {with_states(R"({"name": "Idle", "length": 1, "transitions": [{"to": "Idle",
                     "conditions": [{"param": "Speed", "equals": 1}]}]})"),
         "states[0].transitions[0].conditions[0].equals = 1: expected greater or less with a "
         "number for the float \"Speed\""},
        {with_states(idle + R"(, {"name": "Run", "length": 1}, )" + idle),
         "states[2].name = \"Idle\": expected a name not used by states[0]"},
        {with_states(idle + R"(, {"name": "Run", "length": 1, "behaviours": ["Nope"]})"),
         "states[1].behaviours[0] = \"Nope\": expected the name of a registered state behaviour"},
        {with_states(R"({"name": "Burn", "length": 1, "loop": true, "cycle_offset": "attack"})"),
         "states[0].cycle_offset = \"attack\": expected the name of a float parameter"},
        {with_states(R"({"name": "Burn", "length": 1, "loop": true, "cycle_offset": "Ofset"})"),
         "states[0].cycle_offset = \"Ofset\": expected the name of a float parameter"},
        {with_states(R"({"name": "Idle", "length": 1, "loop": "yes"})"),
         "states[0].loop = \"yes\": expected true or false"},
        {with_states(R"({"name": "Idle", "lenght": 1})"),
         "states[0].lenght: unknown field; expected one of name, length, loop, speed, "
         "cycle_offset, events, behaviours, transitions, look"},
        {with_states(R"({"name": "Idle", "length": 1, "look": {"alpha": [[0, 1], [1.5, 0]]}})"),
         "states[0].look.alpha[1] = [1.5,0]: expected a time from 0 to 1, not before the key "
         "before it"},
        {with_states(R"({"name": "Idle", "length": 1, "look": {"scale": [[0.5, 1], [0.2, 2]]}})"),
         "states[0].look.scale[1] = [0.2,2]: expected a time from 0 to 1, not before the key "
         "before it"},
        {with_states(
             R"({"name": "Idle", "length": 1, "look": {"parts": {"flash": {"pose": "x"}}}})"),
         "states[0].look.parts.flash.pose: unknown field; expected one of scale, scale_x, "
         "offset_x, offset_y, alpha, color"},
        {with_states(R"({"name": "Idle", "length": 1, "look": {"color": [[0, [1, 0, 2]]]}})"),
         "states[0].look.color[0] = [0,[...]]: expected [time from 0 to 1, [r, g, b(, a)] from 0 "
         "to 1], times rising"},
        {with_states(R"({"name": "Idle"})"),
         "states[0].length: missing; expected a clip length from 0.001 to 3600 seconds"},
        // A loop of a few nanoseconds, or a speed of millions, passes no check an animator
        // would make and would loop without end.
        {with_states(R"({"name": "Idle", "length": 1e-9, "loop": true})"),
         "states[0].length = 1e-09: expected a clip length from 0.001 to 3600 seconds"},
        {with_states(R"({"name": "Idle", "length": 1, "loop": true, "speed": 1e30})"),
         "states[0].speed = 1e+30: expected a speed from 0 to 100"},
        // Every event of a clip runs in the frame it falls in: thousands would stall it.
        {with_states(R"({"name": "Idle", "length": 1, "events": [)" + many_events + "]}"),
         "states[0].events = 65 events: expected at most 64 events in a clip"},
        {with_states(idle, R"("default_state": "Walk",)"),
         "default_state = \"Walk\": expected the name of a state of this layer"},
        {R"({"parameters": [{"name": "x", "type": "double"}], "states": [{"name": "I", "length": 1}]})",
         "parameters[0].type = \"double\": expected \"trigger\", \"bool\", \"int\" or \"float\""},
        {R"({"layers": [{"states": [{"name": "I", "length": 1}]},
             {"states": [{"name": "J", "length": 1, "transitions": [{"to": "I", "exit_time": 1}]}]}]})",
         "layers[1].states[0].transitions[0].to = \"I\": expected the name of a state of this "
         "layer"},
        {with_states(R"({"name": "Idle", "length": 1, "look": {"pose": "idle", "when": [
                     {"conditions": [{"param": "Stance", "equals": true}], "look": {}}]}})"),
         "states[0].look.when[0].conditions[0].param = \"Stance\": expected the name of a "
         "parameter"},
        {with_states(R"({"name": "Idle", "length": 1, "look": {"when": [{"look": {}}]}})"),
         "states[0].look.when[0].conditions: missing; expected at least one condition"},
        {with_states(R"({"name": "Idle", "length": 1, "look": {"when": [{"conditions":
                     [{"param": "attack"}], "look": {"when": []}}]}})"),
         "states[0].look.when[0].look.when = []: expected no further variants in a variant"},
        {R"({"parameters": []})", "states: missing; expected an array of states"},
        {R"([1, 2])", "top level = [1,2]: expected an object"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The text must be valid JSON, since parse() throws otherwise. These cases are about
        // values and fields, and broken syntax is tested through a file further down.
        auto def = parse_controller_def(nlohmann::json::parse(c.text), "content/controllers/x.json",
                                        error);
        EXPECT_FALSE(def) << c.error;
        // Compares the whole message, so a case fails if the path to the field, the quoted value
        // or the expectation changes. Without "layers" the field path starts at states, with them
        // at layers[n].
        EXPECT_EQ(error, "content/controllers/x.json: " + c.error);
    }

    // Unreadable and broken files, read from disk.
    std::string error;
    EXPECT_FALSE(load_controller_def("no/such/dir/hero.json", error));
    EXPECT_EQ(error, "no/such/dir/hero.json: no such file");
    const auto path = std::filesystem::temp_directory_path() / "anim_test_broken.json";
    std::ofstream(path) << "{\n  \"states\": [\n";
    EXPECT_FALSE(load_controller_def(path, error));
    std::filesystem::remove(path);
    // rfind() with position 0 tests whether the message begins with this text. The rest is the
    // JSON library's own wording and is left out of the comparison.
    EXPECT_EQ(error.rfind(path.generic_string() + ": line 3, column 1: not valid JSON: syntax", 0),
              0u)
        << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(AnimFiles, BuilderIsCheckedByTheSameRules) {
    ControllerBuilder b("hero");
    b.trigger("attack");
    // A trigger has no value to compare, so an int condition on it is refused. The message uses
    // the same field path as for a file, with the builder's name in place of the file path.
    b.state("Idle", 1, true).transition("Idle").if_int("attack", Compare::Greater, 2);
    std::string error;
    EXPECT_FALSE(b.build(error));
    EXPECT_EQ(error,
              "hero: states[0].transitions[0].conditions[0].greater = 2: expected no comparison "
              "for the trigger \"attack\"");

    ControllerBuilder c("enemy");
    c.state("Idle", 1, true).transition("Strike");
    // A length of 0 lies under the smallest allowed clip of 0.001 s. The builder accepts it
    // silently here and reports it from build().
    c.state("Strike", 0);
    EXPECT_FALSE(c.build(error));
    EXPECT_EQ(error,
              "enemy: states[1].length = 0: expected a clip length from 0.001 to 3600 seconds");
}

// A cycle offset moves where the pose is taken, not the state's own clock: a loop wraps round
// past its end, a clip that plays once holds its last pose.
TEST(AnimFiles, ACycleOffsetShiftsThePoseOfItsState) {
    ControllerBuilder b("fire");
    b.floating("Offset").boolean("Once");
    b.state("Loop", 2, true).cycle_offset("Offset").transition("Once").if_bool("Once", true);
    b.state("Once", 2).cycle_offset("Offset");
    auto def = b.build();
    ASSERT_TRUE(def);
    Scene scene;
    auto& anim = scene.create_object("Fire").add_component<AnimationController>(def);
    // Stepped by hand, with no scene frame. The clip is 2 s long, so 0.5 s gives a pose time of
    // 0.25: pose time is a fraction of the clip, not seconds.
    anim.evaluate(0.5f);  // a quarter of the loop
    EXPECT_NEAR(anim.pose_time(), 0.25f, 1e-5f);
    // The offset is added to 0.25 and whole passes are dropped: 0.9 gives 1.15 and so 0.15, while
    // an offset of 1.0 is a full turn and changes nothing.
    struct Case {
        float offset, loop_pose;
    } cases[] = {{0.5f, 0.75f}, {0.9f, 0.15f}, {1.0f, 0.25f}, {0, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        anim.set_float("Offset", c.offset);
        EXPECT_NEAR(anim.pose_time(), c.loop_pose, 1e-5f);
        EXPECT_NEAR(anim.normalized_time(), 0.25f, 1e-5f) << "the clock itself runs on unshifted";
    }
    anim.set_float("Offset", 0.9f);
    anim.set_bool("Once", true);
    // A small step that does no more than take the transition to Once. The next one brings that
    // state to a quarter of its clip, and with the offset of 0.9 the sum is 1.15, held at 1
    // because the clip does not loop.
    anim.evaluate(0.01f);
    ASSERT_TRUE(anim.is_in_state("Once"));
    anim.evaluate(0.5f);
    EXPECT_NEAR(anim.pose_time(), 1, 1e-5f) << "past the end of a clip that plays once";
}

// However a definition came to be, one evaluation fires a bounded number of passes and
// returns, also once the pass count is past where a double counts in ones.
TEST(AnimFiles, ALoopFiresABoundedNumberOfPassesPerFrame) {
    // Filled in by hand because the parser and the builder would refuse a length this small. The
    // controller has to cope with such a definition by itself.
    auto def = std::make_shared<ControllerDef>();
    def->name = "tiny";
    LayerDef layer;
    StateDef tiny;
    tiny.name = "Tiny";
    // A frame of 1/60 s holds more than 10^28 passes of this clip. A double counts in ones only up
    // to 2^53, about 9 * 10^15, so adding 1 to a pass number this large leaves it unchanged, and a
    // loop counting that way would not end.
    tiny.length = 1e-30f;
    tiny.loop = true;
    tiny.events.push_back({0, "Tick", 0});
    layer.states.push_back(tiny);
    def->layers.push_back(layer);
    Scene scene;
    SceneObject& o = scene.create_object("o");
    // Each pass fires the event at time 0 once, so the number of ticks is the number of passes
    // that were run.
    struct Counter : Component {
        int ticks = 0;
        Counter() {
            register_operation("Tick", [this] { ++ticks; });
        }
    };
    auto& counter = o.add_component<Counter>();
    auto& anim = o.add_component<AnimationController>();
    anim.set_definition(def);
    for (int frame = 0; frame < 3; ++frame)
        anim.evaluate(1.0f / 60.0f);
    EXPECT_GT(counter.ticks, 0);
    // Leaves room for 70 passes in each of the three frames. The check above it makes sure that
    // the limit was not met by firing nothing at all.
    EXPECT_LE(counter.ticks, 3 * 70);
}

}  // namespace
