// Level and template files: parsed against the game's own components, then built into a
// scene, as the game and the content check do.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "content/fighter_templates.hpp"
#include "content/game_world.hpp"
#include "engine/data.hpp"
#include "engine/json_reader.hpp"
#include "engine/log.hpp"
#include "engine/templates.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made on the first input and then shared by the later ones, so registration costs nothing per
    // run. The lambda also silences the log before the fighter templates are loaded.
    static engine::ComponentRegistry* components = [] {
        fuzz::silence_log();
        auto* r = new engine::ComponentRegistry;
        content::register_game_components(*r);
        return r;
    }();
    static engine::TemplateRegistry templates;
    // Static locals are initialised as control reaches them, so the components and the registry
    // exist before this fills the registry. The bool is there only to make the load happen once.
    static const bool fighters = [] {
        const engine::Assets assets{std::filesystem::path(TRACEBLADE_FUZZ_CONTENT)};
        content::load_fighter_templates(assets, *components, templates);
        return true;
    }();
    (void)fighters;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string source = "content/Chapters/Chapter 1/Level_1.json";
    std::string error;
    auto json = engine::parse_json_text(text, source, error);
    if (!json) {
        fuzz::check_report(error, source);
        return 0;
    }
    engine::Template t =
        engine::parse_template(*json, source, "Level_1", *components, templates, error);
    if (!t) {
        fuzz::check_report(error, source);
        return 0;
    }
    // The scene is local to the call, so objects built from one input do not carry over to the
    // next.
    engine::Scene scene;
    engine::instantiate(scene, t, nullptr, false);
    return 0;
}
