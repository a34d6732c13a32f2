#pragma once
// The one place every sound of the game comes from: one audio source per cue, and for the cues
// that vary, a list of clips to pick from at random. The first manager created lives for the
// whole run (it survives scene loads); later copies remove themselves, so the sources and their
// current pitches carry over from the menu through every level and retry.

#include <vector>

#include "engine/audio.hpp"
#include "engine/audio_source.hpp"
#include "engine/handle.hpp"
#include "engine/scene.hpp"

class AudioManager : public engine::Component {
public:
    // The live manager; reads empty until the first one is created.
    static engine::Ref<AudioManager> Instance;

    using Source = engine::Ref<engine::AudioSource>;
    using ClipList = std::vector<engine::ClipPtr>;

    Source SFX_Teleportation;
    ClipList _SFX_Teleportation;
    Source SFX_Object_Hit_Ground;
    ClipList _SFX_Object_Hit_Ground;
    Source SFX_Enemy_Hit_Ground;
    ClipList _SFX_Enemy_Hit_Ground;
    Source SFX_Katana_Swoosh;
    ClipList _SFX_Katana_Swoosh;
    Source SFX_EnemyScream;
    ClipList _SFX_EnemyScream;
    Source SFX_MediumAttack_MaleVoice;
    ClipList _SFX_MediumAttack_MaleVoice;
    Source SFX_ShortAttack_MaleVoice;
    ClipList _SFX_ShortAttack_MaleVoice;
    Source WinMusic;
    Source WinSFX;
    Source PopSFX;
    Source ErrorSFX;
    Source SFX_Punch;
    ClipList _SFX_Punch;
    Source CorrectSFX;
    Source FireLoopSFX;
    Source StartSFX;
    Source BossLaughSFX;
    Source BossSFX1;
    Source BossSFX2;
    Source BossSFX3;
    Source CompleteMorph;
    Source PlayerDeathSFX;
    Source BuffSFX;
    // A star landing on the win screen; its pitch climbs with each star.
    Source StarSFX;

    AudioManager();

    void on_create() override;

    // Varied cues: a random clip of the cue's list, layered over what the source is sounding.
    void Play_SFX_Teleportation();
    void Play_SFX_ObjectHitGround();
    void Play_SFX_EnemyHitGround();
    void Play_SFX_KatanaSwoosh();
    void Play_SFX_EnemyScream();
    void Play_SFX_MediumAttack_MaleVoice();
    void Play_SFX_ShortAttack_MaleVoice();
    void Play_SFX_Punch();

    // Plain cues: the source's own clip from its start; a cue still sounding restarts.
    void Play_Win_Music();
    void Play_Win_SFX();
    void Play_Pop_SFX();
    void Play_Error_SFX();
    void Play_Correct_SFX();
    void Play_FireLoop_SFX();
    void Stop_FireLoop_SFX();
    void Play_Start_SFX();
    void Play_BossLaugh_SFX();
    void Play_Boss1_SFX();
    void Play_Boss2_SFX();
    void Play_Boss3_SFX();
    void Play_CompleteMorph_SFX();
    void Play_PlayerDeath_SFX();
    void PLay_BuffSFX();
    void Play_Star_SFX();

private:
    void play_one_shot_cue(const Source& source, const ClipList& clips, const char* cue);
    void play_plain_cue(const Source& source, const char* cue);
};
