#pragma once
// The outline effect: a rim of one colour drawn around an object's Visual (a figure's
// silhouette, a box, a ball). It is on while the component is enabled. A Visual's own material
// can ask for a rim too, through its float "_OutlineWidth" (above 0) and colour
// "_OutlineColor", the way a toon shader's outline pass is set.

#include "engine/math.hpp"
#include "engine/scene.hpp"

namespace engine {
class Visual;
}

namespace core {

// Material value names the renderer reads for the material's own rim.
inline constexpr const char* kOutlineWidthProperty = "_OutlineWidth";
inline constexpr const char* kOutlineColorProperty = "_OutlineColor";
// The material rim's colour when the material names none: a warm white that reads on skies
// and on dark silhouettes alike.
inline constexpr engine::Color kDefaultMaterialOutline{1, 0.96f, 0.78f, 1};

class Outline : public engine::Component {
public:
    engine::Color color{1, 1, 1, 1};  // the front colour
    // Canvas pixels (1/1080 of a portrait screen's width); the rim grows outward by this much.
    float width = 7;
};

// One rim to draw around a Visual, wider ones first. Its colour is drawn opaque: a rim
// overlapping itself where limbs meet would show seams if it were see-through, so the colour's
// alpha thins it instead (alpha 0 draws nothing).
struct OutlineRim {
    float width = 0;  // canvas pixels, alpha already applied
    engine::Color color;
};

// The rims the Visual asks for: its material's and that of a live Outline on its object. Fills
// `out` widest first and returns how many (0 to 2).
int outline_rims(const engine::Visual& visual, OutlineRim out[2]);

}  // namespace core
