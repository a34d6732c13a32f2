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

// The enemy slots and the encounter track's markers of the fight's interface: a level with more
// ordinary enemies than this would step past them.
inline constexpr int kTrackSlots = 6;

// The problems of a level built under `root`, each one line starting with `shown` (the file as
// the game names it). Empty when the level can be played and won.
std::vector<std::string> check_level(const engine::SceneObject& root, const std::string& shown);

// The level files of a content directory, as paths below it ("Chapters/Chapter 1/Level_4.json"):
// every file must be one the game loads (chapter 1 to 3, level 1 to 10, named as the game names
// it), and a chapter that holds any level holds all ten, since a win leads to the next number.
std::vector<std::string> check_level_numbers(const std::vector<std::string>& files);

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
