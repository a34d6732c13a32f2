/*
 * Ties the combat classes and their members to the names used in level data, so that components
 * can be filled in from it. Plain values, references to objects, references to components and
 * templates are each registered through their own call. Where a value has limits, a validator goes
 * with the field: it returns nothing for a good value and a message for a bad one. The names are
 * separate strings, so renaming a member in C++ leaves the data name as it was, and changing a
 * string breaks the files that use it.
 */
#include "combat/register.hpp"

#include "combat/Comment.hpp"
#include "combat/CommentPanelWorldPosition.hpp"
#include "combat/Enemy.hpp"
#include "combat/EnemyController.hpp"
#include "combat/EnemyRange.hpp"
#include "combat/LevelManager.hpp"
#include "combat/LevelManagerNew.hpp"
#include "combat/PlayerController.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "combat/RageManager.hpp"
#include "core/pattern_code.hpp"
#include "flow/MainManager.hpp"

namespace combat {

namespace {

// A pattern group: one to three codes a player can trace (or none, for an unused group).
std::optional<std::string> check_group(const std::vector<std::string>& codes) {
    // An empty group passes this check and the loop below, which is how an unused group is
    // accepted.
    if (codes.size() > 3) {
        std::string shown = "[";
        // shown starts as a single bracket, so its size is above 1 only after the first code, and
        // the comma goes between codes but not before the first.
        for (const std::string& c : codes)
            shown += (shown.size() > 1 ? "," : "") + engine::quote_text(c);
        return shown + "]: expected one to three codes";
    }
    // Stops at the first bad code and gives its position counted from 0, so a fault in the second
    // code is reported as [1].
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (auto why = core::validate_code(codes[i]))
            return "[" + std::to_string(i) + "]: " + engine::quote_text(codes[i]) + ": " + *why;
    return std::nullopt;
}

// A duel's tuning: 0 (the scene's own) up to `high`.
engine::Validator<float> in_range(float low, float high, const char* what) {
    // The lambda outlives this call and keeps what as a bare pointer, so callers must pass text
    // that lives as long, such as a string literal.
    return [low, high, what](const float& v) -> std::optional<std::string> {
        // Both ends are allowed. A NaN fails both comparisons and is therefore refused.
        if (v >= low && v <= high) return std::nullopt;
        return engine::number_text(v) + ": expected " + what + " from " + engine::number_text(low) +
               " to " + engine::number_text(high);
    };
}

}  // namespace

void register_components(engine::ComponentRegistry& r) {
    // Each of the five pattern groups is checked on its own by check_group; Max_Number_of_Patterns
    // is not compared with the groups that are filled.
    r.add<Enemy>("Enemy")
        .field("EnemyName", &Enemy::EnemyName)
        .field("Max_Number_of_Patterns", &Enemy::Max_Number_of_Patterns)
        .field<std::vector<std::string>>("Pattern1", &Enemy::Pattern1, check_group)
        .field<std::vector<std::string>>("Pattern2", &Enemy::Pattern2, check_group)
        .field<std::vector<std::string>>("Pattern3", &Enemy::Pattern3, check_group)
        .field<std::vector<std::string>>("Pattern4", &Enemy::Pattern4, check_group)
        .field<std::vector<std::string>>("Pattern5", &Enemy::Pattern5, check_group)
        .field("walk_backwards_speed", &Enemy::walk_backwards_speed)
        .component_ref("HitFx", &Enemy::HitFx)
        .component_ref("DeathFX", &Enemy::DeathFX)
        .component_ref("HitFx_Hard", &Enemy::HitFx_Hard)
        .component_ref("RageHitFx_1", &Enemy::RageHitFx_1)
        .component_ref("RageHitFx_2", &Enemy::RageHitFx_2);
    r.add<EnemyController>("EnemyController");
    // The upper limits are constants of EnemyRange, so the check and its message follow them when
    // they change.
    r.add<EnemyRange>("EnemyRange")
        .field("Boss", &EnemyRange::Boss)
        .field<float>("duel_speed", &EnemyRange::duel_speed,
                      in_range(0, EnemyRange::kMaxDuelSpeed, "a drain per frame"))
        .field<float>("duel_reward", &EnemyRange::duel_reward,
                      in_range(0, EnemyRange::kMaxDuelReward, "a gain per swipe"));
    r.add<LevelManagerNew>("LevelManagerNew")
        .object_ref_list("Enemies", &LevelManagerNew::Enemies)
        .object_ref("Boss", &LevelManagerNew::Boss);
    r.add<LevelManager>("LevelManager")
        .object_ref_list("Enemies", &LevelManager::Enemies)
        .object_ref("Player", &LevelManager::Player);
    // The data name here is playerHealthbar with a small b, while PlayerController and RageManager
    // spell theirs playerHealthBar.
    r.add<Comment>("Comment")
        .component_ref("comment_txt", &Comment::comment_txt)
        .component_ref("TimerProgressBar", &Comment::TimerProgressBar)
        .object_ref("TimerParent", &Comment::TimerParent)
        .field("good_comments", &Comment::good_comments)
        .field("perfect_comments", &Comment::perfect_comments)
        .component_ref("playerHealthbar", &Comment::playerHealthbar)
        .component_ref("rageManager", &Comment::rageManager);
    // PlayerHealthBar and playerHealthBar are two fields that differ only in their first letter:
    // the first takes the bar's scene object, the second the component on it. Swapping them in
    // data gives the wrong kind of reference.
    r.add<PlayerController>("PlayerController")
        .component_ref("Katana", &PlayerController::Katana)
        .component_ref("Katana_Damage", &PlayerController::Katana_Damage)
        .object_ref("PlayerHealthBar", &PlayerController::PlayerHealthBar)
        .component_ref("PlayerHitFX", &PlayerController::PlayerHitFX)
        .component_ref("PlayerDeathFX", &PlayerController::PlayerDeathFX)
        .template_field("MinusAmountPrefab", &PlayerController::MinusAmountPrefab)
        .template_field("PlusTwentyPrefab", &PlayerController::PlusTwentyPrefab)
        .component_ref("PlayerCommentPanel", &PlayerController::PlayerCommentPanel)
        .component_ref("mainManager", &PlayerController::mainManager)
        .component_ref("playerHealthBar", &PlayerController::playerHealthBar);
    // The full health is not a field: start takes it from Player, so that reference has to be set
    // before start runs.
    r.add<PlayerHealthBar>("PlayerHealthBar")
        .component_ref("_Healthbar", &PlayerHealthBar::_Healthbar)
        .component_ref("txt_hp", &PlayerHealthBar::txt_hp)
        .component_ref("name_txt", &PlayerHealthBar::name_txt)
        .component_ref("Player", &PlayerHealthBar::Player)
        .object_ref("NameBg", &PlayerHealthBar::NameBg)
        .object_ref("UIFireLoop", &PlayerHealthBar::UIFireLoop)
        .object_ref("FireTrail", &PlayerHealthBar::FireTrail)
        .object_ref("FireTrail_punch1", &PlayerHealthBar::FireTrail_punch1)
        .object_ref("FireTrail_punch2", &PlayerHealthBar::FireTrail_punch2)
        .component_ref("Light", &PlayerHealthBar::Light)
        .object_ref("RagePanel", &PlayerHealthBar::RagePanel)
        .component_ref("rageManager", &PlayerHealthBar::rageManager);
    // Its full health is likewise left out, since it arrives through ResetHealth.
    r.add<EnemyHealthBar>("EnemyHealthBar")
        .component_ref("_EnemyHealthBar", &EnemyHealthBar::_EnemyHealthBar)
        .component_ref("EnemyHealth", &EnemyHealthBar::EnemyHealth);
    // The count and the raging flag are running state and are not offered to data. The five bars
    // are set in code, by rage_meter in fight_panel.cpp.
    r.add<RageManager>("RageManager")
        .object_ref("FireRage", &RageManager::FireRage)
        .object_ref("PlusAmount", &RageManager::PlusAmount)
        .object_ref("ProgressBar", &RageManager::ProgressBar)
        .component_ref("playerHealthBar", &RageManager::playerHealthBar);
    r.add<CommentPanelWorldPosition>("CommentPanelWorldPosition")
        .object_ref("Enemy_to_Follow", &CommentPanelWorldPosition::Enemy_to_Follow)
        .component_ref("canvas", &CommentPanelWorldPosition::canvas);
}

}  // namespace combat
