#pragma once
// What the crowd chase's fighters share: the layer of a dying enemy, and their silhouettes
// turned to the side of the picture they face.

#include "engine/scene.hpp"

namespace prototypes {

// Dying crowd enemies: the sword and every ray of the mode leave this layer out.
inline constexpr int kDyingLayer = 10;

// Figures are drawn side-on, so a fighter's turn in the world shows as the silhouette looking
// left or right in the main camera's picture; straight toward or away from it keeps its side.
void face_silhouette(engine::SceneObject& fighter);
// The same for a fighter standing still: its silhouette looks toward `point`.
void face_silhouette_toward(engine::SceneObject& fighter, engine::Vec3 point);

}  // namespace prototypes
