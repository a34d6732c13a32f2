#pragma once
// Where a draw list is painted: a window, an offscreen picture, or nowhere.

#include <memory>
#include <string>

#include "render/draw_list.hpp"

namespace render {

class Backend {
public:
    virtual ~Backend() = default;
    // The target's size and the letterboxed 9:16 picture inside it, to build the list for.
    virtual Frame frame() const = 0;
    // Paints the list; a window also shows it.
    virtual void paint(const DrawList& list) = 0;
};

// Paints nothing: headless runs.
class NullBackend : public Backend {
public:
    explicit NullBackend(Vec2 size = {540, 960}) : frame_(Frame::fit(size)) {}
    Frame frame() const override { return frame_; }
    void paint(const DrawList&) override { ++painted_; }
    long painted() const { return painted_; }

private:
    Frame frame_;
    long painted_ = 0;
};

}  // namespace render
