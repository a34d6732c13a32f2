/*
 * Tells the engine's component registry which presentation components data may name and which of
 * their members it may fill. register_components walks the types one by one: add ties a name to a
 * C++ type, and the calls chained after it attach that type's fields. Plain values go through
 * field, links to other components or scene objects through component_ref and object_ref, and
 * state that must pass through a function through setter. Colours of four 8-bit channels need a
 * parser of their own, which color32_field supplies to custom.
 */
#include "presentation/register.hpp"

#include "core/outline.hpp"

#include "presentation/AspectRatio.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/CameraLogic.hpp"
#include "presentation/ConfettiFall.hpp"
#include "presentation/CountdownWarning.hpp"
#include "presentation/CursorQVD.hpp"
#include "presentation/DummyScript.hpp"
#include "presentation/FireOffset.hpp"
#include "presentation/NoFogOnCamera.hpp"
#include "presentation/ObjectsCollision.hpp"
#include "presentation/OutlineMe.hpp"
#include "presentation/PauseMenu.hpp"
#include "presentation/Rotate.hpp"
#include "presentation/TimeManager.hpp"
#include "presentation/TimedNotice.hpp"
#include "presentation/WinStars.hpp"

namespace presentation {

namespace {

// A colour of four 8-bit channels: [r, g, b, a] from 0 to 255.
template <class C>
engine::FieldBinder color32_field(Color32 C::*member) {
    // Works in two stages: this outer function checks and converts the JSON once, and the
    // FieldSetter it returns later writes the finished colour into a component. [255, 128, 0, 255]
    // yields a setter holding those four numbers; [255, 128, 0] fails on its size and [256, 0, 0,
    // 255] on its first channel, and both give nullopt with err filled in. err is left untouched
    // on success.
    return [member](const engine::Json& j, std::string& err,
                    const engine::TemplateRegistry&) -> std::optional<engine::FieldSetter> {
        Color32 c;
        bool ok = j.is_array() && j.size() == 4;
        // Testing ok in the loop condition does two jobs: nothing is indexed unless the value is
        // an array of four, and the loop ends at the first bad channel.
        for (std::size_t i = 0; ok && i < 4; ++i) {
            // A fraction such as 0.5 is refused, not rounded. The range is tested on the long
            // long, before the cast to int, so a huge value like 4294967296 is rejected rather
            // than wrapped into a valid channel.
            ok = j[i].is_number_integer() && j[i].get<long long>() >= 0 &&
                 j[i].get<long long>() <= 255;
            if (ok) c.rgba[i] = static_cast<int>(j[i].get<long long>());
        }
        if (!ok) {
            // The message quotes the whole value, not the channel that failed.
            err = engine::quote_json(j) + ": expected [r, g, b, a] from 0 to 255";
            return std::nullopt;
        }
        // The setter runs after this function has returned, so it holds its own copies of the
        // member pointer and the colour.
        return engine::FieldSetter{
            [member, c](engine::Component& comp, engine::TemplateLoadContext&) {
                // The cast is unchecked: the binder must be registered on the same type C whose
                // member it was given, as the OutlineMe entries below do.
                static_cast<C&>(comp).*member = c;
            }};
    };
}

}  // namespace

// The strings are the names data files use and are separate from the C++ identifiers: renaming a
// member here leaves data valid, while changing a string breaks data that still uses the old one.
void register_components(engine::ComponentRegistry& r) {
    // The sources; the clip lists are filled from the synthesized cues.
    r.add<AudioManager>("AudioManager")
        .component_ref("SFX_Teleportation", &AudioManager::SFX_Teleportation)
        .component_ref("SFX_Object_Hit_Ground", &AudioManager::SFX_Object_Hit_Ground)
        .component_ref("SFX_Enemy_Hit_Ground", &AudioManager::SFX_Enemy_Hit_Ground)
        .component_ref("SFX_Katana_Swoosh", &AudioManager::SFX_Katana_Swoosh)
        .component_ref("SFX_EnemyScream", &AudioManager::SFX_EnemyScream)
        .component_ref("SFX_MediumAttack_MaleVoice", &AudioManager::SFX_MediumAttack_MaleVoice)
        .component_ref("SFX_ShortAttack_MaleVoice", &AudioManager::SFX_ShortAttack_MaleVoice)
        .component_ref("WinMusic", &AudioManager::WinMusic)
        .component_ref("WinSFX", &AudioManager::WinSFX)
        .component_ref("PopSFX", &AudioManager::PopSFX)
        .component_ref("ErrorSFX", &AudioManager::ErrorSFX)
        .component_ref("SFX_Punch", &AudioManager::SFX_Punch)
        .component_ref("CorrectSFX", &AudioManager::CorrectSFX)
        .component_ref("FireLoopSFX", &AudioManager::FireLoopSFX)
        .component_ref("StartSFX", &AudioManager::StartSFX)
        .component_ref("BossLaughSFX", &AudioManager::BossLaughSFX)
        .component_ref("BossSFX1", &AudioManager::BossSFX1)
        .component_ref("BossSFX2", &AudioManager::BossSFX2)
        .component_ref("BossSFX3", &AudioManager::BossSFX3)
        .component_ref("CompleteMorph", &AudioManager::CompleteMorph)
        .component_ref("PlayerDeathSFX", &AudioManager::PlayerDeathSFX)
        .component_ref("BuffSFX", &AudioManager::BuffSFX)
        .component_ref("StarSFX", &AudioManager::StarSFX);
    // These members are bound as whole scene objects, unlike the component links of AudioManager
    // above.
    r.add<PauseMenu>("PauseMenu")
        .object_ref("panel", &PauseMenu::panel)
        .object_ref("pause_button", &PauseMenu::pause_button)
        .object_ref("resume_button", &PauseMenu::resume_button)
        .object_ref("restart_button", &PauseMenu::restart_button)
        .object_ref("sound_switch", &PauseMenu::sound_switch)
        .object_ref("vibration_switch", &PauseMenu::vibration_switch);
    // Registered with no fields: data can name the component but has nothing to set on it here.
    r.add<AspectRatio>("AspectRatio");
    r.add<TimeManager>("TimeManager")
        .field("slowdownFactor", &TimeManager::slowdownFactor)
        .field("slowdownLength", &TimeManager::slowdownLength);
    // PlayerTransform is bound as a scene object despite its name.
    r.add<CameraLogic>("CameraLogic")
        .object_ref("PlayerTransform", &CameraLogic::PlayerTransform)
        .field("fixedDistance", &CameraLogic::fixedDistance)
        .field("rotationFactor", &CameraLogic::rotationFactor)
        .field("height", &CameraLogic::height)
        .field("heightFactor", &CameraLogic::heightFactor)
        .field("startRotationAngle", &CameraLogic::startRotationAngle)
        .field("endRotationAngle", &CameraLogic::endRotationAngle)
        .field("finalRotationAngle", &CameraLogic::finalRotationAngle)
        .field("currentHeight", &CameraLogic::currentHeight)
        .field("wantedHeight", &CameraLogic::wantedHeight)
        .field("CameraInclinationValue", &CameraLogic::CameraInclinationValue);
    r.add<NoFogOnCamera>("NoFogOnCamera")
        .field("AllowFog", &NoFogOnCamera::AllowFog)
        .field("FogOn", &NoFogOnCamera::FogOn);
    r.add<FireOffset>("FireOffset");
    r.add<ObjectsCollision>("ObjectsCollision")
        .component_ref("GroundFX", &ObjectsCollision::GroundFX);
    r.add<CursorQVD>("CursorQVD").component_ref("parent", &CursorQVD::parent);
    // The outline effect and its pulse; "enabled": false leaves them off until a game
    // component switches them on.
    r.add<core::Outline>("Outline")
        .field("color", &core::Outline::color)
        .field<float>("width", &core::Outline::width,
                      [](const float& v) -> std::optional<std::string> {
                          // Returning text rejects the value, nullopt accepts it. 0 and 200 both
                          // pass, 200.5 does not. Writing the test as a negated range also rejects
                          // NaN, which would slip through v < 0 || v > 200.
                          if (!(v >= 0 && v <= 200)) return std::string("expected 0 to 200 pixels");
                          return std::nullopt;
                      })
        .setter<bool>("enabled", &engine::Component::set_enabled);
    // Both colours are checked by color32_field, so they take integers from 0 to 255. "enabled"
    // goes through set_enabled instead of writing a member directly.
    r.add<OutlineMe>("OutlineMe")
        .field("speed", &OutlineMe::speed)
        .custom("outline_color", color32_field(&OutlineMe::outline_color))
        .custom("transparent_color", color32_field(&OutlineMe::transparent_color))
        .setter<bool>("enabled", &engine::Component::set_enabled);
    r.add<Rotate>("Rotate")
        .field("speed", &Rotate::speed)
        .field("eulerAngles", &Rotate::eulerAngles);
    r.add<DummyScript>("DummyScript")
        .component_ref("Player", &DummyScript::Player)
        .component_ref("Enemy", &DummyScript::Enemy);
    r.add<TimedNotice>("TimedNotice").field("seconds", &TimedNotice::seconds);
    r.add<ConfettiFall>("ConfettiFall").field("seconds", &ConfettiFall::seconds);
    r.add<CountdownWarning>("CountdownWarning")
        .field("ample", &CountdownWarning::ample)
        .field("late", &CountdownWarning::late);
    r.add<WinStars>("WinStars")
        .field("first_delay", &WinStars::first_delay)
        .field("between", &WinStars::between)
        .field("pop_seconds", &WinStars::pop_seconds)
        .field("pitch_step", &WinStars::pitch_step);
}

}  // namespace presentation
