#include "presentation/ConfettiFall.hpp"

#include <cmath>

#include "engine/random.hpp"

namespace {
constexpr float kMargin = 60;
}  // namespace

void ConfettiFall::place(Piece& p, std::size_t index, bool first_time) {
    // A fixed seed per piece: the same win looks the same in every run and screenshot.
    engine::Random r(0x5eed + index * 7919 + (first_time ? 0 : 31));
    p.x = r.range(kMargin, area_.x - kMargin);
    p.y = first_time ? r.range(-area_.y * 0.6f, -kMargin) : -kMargin;
    p.speed = r.range(420.0f, 820.0f);
    p.sway = r.range(20.0f, 70.0f);
    p.phase = r.range(0.0f, 6.2832f);
    p.spin = r.range(-360.0f, 360.0f);
    p.tilt = p.phase * 57.3f;
}

void ConfettiFall::on_enable() {
    time_ = 0;
    pieces_.clear();
    // The pieces are placed from the top-left corner, over the screen as it is now.
    if (const auto* own = get_component<engine::UiRect>()) area_ = own->rect_size();
    for (engine::Transform* child : transform().children())
        if (auto* rect = child->object().get_component<engine::UiRect>()) {
            rect->set_anchors({0, 1}, {0, 1});
            pieces_.push_back({engine::Ref<engine::SceneObject>(child->object()),
                               engine::Ref<engine::UiRect>(*rect)});
        }
    for (std::size_t i = 0; i < pieces_.size(); ++i)
        place(pieces_[i], i, true);
    update();
}

void ConfettiFall::update() {
    const float dt = scene().time.delta_time;
    time_ += dt;
    // What is the same for every piece this frame is worked out once, as the same sums.
    const float bottom = area_.y + kMargin;
    const float wave = time_ * 3.0f;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        Piece& p = pieces_[i];
        engine::SceneObject* o = p.object.get();
        engine::UiRect* rect = p.rect.get();
        if (!o || !rect) continue;
        if (p.y > bottom) {
            if (time_ >= seconds) {
                o->set_active(false);  // out of view for good
                continue;
            }
            place(p, i, false);
        }
        if (!o->active_self()) o->set_active(true);
        p.y += p.speed * dt;
        const float x = p.x + p.sway * std::sin(p.phase + wave);
        rect->set_anchored_position({x, -p.y});
        o->transform().set_local_euler_angles({0, 0, p.tilt + p.spin * time_});
    }
}
