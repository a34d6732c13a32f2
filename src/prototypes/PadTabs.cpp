/*
 * Clicks on the tab images and the clear image lead to two methods. Select switches pad objects on
 * or off by their tab number and recolours the buttons. Clear writes the open tab to an object
 * that outlives the scene load, then loads scene 0. When the rebuilt scene starts, start looks
 * that object up by name and opens the tab it holds in place of the default.
 */
#include "prototypes/PadTabs.hpp"

#include "engine/json_reader.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"

namespace {

constexpr engine::Color kTabOn{0.98f, 0.66f, 0.22f, 1};
constexpr engine::Color kTabOff{0.1f, 0.14f, 0.24f, 0.88f};
constexpr const char* kMemoryName = "Pad memory";

engine::UiImage* image_of(const engine::Ref<engine::SceneObject>& o) {
    return o ? o->get_component<engine::UiImage>() : nullptr;
}

}  // namespace

void PadTabs::start() {
    // A mismatch is only reported. Select bounds its reads of pad_tab, so a pad without an entry
    // belongs to no tab and is hidden at every selection.
    if (pad_tab.size() != pads.size())
        engine::log_error("PadTabs on " + engine::quote_text(object().name()) + ": " +
                          std::to_string(pads.size()) + " pads but " +
                          std::to_string(pad_tab.size()) + " pad_tab entries");
    engine::Ref<PadTabs> self(*this);
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (engine::UiImage* img = image_of(tabs[i]))
            img->on_pointer_click = [self, i](const engine::PointerEvent& ev) {
                if (ev.pointer_id == 0 && self) self->Select(static_cast<int>(i));
            };
    if (engine::UiImage* img = image_of(clear_button))
        img->on_pointer_click = [self](const engine::PointerEvent& ev) {
            if (ev.pointer_id == 0 && self) self->Clear();
        };
    int first = tab;
    if (engine::SceneObject* memory = scene().find(kMemoryName))
        if (auto* m = memory->get_component<PadMemory>()) first = m->tab;
    Select(first);
}

void PadTabs::Select(int index) {
    // An index outside the buttons changes nothing, and the former selection stays. With pad_tab
    // {0, 1, 1} and index 1, pad 0 goes off and pads 1 and 2 go on.
    if (index < 0 || index >= static_cast<int>(tabs.size())) return;
    selected_ = index;
    // Hide first, then show: a camera the new tab shares with the old stays on.
    for (std::size_t j = 0; j < pads.size(); ++j)
        if (pads[j] && (j >= pad_tab.size() || pad_tab[j] != index)) pads[j]->set_active(false);
    for (std::size_t j = 0; j < pads.size() && j < pad_tab.size(); ++j)
        if (pads[j] && pad_tab[j] == index) pads[j]->set_active(true);
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (engine::UiImage* img = image_of(tabs[i]))
            img->color = static_cast<int>(i) == index ? kTabOn : kTabOff;
}

void PadTabs::Clear() {
    engine::SceneObject* memory = scene().find(kMemoryName);
    // The first clear creates the memory object; later ones find it by name and only overwrite its
    // tab.
    if (!memory) {
        memory = &scene().create_object(kMemoryName);
        memory->add_component<PadMemory>();
        scene().keep_on_load(*memory);
    }
    if (auto* m = memory->get_component<PadMemory>()) m->tab = selected_;
    scene().load_scene(0);
}
