#pragma once
// The chapter's colour theme on the hub. The flow manager applies it at start-up; the look of
// each chapter comes with the themes themselves.

#include "engine/scene.hpp"

class ThemeManager : public engine::Component {
public:
    void Theme(int chapter);
    // The chapter applied last; 0 before any.
    int applied_chapter() const { return applied_; }

private:
    int applied_ = 0;
};
