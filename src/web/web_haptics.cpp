#include "web/web_haptics.hpp"

#include <emscripten.h>

#include <array>

namespace {

// Milliseconds on, off, on...: a tick for a dot, a tap for a step, a knock for the first dot,
// a double tap for a right trace and a longer stutter for a wrong one.
struct Pattern {
    std::array<int, 5> ms;
    int size;
};

Pattern pattern(core::HapticKind kind) {
    switch (kind) {
        case core::HapticKind::Selection:
            return {{8}, 1};
        case core::HapticKind::MediumImpact:
            return {{15}, 1};
        case core::HapticKind::HeavyImpact:
            return {{30}, 1};
        case core::HapticKind::Success:
            return {{15, 60, 25}, 3};
        case core::HapticKind::Failure:
            return {{40, 40, 40, 40, 60}, 5};
    }
    return {{10}, 1};
}

EM_JS(void, page_vibrate, (const int* ms, int size), {
    if (typeof navigator.vibrate != "function") return;
    const pattern = Array.from(HEAP32.subarray(ms >> 2, (ms >> 2) + size));
    try {
        navigator.vibrate(pattern);
    } catch (e) {
        // A browser that refuses (no user activation yet) is a phone that does not buzz.
    }
});

}  // namespace

namespace web {

void WebHaptics::buzz(core::HapticKind kind) {
    const Pattern p = pattern(kind);
    page_vibrate(p.ms.data(), p.size);
}

}  // namespace web
