/*
 * Turns a pose name and its times into a jointed side-view figure and paints it into a DrawList.
 * pose_named() packs a table entry with the times, solve_pose() turns that into limb angles and
 * then joint positions, and draw_figure() solves the pose itself and adds the shapes back to
 * front. Joints are in figure units with y up and the ground at 0; only draw_figure() scales them
 * to pixels, flips y and mirrors for facing. In limb pairs index 0 is the far side and index 1 the
 * near side, which holds the weapon. Nothing is kept between calls, so animation comes entirely
 * from the times passed in.
 */
#include "render/figure.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Proportions in figure units (standing height 1).
constexpr float kThigh = 0.26f, kShin = 0.26f, kTorso = 0.3f, kNeckToHead = 0.1f;
constexpr float kUpperArm = 0.17f, kForearm = 0.16f;

// A limb angle is measured from hanging straight down, positive toward the facing side.
Vec2 limb(float angle, float length) {
    // Angle 0 gives (0, -length), and pi/2 points level toward the facing side. Angles are
    // absolute, not relative to the parent limb, so a straight arm has equal upper and fore
    // angles.
    return {std::sin(angle) * length, -std::cos(angle) * length};
}

// Eases 0..1 with zero slope at both ends; input outside that range is clamped, so callers may
// pass a time that has run past the end.
float smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// Piecewise-linear key frames (t ascending).
struct Key {
    float t, v;
};
// Holds the first value before the first key and the last value after the last. Between keys the
// blend is eased by smooth(), so motion comes to rest at each key. With the overhead cut's keys, t
// = 0.4 lies halfway from 3.6 to 0.55 and gives 2.075.
template <std::size_t N>
float keyed(const Key (&keys)[N], float t) {
    if (t <= keys[0].t) return keys[0].v;
    for (std::size_t i = 1; i < N; ++i)
        if (t <= keys[i].t) {
            // The floor on the divisor keeps two keys at the same time from dividing by zero.
            float k = (t - keys[i - 1].t) / std::max(keys[i].t - keys[i - 1].t, 1e-5f);
            return keys[i - 1].v + (keys[i].v - keys[i - 1].v) * smooth(k);
        }
    return keys[N - 1].v;
}

// A positive angle turns counter-clockwise, because these points have y up.
Vec2 rotate_about(Vec2 p, Vec2 pivot, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Vec2 d = p - pivot;
    return pivot + Vec2{d.x * c - d.y * s, d.x * s + d.y * c};
}

// Blends the colour channels only and keeps the alpha of `a`, so tinting a half-transparent figure
// does not change its opacity.
Color mix(Color a, Color b, float t) {
    Color c = lerp(a, b, t);
    c.a = a.a;
    return c;
}

// In figure units. Both the solved blade tip and the radius of the slash trail use it, so the
// trail follows the blade's reach; an unlisted style gets the shortest blade.
float blade_length(std::string_view style) {
    if (style == "boss") return 0.7f;
    if (style == "hero") return 0.55f;
    return 0.45f;
}

}  // namespace

namespace {

// One row of the pose table. `variant` matters to attacks: 1 is the rising move, 2 the straight
// one, anything else the overhead cut or hook. Rows that leave out `armed` hold a weapon.
struct Named {
    const char* name;
    PoseKind kind;
    int variant;
    bool armed = true;
};
constexpr Named kPoses[] = {
    {"idle", PoseKind::Idle, 0},
    {"run", PoseKind::Run, 0},
    {"slash", PoseKind::Attack, 0},
    {"rising_slash", PoseKind::Attack, 1},
    {"thrust", PoseKind::Attack, 2},
    {"hurt", PoseKind::Hurt, 0},
    {"fall", PoseKind::Fall, 0},
    {"kick", PoseKind::Kick, 0},
    // Bare-fisted: the same moves with the weapon put away.
    {"guard", PoseKind::Idle, 0, false},
    {"fighter_run", PoseKind::Run, 0, false},
    {"hook", PoseKind::Attack, 0, false},
    {"uppercut", PoseKind::Attack, 1, false},
    {"jab", PoseKind::Attack, 2, false},
    {"fighter_hurt", PoseKind::Hurt, 0, false},
    {"fighter_fall", PoseKind::Fall, 0, false},
};

// Returns a pointer into the constant table, or null for an unknown name. The match is exact and
// case-sensitive.
const Named* find_pose(std::string_view name) {
    for (const Named& n : kPoses)
        if (name == n.name) return &n;
    return nullptr;
}

}  // namespace

bool pose_known(std::string_view pose) {
    return find_pose(pose) != nullptr;
}

// An unknown name is not an error: kind, variant and armed keep the defaults of Pose, while both
// times are still filled in.
Pose pose_named(std::string_view name, float pose_time, float state_time) {
    Pose p;
    p.t = std::clamp(pose_time, 0.0f, 1.0f);
    p.seconds = state_time;
    if (const Named* n = find_pose(name)) {
        p.kind = n->kind;
        p.variant = n->variant;
        p.armed = n->armed;
    }
    return p;
}

// First picks absolute limb angles for the pose, then chains them into joints from the hip
// outward, and last topples the result for a fall. `style` affects only the blade length.
Skeleton solve_pose(const Pose& pose, std::string_view style) {
    // Angles of the pose; the defaults are the idle guard.
    float breathe = 0.5f + 0.5f * std::sin(2 * kPi * pose.seconds / 1.6f);
    // Values a case below does not set stay at these defaults, so changing one of them also
    // changes parts of other poses.
    float shift = 0, lean = 0.06f + 0.02f * breathe;
    float thigh[2] = {-0.2f, 0.24f}, shin[2] = {-0.34f, 0.02f};
    float upper[2] = {-0.12f + 0.03f * breathe, 0.35f};
    float fore[2] = {0.35f, 1.3f};
    float blade = 2.45f;
    float swing = 0, swing_from = 0, swing_to = 0, flash = 0, fall = 0;
    const float t = pose.t;

    switch (pose.kind) {
        case PoseKind::Idle:
            if (!pose.armed) {  // fists up before the chin
                upper[1] = 0.75f + 0.04f * breathe;
                fore[1] = 2.75f;
                upper[0] = 0.45f;
                fore[0] = 2.55f;
            }
            break;
        case PoseKind::Run: {
            // One run cycle spans t from 0 to 1, and the legs are half a cycle apart.
            float phase = 2 * kPi * t;
            lean = 0.3f;
            for (int leg = 0; leg < 2; ++leg) {
                float p = phase + (leg == 1 ? 0.0f : kPi);
                thigh[leg] = 0.75f * std::sin(p);
                // The shin always trails the thigh by at least 0.3, so the knee never bends
                // forward. The bend peaks at 1.25 as the thigh passes vertical on its way forward,
                // which lifts the foot clear.
                shin[leg] = thigh[leg] - (0.3f + 0.95f * std::max(0.0f, std::cos(p)));
            }
            // The far arm swings in step with the near leg and the near arm against it, as in a
            // natural stride.
            upper[0] = 0.75f * std::sin(phase);
            fore[0] = upper[0] + 1.0f;
            upper[1] = -0.55f - 0.15f * std::sin(phase);
            fore[1] = upper[1] + 0.5f;
            blade = -2.2f;  // the sword trails behind, low and flat
            break;
        }
        // The attacks share one timing: wind up until 0.3, strike by 0.5 at the latest, hold until
        // 0.72, then return to the starting angle at 1. `arm` is the near forearm's angle, and
        // swing_from is where the trail of a swung blow begins.
        case PoseKind::Attack: {
            float arm;
            if (!pose.armed) {
                // Punches: the near fist drives out along a straight arm, the far one keeps
                // guard.
                const Key hook[] = {
                    {0, 2.4f}, {0.3f, 2.6f}, {0.5f, 1.45f}, {0.72f, 1.45f}, {1, 2.4f}};
                const Key upper_cut[] = {
                    {0, 2.4f}, {0.3f, 0.6f}, {0.5f, 2.5f}, {0.72f, 2.5f}, {1, 2.4f}};
                const Key jab[] = {
                    {0, 2.4f}, {0.3f, 2.2f}, {0.45f, 1.6f}, {0.72f, 1.6f}, {1, 2.4f}};
                arm = pose.variant == 1   ? keyed(upper_cut, t)
                      : pose.variant == 2 ? keyed(jab, t)
                                          : keyed(hook, t);
                swing_from = pose.variant == 1 ? 0.6f : 2.6f;
            } else if (pose.variant == 1) {  // rising slash from low behind
                const Key k[] = {{0, 1.3f}, {0.3f, -0.7f}, {0.5f, 2.7f}, {0.72f, 2.7f}, {1, 1.3f}};
                arm = keyed(k, t);
                swing_from = -0.7f;
            } else if (pose.variant == 2) {  // thrust
                const Key k[] = {
                    {0, 1.3f}, {0.3f, 1.0f}, {0.45f, 1.57f}, {0.72f, 1.57f}, {1, 1.3f}};
                arm = keyed(k, t);
                swing_from = 1.2f;
            } else {  // overhead cut
                const Key k[] = {{0, 1.3f}, {0.3f, 3.6f}, {0.5f, 0.55f}, {0.72f, 0.55f}, {1, 1.3f}};
                arm = keyed(k, t);
                swing_from = 3.6f;
            }
            // Negative values lean back for the wind-up and positive ones step into the blow. At t
            // = 0.3 the body shifts by -0.042; at 0.5 it shifts by 0.14 and leans 0.36.
            const Key lunge_keys[] = {{0, 0}, {0.3f, -0.3f}, {0.5f, 1}, {0.72f, 1}, {1, 0}};
            float w = keyed(lunge_keys, t);
            float fwd = std::max(w, 0.0f), back = std::max(-w, 0.0f);
            shift = 0.14f * w;
            lean = 0.08f + 0.28f * fwd - 0.12f * back;
            thigh[1] = 0.24f + 0.5f * fwd;
            shin[1] = thigh[1] - 0.35f * fwd;
            thigh[0] = -0.2f - 0.4f * fwd;
            shin[0] = thigh[0] - 0.2f;
            if (!pose.armed) {
                // Out of guard the elbow is bent; at the blow the arm is straight.
                const Key reach_keys[] = {{0, 0}, {0.3f, 0}, {0.42f, 1}, {0.72f, 1}, {0.85f, 0}};
                const float reach = keyed(reach_keys, t);
                // The first value of each blend is the near arm of the unarmed idle guard, so a
                // punch starts and ends in that stance.
                upper[1] = lerp(0.75f, arm - 0.05f, reach);
                fore[1] = lerp(2.75f, arm, reach);
                upper[0] = 0.45f;
                fore[0] = 2.55f;
            } else if (pose.variant == 2) {
                upper[1] = arm - 0.05f;
                fore[1] = arm;
                if (t < 0.3f) upper[1] = arm - 1.0f * (t / 0.3f);
            } else {
                upper[1] = arm - 0.25f;
                fore[1] = arm;
            }
            // The blade follows the forearm with a slight lead. Bare-fisted attacks need this too,
            // since swing_to is taken from it below.
            blade = fore[1] + 0.12f;
            if (pose.armed) {
                upper[0] = -0.1f - 0.7f * fwd;
                fore[0] = upper[0] + 0.3f;
            }
            // The trail shows at full strength up to t = 0.5, then fades linearly to nothing at
            // 0.85; at 0.675 it is 0.5. Because swing_to is the current blade angle, the trail
            // grows along with the strike.
            if (t > 0.3f && t < 0.85f) {
                swing = t < 0.5f ? 1.0f : 1.0f - (t - 0.5f) / 0.35f;
                swing_to = blade;
            }
            break;
        }
        case PoseKind::Hurt: {
            // Rises to 1 at t = 0.15 and eases back to 0 at t = 1. The angles below start from the
            // idle values, so the figure recovers into its guard.
            float k = t < 0.15f ? smooth(t / 0.15f) : 1.0f - smooth((t - 0.15f) / 0.85f);
            shift = -0.1f * k;
            lean = 0.06f - 0.5f * k;
            thigh[1] = 0.24f + 0.25f * k;
            shin[1] = 0.02f - 0.1f * k;
            thigh[0] = -0.2f - 0.05f * k;
            upper[1] = 0.35f + 0.9f * k;
            fore[1] = 1.3f + 0.7f * k;
            blade = fore[1] + 0.9f;
            upper[0] = -0.12f + 0.9f * k;
            fore[0] = 0.35f + 1.1f * k;
            flash = k;
            break;
        }
        case PoseKind::Kick: {
            // A front kick with the near leg: chambered, driven out level with the hip, held
            // through the blow, drawn back; the body leans away from it.
            const Key out_keys[] = {{0, 0}, {0.22f, 0.45f}, {0.32f, 1}, {0.6f, 1}, {0.8f, 0}};
            const Key knee_keys[] = {{0, 0}, {0.22f, 1}, {0.32f, 0}, {0.6f, 0}, {0.8f, 0}};
            const float out = keyed(out_keys, t), bent = keyed(knee_keys, t);
            // At t = 0.22 the thigh is at 1.825 with the shin hanging at 0.125, which is the
            // raised knee. At 0.32 both reach 1.54, a straight leg almost level.
            thigh[1] = 0.24f + 1.3f * out + 1.0f * bent;
            shin[1] = thigh[1] - 1.7f * bent;
            thigh[0] = -0.15f;
            shin[0] = -0.2f;
            lean = 0.06f - 0.3f * out;
            upper[1] = 0.1f;
            fore[1] = 0.9f;
            blade = 2.8f;
            upper[0] = 0.4f;
            fore[0] = 1.6f;
            break;
        }
        case PoseKind::Fall: {
            // The fall is complete at t = 0.55; from then on the body lies still.
            fall = smooth(t / 0.55f);
            lean = 0.06f - 0.2f * fall;
            for (int leg = 0; leg < 2; ++leg) {
                // The legs still hold their defaults here, so the blend begins at the idle stance.
                thigh[leg] = lerp(thigh[leg], leg ? 0.12f : -0.04f, fall);
                shin[leg] = lerp(shin[leg], leg ? 0.08f : -0.06f, fall);
            }
            upper[1] = lerp(0.35f, 2.1f, fall);
            fore[1] = lerp(1.3f, 2.5f, fall);
            upper[0] = lerp(-0.12f, 1.7f, fall);
            fore[0] = lerp(0.35f, 2.0f, fall);
            blade = lerp(2.45f, 3.9f, fall);
            flash = std::max(0.0f, 1.0f - t / 0.2f) * 0.6f;
            break;
        }
    }

    Skeleton s;
    // Stand on the lower foot.
    Vec2 foot_rel[2], knee_rel[2];
    float lowest = 0;
    for (int leg = 0; leg < 2; ++leg) {
        knee_rel[leg] = limb(thigh[leg], kThigh);
        foot_rel[leg] = knee_rel[leg] + limb(shin[leg], kShin);
        lowest = std::min(lowest, foot_rel[leg].y);
    }
    // Raises the hip so that the lower foot touches y = 0 whatever the leg angles are. In the idle
    // stance the near leg reaches down 0.512, which becomes the hip height.
    s.hip = {shift, -lowest};
    for (int leg = 0; leg < 2; ++leg) {
        s.knee[leg] = s.hip + knee_rel[leg];
        s.foot[leg] = s.hip + foot_rel[leg];
    }
    Vec2 up{std::sin(lean), std::cos(lean)};
    s.neck = s.hip + up * kTorso;
    s.head = s.neck + up * (kNeckToHead + s.head_radius * 0.6f);
    for (int arm = 0; arm < 2; ++arm) {
        s.elbow[arm] = s.neck + limb(upper[arm], kUpperArm);
        s.hand[arm] = s.elbow[arm] + limb(fore[arm], kForearm);
    }
    // Worked out for bare fists as well; draw_figure() decides from `armed` whether a blade is
    // drawn.
    s.blade_tip = s.hand[1] + limb(blade, blade_length(style));
    s.swing = std::clamp(swing, 0.0f, 1.0f);
    s.swing_from = swing_from;
    s.swing_to = swing_to;
    s.thrust = pose.kind == PoseKind::Attack && pose.variant == 2;
    s.flash = flash;
    s.armed = pose.armed;

    if (fall > 0) {
        // Topple backwards about the heel, then rest the body on the ground.
        float angle = -1.45f * fall;
        // Takes the foot further back as the heel. The pivot is a copy, so it stays put while the
        // loop below rotates that same foot.
        Vec2 pivot = s.foot[0].x < s.foot[1].x ? s.foot[0] : s.foot[1];
        pivot.y = 0;
        Vec2* all[] = {&s.hip,     &s.neck,     &s.head,     &s.knee[0], &s.knee[1], &s.foot[0],
                       &s.foot[1], &s.elbow[0], &s.elbow[1], &s.hand[0], &s.hand[1], &s.blade_tip};
        // Counter-clockwise (y up): the head swings back and down.
        float low = 1e9f;
        for (Vec2* p : all)
            *p = rotate_about(*p, pivot, -angle);
        // The blade tip is left out, since a blade pointing down would otherwise lift the whole
        // body off the ground.
        for (Vec2* p : all)
            if (p != &s.blade_tip) low = std::min(low, p->y);
        low = std::min(low, s.head.y - s.head_radius);
        // At the end of the fall the lowest body point rests at 0.05, leaving room for the
        // thickness of the limbs. Scaling by `fall` brings this in gradually instead of with a
        // jump.
        float lift = 0.05f * fall - low * fall;
        for (Vec2* p : all)
            p->y += lift;
    }
    return s;
}

// `feet` is the ground point in target pixels and `height_px` the standing height. Later shapes
// cover earlier ones, so the order of the blocks below is what puts the far limbs behind the torso
// and the near arm in front.
void draw_figure(DrawList& out, Vec2 feet, float height_px, const FigureLook& look,
                 const Pose& pose) {
    if (height_px < 1) return;
    const float H = height_px;
    const float f = look.facing < 0 ? -1.0f : 1.0f;
    const Skeleton s = solve_pose(pose, look.style);
    // Offsets in figure units must go through this to be mirrored with the facing side. Facing 0
    // counts as right.
    auto at = [&](Vec2 p) { return Vec2{feet.x + p.x * f * H, feet.y - p.y * H}; };

    Color body = mix(look.body, {1, 1, 1, 1}, 0.65f * s.flash);
    // Derived from the already flashed body colour, so a hit lights up the far limbs too.
    Color far = mix(body, {0, 0, 0, 1}, 0.35f);
    Color trim = look.trim;
    const bool hero = look.style == "hero";
    const bool boss = look.style == "boss";
    // Any other style still gets a body and an eye, but no weapon, fists or trail.
    const bool fighter = hero || boss || look.style == "enemy";
    const bool armed = fighter && s.armed;
    const bool fists = fighter && !s.armed;

    auto limb_line = [&](Vec2 a, Vec2 b, Vec2 c, float w0, float w1, Color col) {
        out.begin_polyline();
        out.add_point(at(a), w0 * H, col);
        out.add_point(at(b), (w0 + w1) * 0.5f * H, col);
        out.add_point(at(c), w1 * H, col);
        out.end_shape();
    };

    // Outline rims first: the silhouette's strokes, widened, in the rim's colour; the figure
    // drawn over them leaves only the outer band showing.
    for (int r = 0; r < std::clamp(look.rim_count, 0, 2); ++r) {
        // Stroke widths are full widths, so a rim of 3 pixels adds 6 to each stroke, while the
        // head's radius grows by half of that. Rim widths are in pixels and do not scale with the
        // figure. rims[0] is painted under rims[1], so it has to be the wider one to show.
        const float e = look.rims[r].width * 2;
        const Color c = look.rims[r].color;
        auto rim_line = [&](Vec2 a, Vec2 b, Vec2 d, float w0, float w1) {
            out.begin_polyline();
            out.add_point(at(a), w0 * H + e, c);
            out.add_point(at(b), (w0 + w1) * 0.5f * H + e, c);
            out.add_point(at(d), w1 * H + e, c);
            out.end_shape();
        };
        // The widths here and below repeat those of the body strokes further down; change both
        // together or the rim becomes uneven.
        rim_line(s.neck, s.elbow[0], s.hand[0], 0.068f, 0.058f);
        rim_line(s.hip, s.knee[0], s.foot[0], 0.095f, 0.075f);
        out.begin_polyline();
        out.add_point(at(s.hip), 0.13f * H + e, c);
        out.add_point(at(s.hip + (s.neck - s.hip) * 0.6f), 0.16f * H + e, c);
        out.add_point(at(s.neck), 0.14f * H + e, c);
        out.end_shape();
        rim_line(s.hip, s.knee[1], s.foot[1], 0.1f, 0.08f);
        rim_line(s.neck, s.elbow[1], s.hand[1], 0.072f, 0.062f);
        out.fill_circle(at(s.head), s.head_radius * H + e * 0.5f, c);
        if (armed) {
            out.begin_polyline();
            out.add_point(at(s.hand[1]), (boss ? 0.05f : 0.035f) * H + e * 0.6f, c);
            out.add_point(at(s.blade_tip), 0.01f * H + e * 0.6f, c);
            out.end_shape();
        }
    }

    // Slash trail behind everything else, so the blade reads on top of it; a punch leaves a
    // shorter one, the arm's length.
    if (fighter && s.swing > 0.01f) {
        Color streak = mix(trim, {1, 1, 1, 1}, 0.6f);
        streak.a *= 0.4f * s.swing;
        if (s.thrust) {
            Vec2 hand = at(s.hand[1]), tip = at(s.blade_tip);
            Vec2 back = hand + (hand - tip) * 0.6f;
            if (!armed) {  // a jab streaks from behind the elbow to the fist
                const Vec2 elbow = at(s.elbow[1]);
                tip = hand;
                back = elbow + (elbow - hand) * 0.8f;
            }
            out.begin_polyline();
            // The transparent end makes the streak fade out behind the weapon or fist.
            out.add_point(back, 0.01f * H, streak.with_alpha(0));
            out.add_point(tip, 0.09f * H, streak);
            out.end_shape();
        } else {
            // The reach of a straight arm plus the blade, drawn in slightly: 0.836 of the height
            // for an armed hero, about 0.31 for a bare fist.
            float r = (kUpperArm + kForearm + (armed ? blade_length(look.style) : 0)) * H * 0.95f;
            // Converts a limb angle (from straight down, y up) to an arc angle (clockwise from +x
            // on screen). Facing right, the overhead cut's 3.6 becomes -2.03, up and behind the
            // head.
            float from = std::atan2(std::cos(s.swing_from), std::sin(s.swing_from) * f);
            // Limb angles grow against the arc's direction when facing right, hence the minus
            // sign; facing left reverses it. The overhead cut at t = 0.5 runs from 3.6 to 0.67 and
            // sweeps 2.93 clockwise.
            float sweep = -(s.swing_to - s.swing_from) * f;
            out.fill_arc(at(s.neck), {2 * r, 2 * r}, 0.8f, from, sweep, streak);
        }
    }

    if (boss) {  // cape
        Vec2 sway{-0.05f * std::sin(pose.seconds * 3.0f), 0};
        Color cape = mix(body, {0, 0, 0, 1}, 0.5f), hem = mix(body, {0, 0, 0, 1}, 0.65f);
        out.begin_polygon();
        // The neck comes first because the polygon is filled as a fan around its first point. Only
        // the two hem points sway.
        out.add_point(at(s.neck), cape);
        out.add_point(at(s.neck + Vec2{0.06f, -0.02f}), cape);
        out.add_point(at(s.hip + Vec2{-0.22f, -0.28f} + sway), hem);
        out.add_point(at(s.hip + Vec2{-0.34f, -0.12f} + sway), hem);
        out.end_shape();
    }

    // Far limbs first, darker.
    limb_line(s.neck, s.elbow[0], s.hand[0], 0.068f, 0.058f, far);
    limb_line(s.hip, s.knee[0], s.foot[0], 0.095f, 0.075f, far);

    if (hero) {  // scarf tail
        float wave = std::sin(pose.seconds * 9.0f) * 0.03f;
        float stream = pose.kind == PoseKind::Run ? 0.1f : 0.0f;
        Vec2 base = s.head + Vec2{-0.05f, -0.03f};
        out.begin_polyline();
        out.add_point(at(base), 0.05f * H, trim);
        // The wave enters the middle and the end with opposite signs, so the tail ripples instead
        // of swinging stiffly. Running stretches it further back and lifts its end.
        out.add_point(at(base + Vec2{-0.12f - stream, -0.02f + wave}), 0.04f * H, trim);
        out.add_point(at(base + Vec2{-0.24f - stream * 2, -0.07f - wave + stream * 0.5f}),
                      0.025f * H, trim);
        out.end_shape();
    }

    // Torso, wider at the shoulders.
    out.begin_polyline();
    out.add_point(at(s.hip), 0.13f * H, body);
    out.add_point(at(s.hip + (s.neck - s.hip) * 0.6f), 0.16f * H, body);
    out.add_point(at(s.neck), 0.14f * H, body);
    out.end_shape();
    limb_line(s.hip, s.knee[1], s.foot[1], 0.1f, 0.08f, body);

    // Head and eye.
    Vec2 head = at(s.head);
    out.fill_circle(head, s.head_radius * H, body);
    if (hero) {  // headband
        out.begin_polyline();
        out.add_point(at(s.head + Vec2{-0.085f, 0.01f}), 0.035f * H, trim);
        out.add_point(at(s.head + Vec2{0.085f, 0.01f}), 0.035f * H, trim);
        out.end_shape();
    }
    if (boss) {  // horns
        for (float side : {-1.0f, 1.0f}) {
            Vec2 root = s.head + Vec2{0.045f * side, 0.06f};
            out.fill_triangle(at(root + Vec2{-0.03f, 0}), at(root + Vec2{0.03f, 0}),
                              at(root + Vec2{0.05f * side + 0.02f, 0.14f}), trim);
        }
    }
    Color eye = hero ? Color{1, 1, 1, 1} : trim;
    out.fill_circle(at(s.head + Vec2{0.045f, 0.012f}), 0.02f * H, eye);

    // Near arm and the weapon it holds.
    if (armed) {
        Vec2 hand = at(s.hand[1]), tip = at(s.blade_tip);
        Vec2 d = tip - hand;
        float l = d.length();
        // Skips a blade too short to see, which also keeps the division by its length away from
        // zero.
        if (l > 0.5f) {
            Vec2 u = d / l, n{-u.y, u.x};
            float w = (boss ? 0.05f : 0.035f) * H;
            Color steel = hero ? kHeroSteel : mix(trim, {1, 1, 1, 1}, 0.2f);
            out.begin_polygon();
            out.add_point(hand + n * (w * 0.5f), steel);
            // The edges stay parallel until 1.2 blade widths before the tip, then close to a
            // point. For a hero 100 pixels tall the blade is 3.5 wide and tapers over the last
            // 4.2.
            out.add_point(tip - u * (w * 1.2f) + n * (w * 0.5f), steel);
            out.add_point(tip, steel);
            out.add_point(tip - u * (w * 1.2f) - n * (w * 0.5f), steel);
            out.add_point(hand - n * (w * 0.5f), steel);
            out.end_shape();
            // Guard and grip.
            out.begin_polyline();
            out.add_point(hand + n * (0.05f * H), 0.025f * H, trim);
            out.add_point(hand - n * (0.05f * H), 0.025f * H, trim);
            out.end_shape();
            out.begin_polyline();
            out.add_point(hand, 0.03f * H, far);
            out.add_point(hand - u * (0.07f * H), 0.03f * H, far);
            out.end_shape();
        }
    }
    // Drawn after the weapon so that the hand closes over the grip.
    limb_line(s.neck, s.elbow[1], s.hand[1], 0.072f, 0.062f, body);
    if (fists) {  // bare fists, wrapped in the trim colour
        // Both fists come after the body, so the far one stays visible where the guard crosses the
        // torso or head; its darker shade sets it back.
        out.fill_circle(at(s.hand[0]), 0.045f * H, mix(trim, {0, 0, 0, 1}, 0.3f));
        out.fill_circle(at(s.hand[1]), 0.05f * H, trim);
    }
}

}  // namespace render
