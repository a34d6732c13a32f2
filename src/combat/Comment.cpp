#include "combat/Comment.hpp"

#include "presentation/AudioManager.hpp"

Comment::Comment() {
    register_operation("_Comment", [this] { _Comment(); });
}

void Comment::_Comment() {
    if (auto* anim = get_component<engine::AnimationController>()) anim->set_trigger("go");
    if (TimerParent && TimerParent->active_self()) {
        const float left = TimerProgressBar ? TimerProgressBar->transform().local_scale().x : 0;
        // Beaten with a third or more of the time left: perfect (the rage meter, which comes
        // with the health bars, takes two bars from 0.66 on, one below). A late trace gets no
        // comment and no sound.
        if (left >= 0.33f) Random_Perfect_Comment();
        return;
    }
    Random_Good_Comment();
    // A correct code without a countdown ends rage mode, which comes with the hero.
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
