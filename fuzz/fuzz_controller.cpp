// Animation controller files: read, checked, and one evaluation of every state.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/animation.hpp"
#include "engine/json_reader.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool once = (fuzz::silence_log(), true);
    (void)once;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string source = "content/controllers/fuzz.json";
    std::string error;
    auto json = engine::parse_json_text(text, source, error);
    if (!json) {
        fuzz::check_report(error, source);
        return 0;
    }
    auto def = engine::parse_controller_def(*json, source, error);
    if (!def) {
        fuzz::check_report(error, source);
        return 0;
    }
    // A checked definition plays: every state of the first layer for a few frames.
    engine::Scene scene;
    engine::SceneObject& o = scene.create_object("o");
    auto& anim = o.add_component<engine::AnimationController>();
    anim.set_definition(def);
    for (const engine::StateDef& s : def->layers.front().states) {
        anim.play(s.name, 0, 0);
        for (int f = 0; f < 4; ++f)
            anim.evaluate(1.0f / 60.0f);
    }
    anim.evaluate(1e6f);
    return 0;
}
