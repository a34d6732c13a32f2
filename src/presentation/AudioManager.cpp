/*
 * Plays sounds through two helpers: one draws a random clip and layers it on the cue's source, the
 * other starts the source's own clip. The constructor registers the cues as named operations, and
 * on_create then settles which manager is Instance. Callers come in by operation name or through
 * Instance, and both ways end in the same public methods.
 */
#include "presentation/AudioManager.hpp"

#include <string>

#include "engine/log.hpp"

engine::Ref<AudioManager> AudioManager::Instance;

// Registration happens here, before on_create has decided which copy stays, so a later copy
// registers its operations too. The lambdas capture this and must not be called once the manager
// is gone.
AudioManager::AudioManager() {
    // Animation events and interface controls reach the cues by name.
    register_operation("Play_SFX_Teleportation", [this] { Play_SFX_Teleportation(); });
    register_operation("Play_SFX_ObjectHitGround", [this] { Play_SFX_ObjectHitGround(); });
    register_operation("Play_SFX_EnemyHitGround", [this] { Play_SFX_EnemyHitGround(); });
    register_operation("Play_SFX_KatanaSwoosh", [this] { Play_SFX_KatanaSwoosh(); });
    register_operation("Play_SFX_EnemyScream", [this] { Play_SFX_EnemyScream(); });
    register_operation("Play_SFX_MediumAttack_MaleVoice",
                       [this] { Play_SFX_MediumAttack_MaleVoice(); });
    register_operation("Play_SFX_ShortAttack_MaleVoice",
                       [this] { Play_SFX_ShortAttack_MaleVoice(); });
    register_operation("Play_Win_Music", [this] { Play_Win_Music(); });
    register_operation("Play_Win_SFX", [this] { Play_Win_SFX(); });
    register_operation("Play_Pop_SFX", [this] { Play_Pop_SFX(); });
    register_operation("Play_Error_SFX", [this] { Play_Error_SFX(); });
    register_operation("Play_SFX_Punch", [this] { Play_SFX_Punch(); });
    register_operation("Play_Correct_SFX", [this] { Play_Correct_SFX(); });
    register_operation("Play_Star_SFX", [this] { Play_Star_SFX(); });
    register_operation("Play_FireLoop_SFX", [this] { Play_FireLoop_SFX(); });
    register_operation("Stop_FireLoop_SFX", [this] { Stop_FireLoop_SFX(); });
    register_operation("Play_Start_SFX", [this] { Play_Start_SFX(); });
    register_operation("Play_BossLaugh_SFX", [this] { Play_BossLaugh_SFX(); });
    register_operation("Play_Boss1_SFX", [this] { Play_Boss1_SFX(); });
    register_operation("Play_Boss2_SFX", [this] { Play_Boss2_SFX(); });
    register_operation("Play_Boss3_SFX", [this] { Play_Boss3_SFX(); });
    register_operation("Play_CompleteMorph_SFX", [this] { Play_CompleteMorph_SFX(); });
    register_operation("Play_PlayerDeath_SFX", [this] { Play_PlayerDeath_SFX(); });
    // The capital L is part of the operation name, and callers that go by name depend on this
    // spelling.
    register_operation("PLay_BuffSFX", [this] { PLay_BuffSFX(); });
}

void AudioManager::on_create() {
    // An empty Instance lets this manager take the role. The comparison with this keeps the holder
    // from destroying itself should on_create run on it again.
    if (Instance && Instance.get() != this) {
        // A reloaded scene brings its own copy; the first manager keeps serving, with its
        // sources' current pitches.
        scene().destroy(object());
        return;
    }
    // Reached only by the manager that serves; a later copy has returned above, so it neither
    // replaces Instance nor asks to be kept.
    Instance = this;
    scene().keep_on_load(object());
}

// The cue text serves the error messages only. The source is checked before the list, so when both
// are missing only the source is reported.
void AudioManager::play_one_shot_cue(const Source& source, const ClipList& clips, const char* cue) {
    // A missing source or an empty list is a fault of the scene set-up: say so and stay silent
    // rather than take the game down.
    if (!source) {
        engine::log_error(std::string("AudioManager: ") + cue + " has no audio source");
        return;
    }
    // This has to come before the draw, because an empty list has no valid index to pick.
    if (clips.empty()) {
        engine::log_error(std::string("AudioManager: _") + cue + " has no clips");
        return;
    }
    // Relies on the integer range leaving out its upper bound: with three clips the draw gives 0,
    // 1 or 2, and a 3 would read past the end. The draw uses the scene's shared random stream, so
    // playing a cue also moves on the numbers that FireOffset and others get.
    int index = scene().random.range(0, static_cast<int>(clips.size()));
    source->play_one_shot(clips[static_cast<std::size_t>(index)], 1.0f);
}

// Checks only the source, since the clip to play belongs to the source and not to this class.
void AudioManager::play_plain_cue(const Source& source, const char* cue) {
    if (!source) {
        engine::log_error(std::string("AudioManager: ") + cue + " has no audio source");
        return;
    }
    source->play();
}

// For the varied cues the member with the leading underscore is the clip list and the one without
// is the source. The text is the source's name, and the helper adds the underscore when it reports
// an empty list.
void AudioManager::Play_SFX_Teleportation() {
    play_one_shot_cue(SFX_Teleportation, _SFX_Teleportation, "SFX_Teleportation");
}
void AudioManager::Play_SFX_ObjectHitGround() {
    play_one_shot_cue(SFX_Object_Hit_Ground, _SFX_Object_Hit_Ground, "SFX_Object_Hit_Ground");
}
void AudioManager::Play_SFX_EnemyHitGround() {
    play_one_shot_cue(SFX_Enemy_Hit_Ground, _SFX_Enemy_Hit_Ground, "SFX_Enemy_Hit_Ground");
}
void AudioManager::Play_SFX_KatanaSwoosh() {
    play_one_shot_cue(SFX_Katana_Swoosh, _SFX_Katana_Swoosh, "SFX_Katana_Swoosh");
}
void AudioManager::Play_SFX_EnemyScream() {
    play_one_shot_cue(SFX_EnemyScream, _SFX_EnemyScream, "SFX_EnemyScream");
}
void AudioManager::Play_SFX_MediumAttack_MaleVoice() {
    play_one_shot_cue(SFX_MediumAttack_MaleVoice, _SFX_MediumAttack_MaleVoice,
                      "SFX_MediumAttack_MaleVoice");
}
void AudioManager::Play_SFX_ShortAttack_MaleVoice() {
    play_one_shot_cue(SFX_ShortAttack_MaleVoice, _SFX_ShortAttack_MaleVoice,
                      "SFX_ShortAttack_MaleVoice");
}
void AudioManager::Play_SFX_Punch() {
    play_one_shot_cue(SFX_Punch, _SFX_Punch, "SFX_Punch");
}

void AudioManager::Play_Win_Music() {
    play_plain_cue(WinMusic, "WinMusic");
}
// Pitch is not touched here: whoever raises it for each star sets it on StarSFX itself before the
// call.
void AudioManager::Play_Star_SFX() {
    play_plain_cue(StarSFX, "StarSFX");
}
void AudioManager::Play_Win_SFX() {
    play_plain_cue(WinSFX, "WinSFX");
}
void AudioManager::Play_Pop_SFX() {
    play_plain_cue(PopSFX, "PopSFX");
}
void AudioManager::Play_Error_SFX() {
    play_plain_cue(ErrorSFX, "ErrorSFX");
}
void AudioManager::Play_Correct_SFX() {
    play_plain_cue(CorrectSFX, "CorrectSFX");
}
// The fire loop's clip loops, so it sounds until stopped.
void AudioManager::Play_FireLoop_SFX() {
    play_plain_cue(FireLoopSFX, "FireLoopSFX");
}
// Makes its own source check, because play_plain_cue can only start a source.
void AudioManager::Stop_FireLoop_SFX() {
    if (!FireLoopSFX) {
        engine::log_error("AudioManager: FireLoopSFX has no audio source");
        return;
    }
    FireLoopSFX->stop();
}
void AudioManager::Play_Start_SFX() {
    play_plain_cue(StartSFX, "StartSFX");
}
void AudioManager::Play_BossLaugh_SFX() {
    play_plain_cue(BossLaughSFX, "BossLaughSFX");
}
void AudioManager::Play_Boss1_SFX() {
    play_plain_cue(BossSFX1, "BossSFX1");
}
void AudioManager::Play_Boss2_SFX() {
    play_plain_cue(BossSFX2, "BossSFX2");
}
void AudioManager::Play_Boss3_SFX() {
    play_plain_cue(BossSFX3, "BossSFX3");
}
void AudioManager::Play_CompleteMorph_SFX() {
    play_plain_cue(CompleteMorph, "CompleteMorph");
}
void AudioManager::Play_PlayerDeath_SFX() {
    play_plain_cue(PlayerDeathSFX, "PlayerDeathSFX");
}
void AudioManager::PLay_BuffSFX() {
    play_plain_cue(BuffSFX, "BuffSFX");
}
