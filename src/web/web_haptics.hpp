#pragma once
// Haptics through the page's navigator.vibrate, where the browser has it (phones with a motor;
// desktop browsers and iOS have none and stay silent). Each kind is a short pattern.

#include "core/haptics.hpp"

namespace web {

class WebHaptics : public core::Haptics {
protected:
    void buzz(core::HapticKind kind) override;
};

}  // namespace web
