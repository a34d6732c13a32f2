#include "combat/Enemy.hpp"

#include <array>
#include <cmath>

#include "combat/LevelManagerNew.hpp"
#include "combat/PlayerController.hpp"
#include "core/camera_framing.hpp"
#include "engine/log.hpp"
#include "engine/visual.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/OutlineMe.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace {

struct DeathMatch {
    const char* attack;
    const char* state;
};
// Each finishing attack knocks the enemy down its own way.
constexpr std::array<DeathMatch, 6> kDeaths{{
    {"Skill_H_return", "KnockDown_Back_Smash"},
    {"Skill_G", "Damage_Front_Down_KTN_Skill_G"},
    {"Skill_A", "KnockDown_Back_ver_A"},
    {"Skill_C", "KnockDown_Back_ver_A"},
    {"Skill_D", "Damage_Front_Down_KTN_Skill_G"},
    {"Attack_Rapid_Combo_ALL_Root", "Damage_Rapid_Combo_ALL_Root"},
}};

constexpr std::array<const char*, 3> kHurtStates{
    "Damage_Front_Small_ver_A", "Damage_Front_Small_ver_B", "Damage_Front_Small_ver_C"};

void play_fx(const engine::Ref<engine::ParticleEffect>& fx) {
    if (fx) fx->play();
}

}  // namespace

Enemy::Enemy() {
    register_operation("Anim_Attack", [this] { Anim_Attack(); });
    register_operation("Anim_Attack2", [this] { Anim_Attack2(); });
    register_operation("Anim_Boss_Kick_Death", [this] { Anim_Boss_Kick_Death(); });
    register_operation("anim_Play_PunchSound", [this] { anim_Play_PunchSound(); });
    register_operation("Death_Simple", [this] { Death_Simple(); });
}

std::vector<const std::vector<std::string>*> Enemy::groups() const {
    return {&Pattern1, &Pattern2, &Pattern3, &Pattern4, &Pattern5};
}

void Enemy::on_create() {
    int filled = 0;
    for (const auto* g : groups())
        if (!g->empty()) ++filled;
    hp = kHealthPerGroup * filled;
    engine::log_line("HP: ", hp);
}

void Enemy::start() {
    Current_Pattern = 0;
    cam = engine::Camera::main(scene());
    _animator = get_component<engine::AnimationController>();
    PatterDrawerNew* d = drawer();
    Player = d && d->Player ? d->Player->get_component<PlayerController>() : nullptr;
}

const std::vector<std::string>& Enemy::GetCurrentPattern() const {
    switch (Current_Pattern) {
        case 1:
            return Pattern2;
        case 2:
            return Pattern3;
        case 3:
            return Pattern4;
        case 4:
            return Pattern5;
        default:
            return Pattern1;
    }
}

// ---------------------------------------------------------------- movement

float Enemy::keep_apart_distance() const {
    return MainManager::bossfight ? kBossKeepApart : kKeepApart;
}

float Enemy::distance_to_hero() const {
    if (!Player) return 0;
    engine::Vec3 d = Player->transform().position() - transform().position();
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void Enemy::update() {
    engine::AnimationController* anim = _animator.get();
    const float dt = scene().time.delta_time;
    // Standing by, the state of nearly every enemy of a level nearly all the time: no speed,
    // nothing moves, and the animator hears the same zero. The rest is kept out of line, so
    // this costs what it does.
    if (!getback && !getclose && std::isfinite(dt)) {
        // While the animator's definition, values and state are those it was left with after
        // the last zero, it is still not kicking and its speed is still that zero.
        if (anim && !(anim == idle_anim_ && anim->look_key() == idle_key_)) {
            if (anim->is_in_state(kKickState, kick_key_)) {
                move(anim, dt);
                return;
            }
            anim->set_float("Speed", 0.0f, speed_key_);
            idle_anim_ = anim;
            idle_key_ = anim->look_key();
        }
        speed = 0;
        stand_by(anim, dt);
        return;
    }
    move(anim, dt);
}

void Enemy::stand_by(engine::AnimationController* anim, float dt) {
    // The next frames would find what this one found, until one of the inputs above changes.
    if (anim && !watching_) {
        anim->watch_look(*this, *this);
        watching_ = true;
    }
    scene().nap(*this, engine::hook::kUpdate, dt);
}

void Enemy::look_may_have_changed() {
    watching_ = false;
    wake(engine::hook::kUpdate);
}

void Enemy::move(engine::AnimationController* anim, float dt) {
    if (anim && anim->is_in_state(kKickState, kick_key_)) {
        speed = distance_to_hero() > kKickReach ? kKickRush : 0;
    } else if (getback) {
        speed = walk_backwards_speed;
        if (distance_to_hero() >= keep_apart_distance()) getback = false;
    } else if (getclose) {
        speed = 2 - walk_backwards_speed;
        if (distance_to_hero() <= kStrikeReach) {
            if (anim) anim->set_trigger("attack");
            getclose = false;
        }
    } else {
        speed = 0;
    }
    // The fighters are seen from the side and face along x (the figure's facing), not along
    // their transform's forward axis, which points into the screen: moving along that would
    // never bring a boss into striking reach. Standing still (no speed over a finite delta)
    // moves nothing: its placement, and all that hangs on it, stays as it was, and the facing
    // is not even looked up.
    if (speed != 0 || !std::isfinite(dt)) {
        const float step = engine::facing_of(object()) * speed * dt;
        if (step != 0) transform().translate({step, 0, 0});
    }
    if (anim) anim->set_float("Speed", speed, speed_key_);
}

// ---------------------------------------------------------------- strikes

void Enemy::Attack() {
    if (!MainManager::bossfight) {
        if (_animator) _animator->set_trigger("attack");
        return;
    }
    const float d = distance_to_hero();
    if (d >= kBossKeepApart && d <= kBossStrikeWindow) {
        getback = getclose = false;
        if (_animator) _animator->set_trigger("attack");
    } else if (d < kBossStrikeWindow) {
        getback = true;  // too close: stand off, the next turn strikes
    } else {
        getclose = true;  // too far: walk in and strike within reach
    }
    wake(engine::hook::kUpdate);
}

void Enemy::FinishedAttacking() {
    engine::log_line("Enemy Finsihed Attacking");
    if (distance_to_hero() < keep_apart_distance()) getback = true;
    wake(engine::hook::kUpdate);
    if (!Player) return;
    if (Player->CheckDeath()) return;  // the hero's fall ends the game
    if (PatterDrawerNew* d = drawer()) d->Enable_DrawArea();
}

void Enemy::Anim_Attack() {
    if (Player) Player->Getting_Hit();
}

void Enemy::Anim_Attack2() {
    if (Player) Player->Getting_Hit();
}

void Enemy::Anim_Boss_Kick_Death() {
    if (Player) Player->Getting_Death();
}

void Enemy::anim_Play_PunchSound() {
    if (AudioManager::Instance) AudioManager::Instance->Play_SFX_Punch();
}

// ---------------------------------------------------------------- hits and death

void Enemy::Getting_Hit() {
    ReduceHealth();
    anim_random_hurt();
}

void Enemy::ReduceHealth() {
    PatterDrawerNew* d = drawer();
    const bool rage = Player && Player->rage;
    const int damage = hit_damage(rage);
    if (d && rage) d->Show_Damage_Rage(damage);
    if (d && !rage) d->Show_Damage(damage);
    hp -= damage;
    if (d) d->UpdateEnemy_Health();
}

void Enemy::anim_random_hurt() {
    if (Player && Player->rage) {
        play_rage_fx();
        play_fx(HitFx_Hard);
    } else {
        play_fx(HitFx);
    }
    play_state(kHurtStates[static_cast<std::size_t>(scene().random.range(0, 3))]);
    shake("PlayerHit");
}

void Enemy::Getting_Killed() {
    Death_Animation();
}

void Enemy::Death_Animation() {
    if (cam)
        if (auto* flow = cam->get_component<MainManager>()) ++flow->current_killed_enemy;
    if (auto* roster = object().get_component_in_parent<LevelManagerNew>())
        roster->EnemyDown(object());
    dead = true;
    OutlineMe::Switch(object(), false);
    scene().time_owner.hold_for(kHitStopRequest, kHitStopScale,
                                MainManager::bossfight ? kBossHitStopSeconds : kHitStopSeconds);
    if (PatterDrawerNew* d = drawer()) d->Show_Damage_death(hp);
    if (Player && Player->rage) play_rage_fx();
    play_fx(DeathFX);
    const std::string state = death_state_for(PatterDrawerNew::attack_name);
    if (!state.empty()) play_state(state);
}

void Enemy::Death_Simple() {
    dead = true;
    OutlineMe::Switch(object(), false);
    play_state("KnockDown_Back_ver_A");
}

std::string Enemy::death_state_for(const std::string& attack) {
    for (const DeathMatch& m : kDeaths)
        if (attack == m.attack) return m.state;
    return {};
}

// ---------------------------------------------------------------- helpers

PatterDrawerNew* Enemy::drawer() const {
    return cam ? drawer_.get(cam->object()) : nullptr;
}

void Enemy::shake(const char* preset) const {
    if (cam)
        if (auto* framing = cam->get_component<core::CameraFraming>()) framing->Shake(preset);
}

void Enemy::play_rage_fx() {
    play_fx(scene().random.range(0, 2) == 0 ? RageHitFx_1 : RageHitFx_2);
}

void Enemy::play_state(const std::string& state) {
    if (!_animator) return;
    _animator->rebind();
    _animator->play(state, 0, 0);
}

// ---------------------------------------------------------------- behaviours

namespace {
// Registered as the program loads: controller files are read, and checked, before any world
// registers its components.
const bool kBehavioursRegistered = [] {
    engine::AnimationController::register_behaviour<EnemyFinishedAttacking>(
        "EnemyFinishedAttacking");
    engine::AnimationController::register_behaviour<WeavingBehaviour>("WeavingBehaviour");
    return true;
}();
}  // namespace

void EnemyFinishedAttacking::on_state_exit(engine::AnimationController& c, const std::string&) {
    if (auto* e = c.get_component<Enemy>()) e->FinishedAttacking();
}

void WeavingBehaviour::on_state_enter(engine::AnimationController& c, const std::string&) {
    if (auto* e = c.get_component<Enemy>()) {
        e->getclose = true;
        e->wake(engine::hook::kUpdate);
    }
}

void WeavingBehaviour::on_state_exit(engine::AnimationController& c, const std::string&) {
    if (auto* e = c.get_component<Enemy>()) e->getclose = false;
}

PlayerController* Enemy::hero() const {
    return Player.get();
}
