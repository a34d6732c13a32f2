#include "content/game_world.hpp"

#include "boss/register.hpp"
#include "combat/register.hpp"
#include "content/controllers.hpp"
#include "content/fighter_templates.hpp"
#include "content/prototype_scene.hpp"
#include "core/stored_values.hpp"
#include "engine/log.hpp"
#include "flow/register.hpp"
#include "presentation/register.hpp"
#include "prototypes/register.hpp"
#include "tracing/register.hpp"

namespace content {

void register_game_components(engine::ComponentRegistry& registry) {
    engine::register_engine_components(registry);
    engine::register_scene_components(registry);
    // An animation controller names its definition: content/controllers/NAME.json.
    registry.add<engine::AnimationController>("AnimationController")
        .custom("controller",
                [](const engine::Json& j, std::string& err,
                   const engine::TemplateRegistry&) -> std::optional<engine::FieldSetter> {
                    if (!j.is_string() || j.get_ref<const std::string&>().empty()) {
                        err = engine::quote_json(j) + ": expected the name of a controller file";
                        return std::nullopt;
                    }
                    const std::string name = j.get<std::string>();
                    return engine::FieldSetter{
                        [name](engine::Component& c, engine::TemplateLoadContext& ctx) {
                            auto def = controller_def(c.scene(), name);
                            if (!def)
                                ctx.errors.push_back("controller = " + engine::quote_text(name) +
                                                     ": not loaded");
                            static_cast<engine::AnimationController&>(c).set_definition(def);
                        }};
                });
    tracing::register_components(registry);
    combat::register_components(registry);
    flow::register_components(registry);
    boss::register_components(registry);
    presentation::register_components(registry);
    prototypes::register_components(registry);
}

const std::vector<std::string>& level_component_types() {
    static const std::vector<std::string> types = {
        "LevelManagerNew",     "LevelManager",     "Enemy",   "EnemyController", "EnemyRange",
        "AnimationController", "Collider",         "Visual",  "ParticleEffect",  "TutoManager",
        "RigidBody",           "ObjectsCollision", "Outline", "OutlineMe"};
    return types;
}

engine::ComponentRegistry level_components_of(const engine::ComponentRegistry& game) {
    // The hub's managers, the hero's parts and the interface live in the game scene: a second
    // of them in a level would fight the first (a flow manager there loads a level of its own,
    // and that one another, without end).
    return game.narrowed(level_component_types(), "not a component a level may hold");
}

void register_level_components(engine::ComponentRegistry& registry) {
    register_game_components(registry);
    registry = level_components_of(registry);
}

GameWorld::GameWorld() : scene_(std::make_unique<engine::Scene>()) {}

GameWorld::~GameWorld() {
    loop_.reset();
    ui_events_.reset();
    physics_.reset();
    scene_.reset();
}

std::optional<std::string> GameWorld::init(const WorldSettings& settings) {
    prefs_ = engine::Preferences(
        settings.data_dir.empty() ? engine::Preferences::default_directory() : settings.data_dir);
    prefs_.set_hooks(preferences_hooks_);
    core::declare_light_keys(prefs_);
    prefs_.load();
    // One instance owns a data directory; a second one plays but saves nothing, its reports
    // included (they would interleave with the owner's).
    const bool held_elsewhere = prefs_.claim_directory().has_value();
    core::drop_out_of_range(prefs_);
    if (settings.progress) {
        // Like a level select: the stored progress moves there, so the scene opens on it and a
        // retry or the next start goes on from it.
        prefs_.set_int("Chapter", settings.progress->chapter);
        prefs_.set_int("Level", settings.progress->level);
        // A save that fails says so itself; the level opens all the same.
        if (prefs_.can_save()) prefs_.save();
    }
    analytics_ = std::make_unique<core::Analytics>(
        held_elsewhere ? std::filesystem::path() : prefs_.directory() / "analytics.jsonl");
    assets_ = engine::Assets(settings.content_dir);
    {
        std::error_code ec;
        if (!std::filesystem::is_directory(assets_.content_dir(), ec))
            return "content directory " + assets_.content_dir().string() + " not found";
    }
    register_game_components(components_);
    level_components_ = level_components_of(components_);
    // Each is read when a level first names it (practice names none): a level start reads
    // its own fighters' files only. A broken template is told once, then; levels naming it
    // fail to load and say so. Templates are parts of levels: they hold only what a level
    // may hold.
    templates_.set_finder([this](engine::TemplateRegistry& templates, const std::string& name) {
        std::string error;
        if (!load_fighter_template(assets_, level_components_, templates, name, error) &&
            !error.empty())
            engine::log_error(error);
    });
    // The library reads the level files, and only what a level may hold.
    library_ = std::make_unique<engine::TemplateLibrary>(assets_, level_components_, templates_);

    engine::Scene& s = *scene_;
    s.random.set_seed(settings.seed);
    s.set_service(&assets_);
    s.set_service(&components_);
    s.set_service(&templates_);
    s.set_service(library_.get());
    s.set_service(&prefs_);
    s.set_service<core::Haptics>(haptics_device_);
    s.set_service(analytics_.get());
    s.set_service(&fog_);
    if (settings.audio) s.set_service<engine::AudioOutput>(settings.audio);
    physics_ = std::make_unique<engine::PhysicsWorld>(s);
    s.set_service(physics_.get());
    ui_events_ = std::make_unique<engine::UiEventSystem>(s);
    loop_ = std::make_unique<engine::FrameLoop>(s);
    if (!settings.prototype.empty())
        return install_prototype_scene(s, assets_, components_, templates_, settings.prototype);
    install_game_scene(s, settings.scene);
    return std::nullopt;
}

void GameWorld::use_haptics(core::Haptics* device) {
    core::Haptics* next = device ? device : &haptics_;
    next->set_enabled(haptics_device_->enabled());
    haptics_device_ = next;
    if (scene_->service<core::Haptics>()) scene_->set_service<core::Haptics>(next);
}

void GameWorld::step(float dt) {
    if (engine::AudioOutput* out = scene_->service<engine::AudioOutput>()) out->advance(dt);
    loop_->step(dt);
}

}  // namespace content
