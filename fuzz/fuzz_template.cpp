// Level files: parsed against the components a level may hold, as the game and the content
// check read them, then copied into the real game scene and played for a few frames.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "content/game_world.hpp"
#include "engine/data.hpp"
#include "engine/handle.hpp"
#include "engine/json_reader.hpp"
#include "engine/log.hpp"
#include "engine/templates.hpp"
#include "fuzz_common.hpp"

namespace {

std::string g_scratch;  // the run's progress, removed at exit

void remove_scratch() {
    std::error_code ec;
    std::filesystem::remove_all(g_scratch, ec);
}

// One game world for the whole run, as a player's: each input's level is copied in, played a
// few frames and removed.
content::GameWorld& world() {
    static content::GameWorld* w = [] {
        fuzz::silence_log();
        g_scratch = (std::filesystem::temp_directory_path() / "traceblade-fuzz-XXXXXX").string();
        fuzz::require(::mkdtemp(g_scratch.data()) != nullptr, "a scratch folder for the progress");
        std::atexit(remove_scratch);
        auto* made = new content::GameWorld;
        content::WorldSettings settings;
        settings.content_dir = TRACEBLADE_SOURCE_CONTENT;
        settings.data_dir = g_scratch;
        fuzz::require(!made->init(settings), "the game world builds");
        return made;
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    content::GameWorld& game = world();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string source = "content/Chapters/Chapter 1/Level_1.json";
    std::string error;
    auto json = engine::parse_json_text(text, source, error);
    if (!json) {
        fuzz::check_report(error, source);
        return 0;
    }
    engine::Template t = engine::parse_template(*json, source, "Level_1", game.level_components(),
                                                game.templates(), error);
    if (!t) {
        fuzz::check_report(error, source);
        return 0;
    }
    engine::Ref<engine::SceneObject> copy(engine::instantiate(game.scene(), t, nullptr, true));
    for (int frame = 0; frame < 3; ++frame)
        game.step(1.0f / 60.0f);
    if (copy) game.scene().destroy(*copy);
    game.step(1.0f / 60.0f);
    return 0;
}
