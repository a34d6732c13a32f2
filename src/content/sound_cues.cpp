// The sound-cue manager's object: one audio source per cue with its synthesized clips.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/names.hpp"
#include "content/panels.hpp"
#include "engine/audio_source.hpp"
#include "engine/log.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/cue_recipes.hpp"

namespace content {

namespace {

// Every scene reload wires a fresh manager copy: build the clips once and share them. Their
// sound is made only when first needed (see prepare_sound_cues).
const std::map<std::string, engine::ClipPtr>& cue_clips() {
    static const std::map<std::string, engine::ClipPtr> clips = presentation::make_cue_clip_map();
    return clips;
}

engine::ClipPtr clip_named(const std::string& name) {
    const auto& clips = cue_clips();
    auto it = clips.find(name);
    if (it == clips.end()) {
        engine::log_error("sound cues: no synthesized clip \"" + name + "\"");
        return nullptr;
    }
    return it->second;
}

// Music sits under the effects so cues stay readable over it; the fire loop runs for a whole
// rage mode and must not tire the ear.
constexpr float kEffectVolume = 0.9f;
constexpr float kMusicVolume = 0.5f;
constexpr float kFireLoopVolume = 0.6f;

struct Cue {
    const char* field;
    AudioManager::Source AudioManager::*source;
    AudioManager::ClipList AudioManager::*list;  // null for a plain cue
    std::vector<const char*> clips;              // a plain cue's own clip, or the list
    float volume;
};

}  // namespace

void prepare_sound_cues() {
    for (const auto& [name, clip] : cue_clips())
        clip->data();
}

bool provide_sound_cue(std::string_view name, std::vector<float> samples) {
    const auto& clips = cue_clips();
    auto it = clips.find(std::string(name));
    return it != clips.end() && it->second->provide(std::move(samples));
}

std::string_view prepare_next_sound_cue() {
    for (const auto& [name, clip] : cue_clips())
        if (!clip->ready()) {
            clip->data();
            return name;
        }
    return {};
}

AudioManager& build_sound_cues(engine::Scene& scene) {
    engine::SceneObject& audio_object = scene.create_object(names::kAudioManager);
    using M = AudioManager;
    static const Cue cues[] = {
        {"SFX_Teleportation",
         &M::SFX_Teleportation,
         &M::_SFX_Teleportation,
         {"teleport"},
         kEffectVolume},
        {"SFX_Object_Hit_Ground",
         &M::SFX_Object_Hit_Ground,
         &M::_SFX_Object_Hit_Ground,
         {"object_hit_ground_1", "object_hit_ground_2"},
         kEffectVolume},
        {"SFX_Enemy_Hit_Ground",
         &M::SFX_Enemy_Hit_Ground,
         &M::_SFX_Enemy_Hit_Ground,
         {"hit_ground_1", "hit_ground_2"},
         kEffectVolume},
        {"SFX_Katana_Swoosh",
         &M::SFX_Katana_Swoosh,
         &M::_SFX_Katana_Swoosh,
         {"swoosh_1", "swoosh_2", "swoosh_3"},
         kEffectVolume},
        {"SFX_EnemyScream",
         &M::SFX_EnemyScream,
         &M::_SFX_EnemyScream,
         {"enemy_scream_1", "enemy_scream_2"},
         kEffectVolume},
        {"SFX_MediumAttack_MaleVoice",
         &M::SFX_MediumAttack_MaleVoice,
         &M::_SFX_MediumAttack_MaleVoice,
         {"medium_attack_voice_1", "medium_attack_voice_2"},
         kEffectVolume},
        {"SFX_ShortAttack_MaleVoice",
         &M::SFX_ShortAttack_MaleVoice,
         &M::_SFX_ShortAttack_MaleVoice,
         {"short_attack_voice_1", "short_attack_voice_2"},
         kEffectVolume},
        {"WinMusic", &M::WinMusic, nullptr, {"win_music"}, kMusicVolume},
        {"WinSFX", &M::WinSFX, nullptr, {"win_sfx"}, kEffectVolume},
        {"PopSFX", &M::PopSFX, nullptr, {"pop"}, kEffectVolume},
        {"ErrorSFX", &M::ErrorSFX, nullptr, {"error"}, kEffectVolume},
        {"SFX_Punch",
         &M::SFX_Punch,
         &M::_SFX_Punch,
         {"punch_1", "punch_2", "punch_3"},
         kEffectVolume},
        {"CorrectSFX", &M::CorrectSFX, nullptr, {"correct"}, kEffectVolume},
        {"FireLoopSFX", &M::FireLoopSFX, nullptr, {"fire_loop"}, kFireLoopVolume},
        {"StartSFX", &M::StartSFX, nullptr, {"start"}, kEffectVolume},
        {"BossLaughSFX", &M::BossLaughSFX, nullptr, {"boss_laugh"}, kEffectVolume},
        {"BossSFX1", &M::BossSFX1, nullptr, {"boss_1"}, kEffectVolume},
        {"BossSFX2", &M::BossSFX2, nullptr, {"boss_2"}, kEffectVolume},
        {"BossSFX3", &M::BossSFX3, nullptr, {"boss_3"}, kEffectVolume},
        {"CompleteMorph", &M::CompleteMorph, nullptr, {"morph"}, kEffectVolume},
        {"PlayerDeathSFX", &M::PlayerDeathSFX, nullptr, {"player_death"}, kEffectVolume},
        {"BuffSFX", &M::BuffSFX, nullptr, {"buff"}, kEffectVolume},
        {"StarSFX", &M::StarSFX, nullptr, {"star"}, kEffectVolume},
    };

    // The sources sit beneath the manager's object: only that object outlives scene loads.
    std::vector<engine::AudioSource*> sources;
    std::vector<AudioManager::ClipList> lists;
    for (const Cue& cue : cues) {
        auto& source = audio_object.create_child(cue.field).add_component<engine::AudioSource>();
        source.volume = cue.volume;
        // The fire loop runs for as long as rage mode lasts.
        source.loop = cue.source == &M::FireLoopSFX;
        // The tone ladders of the pop, praise and buff cues count up from pitch 1.
        source.set_pitch(1);
        AudioManager::ClipList list;
        for (const char* name : cue.clips)
            if (engine::ClipPtr clip = clip_named(name)) list.push_back(clip);
        // A varied cue's source still carries a clip of its own, so playing it directly sounds.
        if (!list.empty()) source.clip = list.front();
        sources.push_back(&source);
        lists.push_back(std::move(list));
    }

    // Added last, after its sources exist. Its creation only looks at Instance, so filling the
    // fields right after is safe even outside a build scope, where creation runs at once.
    auto& manager = audio_object.add_component<AudioManager>();
    for (std::size_t i = 0; i < std::size(cues); ++i) {
        manager.*(cues[i].source) = sources[i];
        if (cues[i].list) manager.*(cues[i].list) = std::move(lists[i]);
    }
    return manager;
}

}  // namespace content
