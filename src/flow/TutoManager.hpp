#pragma once
// A tutorial step on the hero's path: a trigger volume of the level that sets the tutorial stage
// as the hero walks through it. The stage ("tuto1", "tuto2", "tuto3", or empty for none) is
// static, so it carries over scene reloads; the tracing components show its hint in the first
// level of the game only.

#include <string>

#include "engine/physics.hpp"
#include "engine/scene.hpp"

class TutoManager : public engine::Component {
public:
    std::string _tuto;  // the stage this volume starts
    static inline std::string tuto;

    // A scene that brings tutorial volumes starts with no stage.
    void start() override;
    void on_trigger_enter(engine::Collider& other) override;

    // The stages a volume may start.
    static bool is_stage(const std::string& s) {
        return s == "tuto1" || s == "tuto2" || s == "tuto3";
    }
};
