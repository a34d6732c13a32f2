/*
 * Reads a scene without changing it, either as lines of JSON or as one 64-bit hash. Both walk
 * depth first from the scene's roots, a parent before its children, so the order of siblings shows
 * in either result. The hash is one Fnv handed by reference down the recursion.
 */
#include "app/dump.hpp"

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/ui.hpp"

namespace app {

namespace {

void dump_rects(const engine::SceneObject& o, std::ostringstream& out) {
    if (const auto* r = o.get_component<engine::UiRect>()) {
        engine::PixelRect pr = r->rect_in_canvas();
        nlohmann::ordered_json j;
        j["path"] = o.path();
        j["active"] = o.active_in_hierarchy();
        // Rounds to a tenth of a pixel: 12.34 is scaled to 123.4, rounded to 123 and becomes 12.3.
        auto round1 = [](float v) { return std::round(v * 10.0f) / 10.0f; };
        j["rect"] = {round1(pr.x), round1(pr.y), round1(pr.w), round1(pr.h)};
        out << j.dump() << '\n';
    }
    // An object without a rectangle prints nothing itself, but its children are still visited.
    for (const engine::Transform* c : o.transform().children())
        dump_rects(c->object(), out);
}

struct Fnv {
    std::uint64_t h = 1469598103934665603ULL;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ULL;
    }
    // The closing zero byte is hashed too, so "ab" then "c" differs from "a" then "bc".
    void str(const std::string& s) { bytes(s.data(), s.size() + 1); }
    void f(float v) {
        // Quantised so harmless float noise in the last bits does not matter.
        long long q = std::llround(static_cast<double>(v) * 1000.0);
        bytes(&q, sizeof q);
    }
};

void digest_object(const engine::SceneObject& o, Fnv& h) {
    h.str(o.name());
    // An object switched on under an inactive parent gives 1, a fully active one gives 3.
    unsigned char flags = (o.active_self() ? 1 : 0) | (o.active_in_hierarchy() ? 2 : 0);
    h.bytes(&flags, 1);
    engine::Vec3 p = o.transform().position();
    h.f(p.x), h.f(p.y), h.f(p.z);
    if (const auto* g = o.get_component<engine::UiGraphic>()) {
        h.f(g->color.r), h.f(g->color.g), h.f(g->color.b), h.f(g->color.a);
    }
    if (const auto* t = o.get_component<engine::UiText>()) h.str(t->text);
    if (const auto* r = o.get_component<engine::UiRect>()) {
        engine::Vec2 s = r->rect_size();
        h.f(s.x), h.f(s.y);
    }
    for (const engine::Transform* c : o.transform().children())
        digest_object(c->object(), h);
}

}  // namespace

std::string dump_ui(const engine::Scene& scene) {
    std::ostringstream out;
    for (const engine::SceneObject* r : scene.roots())
        dump_rects(*r, out);
    return out.str();
}

std::uint64_t scene_digest(const engine::Scene& scene) {
    Fnv h;
    for (const engine::SceneObject* r : scene.roots())
        digest_object(*r, h);
    // The frame number goes in last, so even an unchanged scene hashes differently from frame to
    // frame.
    h.bytes(&scene.time.frame_count, sizeof scene.time.frame_count);
    return h.h;
}

}  // namespace app
