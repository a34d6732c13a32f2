#pragma once
// The main menu's draw area: the fight's tracing without the fight. A right trace of the
// level's unlock pattern starts play; a wrong one shakes the grid and, in the first level,
// brings the tracing tutorial back.

#include "engine/scene.hpp"
#include "tracing/DotTracer.hpp"

class MainManager;
class PatternSpawnerMainMenu;

class PatternDrawerMainMenu : public tracing::DotTracer {
public:
    engine::Ref<MainManager> mainManager;
    engine::Ref<engine::SceneObject> TutoPanel;

    PatternDrawerMainMenu();

    void start() override;

    void Check_the_patern2();
    void Good_Pattern() override;
    void Bad_Pattern() override;
    void Reward();
    void Enable_DrawArea();
    // A level that could not be loaded has nothing to start: the dots go dark and take no
    // trace.
    void Close();
    bool closed() const { return closed_; }

protected:
    void judge() override;
    void after_first_haptic() override;
    void on_dropped_trace() override;
    bool reopens_after_reset() const override { return !play_started_ && !closed_; }

private:
    PatternSpawnerMainMenu* spawner() const;
    void show_tuto_in_first_level();

    bool play_started_ = false;
    bool closed_ = false;
};
