/*
 * Keeps a list of named slow-down requests and writes the smallest of their scales into the shared
 * Time. Requests enter through one checked path, and each change to the list recomputes the scale
 * at once. Timed requests end only when advance() runs, so it must be called regularly.
 */
#include "engine/time.hpp"

#include <algorithm>
#include <cmath>

#include "engine/log.hpp"

namespace engine {

bool TimeScaleOwner::hold(std::string_view name, float scale) {
    return put(name, scale, -1);
}

bool TimeScaleOwner::hold_for(std::string_view name, float scale, float real_seconds) {
    // NaN or infinity would give an end time that advance() never sees as reached, holding the
    // request for good.
    if (!std::isfinite(real_seconds) || real_seconds <= 0) {
        log_error("time scale: the request \"" + std::string(name) +
                  "\" needs a positive real duration, not " + std::to_string(real_seconds));
        return false;
    }
    // The end is absolute: 0.5 seconds asked for at unscaled time 12 ends at 12.5.
    return put(name, scale, time_.unscaled_time + real_seconds);
}

bool TimeScaleOwner::put(std::string_view name, float scale, double until) {
    if (name.empty()) {
        log_error("time scale: a request needs a name");
        return false;
    }
    // Requests only slow time: the slowest one wins, so a faster-than-real request would
    // never take effect.
    if (!std::isfinite(scale) || scale < 0 || scale > 1) {
        log_error("time scale: the request \"" + std::string(name) +
                  "\" asks for a scale outside 0 to 1: " + std::to_string(scale));
        return false;
    }
    auto it = std::find_if(requests_.begin(), requests_.end(),
                           [&](const Request& r) { return r.name == name; });
    if (it == requests_.end()) {
        requests_.push_back({std::string(name), scale, until});
    } else {
        it->scale = scale;
        // The end is replaced too, so hold() on a running timed request makes it last until
        // released.
        it->until = until;
    }
    apply();
    return true;
}

void TimeScaleOwner::release(std::string_view name) {
    auto it = std::find_if(requests_.begin(), requests_.end(),
                           [&](const Request& r) { return r.name == name; });
    if (it == requests_.end()) return;
    requests_.erase(it);
    apply();
}

bool TimeScaleOwner::holds(std::string_view name) const {
    return std::any_of(requests_.begin(), requests_.end(),
                       [&](const Request& r) { return r.name == name; });
}

float TimeScaleOwner::scale() const {
    // Starting from 1 covers the empty list; requests of 0.5 and 0.2 give 0.2.
    float s = 1;
    for (const Request& r : requests_)
        s = std::min(s, r.scale);
    return s;
}

void TimeScaleOwner::advance() {
    const double now = time_.unscaled_time;
    const auto n = requests_.size();
    // The sign test spares untimed requests, whose -1 would otherwise count as long past.
    std::erase_if(requests_, [&](const Request& r) { return r.until >= 0 && now >= r.until; });
    if (requests_.size() != n) apply();
}

void TimeScaleOwner::apply() {
    time_.time_scale = scale();
}

}  // namespace engine
