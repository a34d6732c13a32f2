// Input scripts: any text parses or is refused with a line number, and every parsed event
// written back as a recording reads back as the same event.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/input_script.hpp"
#include "fuzz_common.hpp"

// A refusal ends the run once its message is checked. A parsed list goes on to be formatted,
// parsed again and compared with the first result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto events = app::parse_input_script(text, error);
    if (!events) {
        fuzz::require(error.rfind("line ", 0) == 0 && error.find('\n') == std::string::npos,
                      "a refusal is one line with its number");
        return 0;
    }
    std::string recorded;
    for (const app::ScriptEvent& e : *events) {
        fuzz::require(e.frame <= app::kMaxScriptFrame, "frames within the limit");
        recorded += app::format_script_event(e) + "\n";
    }
    auto back = app::parse_input_script(recorded, error);
    // This has to hold before the loop below, which dereferences back and indexes it by the first
    // list's size.
    fuzz::require(back && back->size() == events->size(), "a recording reads back whole");
    for (std::size_t i = 0; i < events->size(); ++i) {
        const auto &a = (*events)[i], &b = (*back)[i];
        // Coordinates are compared with ==, with no tolerance, so the recorded text must carry
        // enough digits to restore the exact value. A coordinate rounded on its way to text would
        // abort here.
        fuzz::require(a.frame == b.frame && a.event.kind == b.event.kind &&
                          a.event.finger == b.event.finger && a.event.key == b.event.key &&
                          a.event.position.x == b.event.position.x &&
                          a.event.position.y == b.event.position.y,
                      "each event reads back as the same");
    }
    return 0;
}
