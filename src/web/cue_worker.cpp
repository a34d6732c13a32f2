// The sound cues' maker for the page's worker: the same recipes the game holds, run off the
// main thread, so no frame waits while a cue's sound is made (the desktop uses a thread).

#include <emscripten.h>

#include <vector>

#include "engine/audio.hpp"
#include "presentation/cue_recipes.hpp"

namespace {

const std::vector<engine::ClipPtr>& clips() {
    static const std::vector<engine::ClipPtr> all = presentation::make_cue_clips();
    return all;
}

bool valid(int i) {
    return i >= 0 && static_cast<std::size_t>(i) < clips().size();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int tb_cue_count() {
    return static_cast<int>(clips().size());
}

EMSCRIPTEN_KEEPALIVE const char* tb_cue_name(int i) {
    return valid(i) ? clips()[static_cast<std::size_t>(i)]->name.c_str() : "";
}

// Makes cue i and returns its samples (tb_cue_frames of them); null for no such cue.
EMSCRIPTEN_KEEPALIVE const float* tb_cue_make(int i) {
    return valid(i) ? clips()[static_cast<std::size_t>(i)]->data().data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int tb_cue_frames(int i) {
    return valid(i) ? static_cast<int>(clips()[static_cast<std::size_t>(i)]->frame_count()) : 0;
}

}  // extern "C"
