/*
 * Checks how JSON templates become scene objects, along with asset path rules, copying of
 * templates, audio playback and particle timing. The data fixture makes a temporary content
 * directory and registers a component type and a template built in code; its tests write a file,
 * load it through a library, and inspect either the built tree or the one-line error. The other
 * tests build their own scenes, and the audio and particle ones advance time by hand, so nothing
 * waits on a real clock.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio_source.hpp"
#include "engine/data.hpp"
#include "engine/effects.hpp"
#include "engine/log.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/templates.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A component with fields of several kinds: numbers, a checked list, references to an object and
// to another component, and a template.
class Foe : public Component {
public:
    int hp = 100;
    float speed = 1;
    std::vector<std::string> codes;
    Ref<SceneObject> range;
    Ref<Foe> buddy;
    Template figure;
    // Records whether hp already differed from its default of 100 when on_create ran. It can tell
    // the order apart when the data gives some other hp, such as the 40 used below.
    bool created_with_hp_set = false;
    void on_create() override { created_with_hp_set = hp != 100; }
};

// Holds the directory and both registries that a TemplateLibrary works from. Tests make their own
// Assets and library on top, so these outlive them.
struct DataTest : ::testing::Test {
    fs::path dir;
    ComponentRegistry components;
    TemplateRegistry templates;
    DataTest() {
        // mkdtemp writes the chosen name over the trailing X's, so it needs a writable array
        // rather than a pointer to a literal.
        char tmpl[] = "/tmp/tb-data-XXXXXX";
        dir = mkdtemp(tmpl);
        // An ofstream does not create missing directories, so write() depends on this folder being
        // there.
        fs::create_directories(dir / "Chapters" / "Chapter 1");
        components.add<Foe>("Foe")
            .field("hp", &Foe::hp)
            .field("speed", &Foe::speed)
            .field<std::vector<std::string>>(
                "codes", &Foe::codes,
                [](const std::vector<std::string>& v) -> std::optional<std::string> {
                    for (std::size_t i = 0; i < v.size(); ++i)
                        if (v[i].find('9') != std::string::npos)
                            return "[" + std::to_string(i) + "]: \"" + v[i] +
                                   "\": digit 9 names no dot";
                    // No text means the value is accepted. The loop returns at the first bad
                    // entry, so one list yields at most one complaint.
                    return std::nullopt;
                })
            .object_ref("range", &Foe::range)
            .component_ref("buddy", &Foe::buddy)
            .template_field("figure", &Foe::figure);
        templates.add("Spark", [](SceneObject& root) { root.set_tag("Spark"); });
    }
    // Runs after a failed ASSERT too, since that merely leaves the test body. remove_all deletes a
    // symbolic link without following it, which matters for the link to /etc made by one of the
    // tests.
    ~DataTest() override { fs::remove_all(dir); }
    // Takes the asset name without its extension. The temporary stream closes at the end of the
    // statement, so the text is on disk before a test loads it.
    void write(const std::string& asset, const std::string& text) {
        std::ofstream(dir / (asset + ".json")) << text;
    }
};

TEST_F(DataTest, LevelTemplateBuildsTreeWithFieldsAndReferences) {
    // The root has no name here and takes Level_1 from the last part of the path. Enemy_1 refers
    // to Enemy_2, which comes later in the file, so references can be settled only once both
    // objects exist. Their paths start at the root of the template, not at the object holding the
    // field.
    write("Chapters/Chapter 1/Level_1", R"({
        "tag": "Level",
        "children": [
          {"name": "Enemy_1", "position": [4, 0, 0],
           "components": [{"type": "Foe", "fields": {"hp": 40, "codes": ["0148", "246"],
                           "range": "Enemy_1/EnemyRange", "buddy": "Enemy_2",
                           "figure": "Spark"}}],
           "children": [{"name": "EnemyRange"}]},
          {"name": "Enemy_2", "active": false, "components": [{"type": "Foe"}]}
        ]})");
    Assets assets(dir);
    TemplateLibrary lib(assets, components, templates);
    std::string error;
    Template t = lib.load("Chapters/Chapter 1/Level_1", error);
    ASSERT_TRUE(t) << error;
    Scene scene;
    auto& holder = scene.create_object("holder");
    holder.transform().set_position({10, 0, 0});
    // The last argument false keeps the placement relative to the holder: 10 + 4 puts Enemy_1 at
    // world x 14.
    SceneObject* level = instantiate(scene, t, &holder.transform(), false);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->name(), "Level_1");
    EXPECT_EQ(level->tag(), "Level");
    SceneObject* e1 = level->find("Enemy_1");
    ASSERT_NE(e1, nullptr);
    EXPECT_NEAR(e1->transform().position().x, 14, 1e-5) << "placement local to the parent";
    Foe* foe = e1->get_component<Foe>();
    EXPECT_EQ(foe->hp, 40);
    EXPECT_TRUE(foe->created_with_hp_set) << "fields are set before the object wakes up";
    EXPECT_EQ(foe->codes, (std::vector<std::string>{"0148", "246"}));
    EXPECT_EQ(foe->range.get(), level->find("Enemy_1/EnemyRange"));
    // A component reference names an object in the data but resolves to the Foe on it. Enemy_2 is
    // inactive, and is still found.
    EXPECT_EQ(foe->buddy.get(), level->find("Enemy_2")->get_component<Foe>());
    EXPECT_EQ(foe->figure.name(), "Spark");
    EXPECT_FALSE(level->find("Enemy_2")->active_self());
}

TEST_F(DataTest, MalformedTemplatesGiveOneLineNamingFileObjectAndField) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Messages name the file under content/ and not under the temporary directory, which makes the
    // full text predictable.
    const std::string f = "content/Chapters/Chapter 1/Level_4.json: ";
    const Case cases[] = {
        {R"({"children": [{"name": "E", "components": [{"type": "Foe", "fields": {"codes": ["0148", "0129"]}}]}]})",
         "Level_4/E Foe.codes[1] = \"0129\": digit 9 names no dot"},
        {R"({"children": [{"name": "E", "components": [{"type": "Foe", "fields": {"hp": "lots"}}]}]})",
         "Level_4/E Foe.hp = \"lots\": expected an integer"},
        // Past 2^63 the library holds the value unsigned: quoted as written, never as -1.
        {R"({"children": [{"name": "E", "components": [{"type": "Foe", "fields": {"hp": 18446744073709551615}}]}]})",
         "Level_4/E Foe.hp = 18446744073709551615: expected an integer from -2147483648 to "
         "2147483647"},
        {R"({"children": [{"name": "E", "components": [{"type": "Foe", "fields": {"hp": 9223372036854775808}}]}]})",
         "Level_4/E Foe.hp = 9223372036854775808: expected an integer from -2147483648 to "
         "2147483647"},
        {R"({"components": [{"type": "Ghost"}]})",
         "Level_4.components[0].type = \"Ghost\": no such component type"},
        {R"({"components": [{"type": "Foe", "fields": {"armour": 3}}]})",
         "Level_4 Foe.armour: no such field"},
        {R"({"children": [{"name": "E", "template": "Nope"}]})",
         "Level_4/E.template = \"Nope\": no template of that name"},
        {R"({"colour": 1})", ".colour: unknown key"},
        {R"({"layer": 40})", "Level_4.layer = 40: expected a layer from 0 to 31"},
        {"{\"children\": [\n{\"name\": }]}",
         "line 2, column 10: not valid JSON: syntax error while parsing value - unexpected '}'; "
         "expected '[', '{', or a literal"},
    };
    Assets assets(dir);
    for (const Case& c : cases) {
        write("Chapters/Chapter 1/Level_4", c.json);
        // The file is rewritten for each case, and a new library keeps anything loaded for an
        // earlier case out of this one. The Assets object is shared, so it has to read the file
        // afresh.
        TemplateLibrary lib(assets, components, templates);
        std::string error;
        Template t = lib.load("Chapters/Chapter 1/Level_4", error);
        EXPECT_FALSE(t) << c.json;
        EXPECT_EQ(error, f + c.expected) << c.json;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST_F(DataTest, AssetPathsCannotLeaveTheContentDirectory) {
    fs::create_directories(dir / "inside");
    // Makes a path that looks contained, with no parent step in it, yet leads outside once the
    // link is followed.
    fs::create_symlink("/etc", dir / "inside" / "out");
    Assets assets(dir);
    // Covers parent steps at the start and in the middle, an absolute path, a backslash, the link
    // made above, an empty name and an empty path part.
    for (const char* bad : {"../secret", "/etc/passwd", "Chapters/../../x", "a\\b",
                            "inside/out/passwd", "", "Chapters//Level"}) {
        std::string error;
        EXPECT_FALSE(assets.resolve(bad, ".json", error)) << bad;
        EXPECT_NE(error.find("refused"), std::string::npos) << bad;
    }
    std::string error;
    // Chapter 2 does not exist, yet the path resolves: resolve judges the form and place of a
    // path, while a missing file is left for load_json to report.
    EXPECT_TRUE(assets.resolve("Chapters/Chapter 2/Level_3", ".json", error)) << error;
    EXPECT_FALSE(assets.load_json("Chapters/Chapter 9/Level_1", error));
    EXPECT_EQ(error, "content/Chapters/Chapter 9/Level_1.json: no such file");
}

TEST(TemplateTest, CopyKeepsOrResetsWorldPlacement) {
    Scene scene;
    Template t("Trail", [](SceneObject& root) {
        root.transform().set_local_position({1, 2, 3});
        root.add_component<TrailLine>();
    });
    auto& parent = scene.create_object("parent");
    parent.transform().set_position({10, 0, 0});
    // With true the copy keeps its world position (1, 2, 3), so under a parent at x 10 its local x
    // becomes -9. With false the same numbers are taken as local, giving world x 11.
    SceneObject* kept = instantiate(scene, t, &parent.transform(), true);
    SceneObject* local = instantiate(scene, t, &parent.transform(), false);
    EXPECT_EQ(kept->transform().position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(local->transform().position(), (Vec3{11, 2, 3}));
    EXPECT_NE(kept->get_component<TrailLine>(), nullptr);
    // An empty template yields a null pointer, so callers can test the result.
    EXPECT_EQ(instantiate(scene, Template{}, nullptr), nullptr);
}

TEST(AudioSourceTest, PlayRestartsAndOneShotsLayer) {
    Scene scene;
    NullAudioOutput out;
    // Registers the output under the AudioOutput interface, whatever the concrete type behind the
    // pointer.
    scene.set_service<AudioOutput>(&out);
    auto clip = std::make_shared<AudioClip>();
    clip->name = "pop";
    clip->sample_rate = 100;
    // 50 samples at 100 per second last 0.5 s at pitch 1, or 0.25 s at pitch 2; the time steps
    // below are chosen around these lengths.
    clip->samples.assign(50, 0.5f);  // half a second
    auto& src = scene.create_object("sfx").add_component<AudioSource>();
    src.clip = clip;
    src.play();
    src.play();
    EXPECT_EQ(out.active_voices(), 1u) << "a plain play never overlaps itself";
    src.play_one_shot(clip);
    src.play_one_shot(clip);
    EXPECT_EQ(out.active_voices(), 3u) << "one-shots layer over it";
    src.set_pitch(2);
    out.advance(0.3);
    // After 0.3 s the one-shots have 0.2 s left, and is_playing counts them as well as the plain
    // play. The next 0.3 s carries them past their end.
    EXPECT_TRUE(src.is_playing()) << "the one-shots started at pitch 1 are still on";
    out.advance(0.3);
    EXPECT_FALSE(src.is_playing());
    src.play();
    src.stop();
    EXPECT_FALSE(src.is_playing());
    ASSERT_FALSE(out.log().empty());
    // The log keeps an entry for a play even after it was stopped, so the last one belongs to the
    // play just above.
    EXPECT_EQ(out.log().back().pitch, 2.0f) << "the source's pitch stays for later plays";
}

TEST(ParticleTest, PlaysForItsDurationAndStops) {
    Scene scene;
    auto& fx = scene.create_object("fx").add_component<ParticleEffect>();
    EXPECT_FALSE(fx.is_playing());
    fx.play();
    EXPECT_TRUE(fx.is_playing());
    // Sixty ticks of 1/60 s make one second, which has to cover the effect's default duration.
    for (int i = 0; i < 60; ++i)
        scene.tick(1.0f / 60.0f);
    EXPECT_FALSE(fx.is_playing());
    fx.play();
    fx.stop();
    EXPECT_FALSE(fx.is_playing());
    // Counts starts: the run that ended by itself and the one cut short by stop() both add one.
    EXPECT_EQ(fx.play_count(), 2);
}

}  // namespace
