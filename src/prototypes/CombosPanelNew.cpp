#include "prototypes/CombosPanelNew.hpp"

#include <vector>

CombosPanelNew::CombosPanelNew() {
    register_operation("Delete_UILINES", [this] { Delete_UILINES(); });
}

void CombosPanelNew::Delete_UILINES() {
    engine::SceneObject* panel = parent.get();
    if (!panel) return;
    // Destroys are deferred, but the list is copied so nothing depends on that.
    std::vector<engine::SceneObject*> lines;
    for (engine::Transform* c : panel->transform().children())
        lines.push_back(&c->object());
    for (engine::SceneObject* line : lines)
        scene().destroy(*line);
}
