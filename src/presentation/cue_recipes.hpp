#pragma once
// The game's sound cues, synthesized at start-up: no sample files ship with the game.
// Every clip is deterministic (noise comes from fixed seeds), short-enveloped so it starts and
// ends without a click, and normalized to a peak near 0.7 so layered cues leave headroom.

#include <map>
#include <string>
#include <vector>

#include "engine/audio.hpp"

namespace presentation {

// All cue clips, in a fixed order. Names:
//   pop, error, correct, star, win_sfx, win_music, start, fire_loop (loops), boss_laugh,
//   boss_1, boss_2, boss_3, morph, player_death, buff, teleport,
//   swoosh_1..3, punch_1..3, hit_ground_1..2, object_hit_ground_1..2,
//   enemy_scream_1..2, medium_attack_voice_1..2, short_attack_voice_1..2
std::vector<engine::ClipPtr> make_cue_clips(int sample_rate = 44100);

// The same clips keyed by name.
std::map<std::string, engine::ClipPtr> make_cue_clip_map(int sample_rate = 44100);

}  // namespace presentation
