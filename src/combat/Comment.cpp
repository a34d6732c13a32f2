#include "combat/Comment.hpp"

#include "combat/PlayerController.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "combat/RageManager.hpp"

#include "presentation/AudioManager.hpp"

Comment::Comment() {
    register_operation("_Comment", [this] { _Comment(); });
}

void Comment::_Comment() {
    if (auto* anim = get_component<engine::AnimationController>()) anim->set_trigger("go");
    if (TimerParent && TimerParent->active_self()) {
        // The share of the countdown still left: two bars for a fast trace, one for a fair
        // one; a late trace gets no comment and no sound.
        const float x = TimerProgressBar ? TimerProgressBar->transform().local_scale().x : 0;
        if (x >= 0.66f) {
            if (rageManager) rageManager->AddTwo();
            Random_Perfect_Comment();
        } else if (x >= 0.33f) {
            if (rageManager) rageManager->AddOne();
            Random_Perfect_Comment();
        }
        return;
    }
    Random_Good_Comment();
    // A correct code without a countdown ends rage mode.
    if (playerHealthbar && hero_raging()) playerHealthbar->StopRage();
}

bool Comment::hero_raging() const {
    return playerHealthbar && playerHealthbar->Player && playerHealthbar->Player->rage;
}

void Comment::say(const std::string& gradient, const std::vector<std::string>& texts, bool rising) {
    if (comment_txt && !texts.empty()) {
        comment_txt->gradient_preset = gradient;
        comment_txt->text = texts[static_cast<std::size_t>(
            scene().random.range(0, static_cast<int>(texts.size())))];
    }
    // Perfect comments in a row climb the ladder; a good one starts it again.
    if (AudioManager::Instance && AudioManager::Instance->CorrectSFX) {
        engine::AudioSource& sfx = *AudioManager::Instance->CorrectSFX;
        sfx.set_pitch(rising ? sfx.pitch() + 0.1f : 1.0f);
        sfx.play();
    }
}

void Comment::Random_Perfect_Comment() {
    say(perfectGradient, perfect_comments, true);
}

void Comment::Random_Good_Comment() {
    say(goodGradient, good_comments, false);
}
