#pragma once
// What a level file must hold beyond well-formed fields: a roster on its root that can be won
// (every enemy listed once, each able to die), enemies whose pattern groups run without a gap
// from the first, each with the controller and the encounter trigger a fight needs, placed one
// after the other across the hero's path; and controllers whose attacks end by themselves.

#include <string>
#include <vector>

#include "engine/animation_def.hpp"
#include "engine/scene.hpp"

namespace content {

// The problems of a level built under `root`, each one line starting with `shown` (the file as
// the game names it). Empty when the level can be played and won.
std::vector<std::string> check_level(const engine::SceneObject& root, const std::string& shown);

// The hero's controller must hold every attack state the rotations name, and their clips must
// deal what the attack choice counts on: three damage events for an ordinary attack (never a
// kill by surprise) and one kill event for a finishing attack (it always kills).
std::vector<std::string> check_hero_controller(const engine::ControllerDef& hero,
                                               const std::string& shown);

// Every state that ends an attack when it is left (its behaviour tells the game the attack is
// over) must be left by itself: played at a speed above 0, with a transition that waits only
// for its clip, soon enough, and not in a cycle of transitions that can fire frame after frame.
std::vector<std::string> check_attack_states(const engine::ControllerDef& def,
                                             const std::string& shown);

}  // namespace content
