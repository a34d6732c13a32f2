#pragma once
// A marker on the interface that sits under the pointer, so a player (or someone watching a
// recording) sees where the finger is. Its own controller's "Click" follows the press; the
// `parent` controller hides and shows it (Z hides, X shows).

#include <cstdint>

#include "engine/animation.hpp"
#include "engine/scene.hpp"

namespace engine {
class Canvas;
}  // namespace engine

class CursorQVD : public engine::Component {
public:
    engine::Ref<engine::AnimationController> parent;  // hides and shows the marker

    void start() override;
    void update() override;

private:
    engine::Ref<engine::AnimationController> anim;  // the marker's own
    const engine::Canvas* canvas_ = nullptr;
    std::uint64_t canvas_structure_ = 0;  // the structure version canvas_ was found at
    // What the marker's place was last worked out from (compared bit for bit).
    struct Placed {
        engine::Vec2 pointer;
        engine::PixelRect viewport;
        engine::Vec2 canvas_size;
        std::uint64_t canvas;  // its address, as wide on every target so nothing pads
        std::uint64_t canvas_chain, own_chain;  // chain stamps, the marker's after the write
    };
    static_assert(sizeof(Placed) == 8 * sizeof(float) + 3 * sizeof(std::uint64_t),
                  "no padding: compared as bytes");
    Placed placed_{};
    bool placed_known_ = false;
};
