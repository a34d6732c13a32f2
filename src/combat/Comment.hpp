#pragma once
// The praise comment after each correct code: "good" when no countdown ran, "perfect" when it
// was beaten with time to spare, with the correct-answer sound on a rising ladder.

#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

class PlayerHealthBar;
class RageManager;

class Comment : public engine::Component {
public:
    engine::Ref<engine::UiText> comment_txt;
    engine::Ref<engine::UiRect> TimerProgressBar;
    engine::Ref<engine::SceneObject> TimerParent;
    std::vector<std::string> good_comments;
    std::vector<std::string> perfect_comments;
    engine::Ref<PlayerHealthBar> playerHealthbar;
    engine::Ref<RageManager> rageManager;

    Comment();

    void _Comment();
    void Random_Good_Comment();
    void Random_Perfect_Comment();

private:
    std::string goodGradient = "good";
    std::string perfectGradient = "perfect";
    bool hero_raging() const;
    void say(const std::string& gradient, const std::vector<std::string>& texts, bool rising);
};
