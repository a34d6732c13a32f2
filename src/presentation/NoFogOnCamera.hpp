#pragma once
// Lets its camera render with or without the scene's fog while every other camera keeps the
// scene's own setting: the fog flag is switched just before this camera's picture and put back
// just after.

#include "engine/scene.hpp"

class NoFogOnCamera : public engine::Component {
public:
    bool AllowFog = false;  // whether this camera renders with fog
    bool FogOn = false;     // the scene's fog flag, kept while this camera renders

    void on_pre_render() override;
    void on_post_render() override;

private:
    bool switched_ = false;  // a flag to put back: a post-render without its pre-render is a no-op
};
