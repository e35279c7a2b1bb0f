/*
 * Turns a scene into a RenderFrame: lists of meshes, shadows, lines and UI shapes, with no drawing
 * calls of its own. describeFrame visits the active objects once; each one's animation state
 * becomes a pose, and the pose is multiplied into the matrices of its meshes. World-space labels
 * and images are set aside during that walk, because they must be sorted by depth before they join
 * the UI list, and canvases are set aside so that they land after them. Nothing is kept between
 * calls: poses and particles are worked out afresh from the scene clock, component ages and
 * parameters.
 */
#include "render/scene_view.h"

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/character_controller.h"
#include "platform/game_object.h"
#include "platform/image.h"
#include "platform/line_renderer.h"
#include "platform/mesh_renderer.h"
#include "platform/named_animation.h"
#include "platform/nav_agent.h"
#include "platform/particle_effect.h"
#include "platform/same_math.h"
#include "platform/scene.h"
#include "platform/text_label.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace tz {
namespace {

constexpr float kPi = 3.14159265f;

/// What a scene without a camera is cleared to, under its canvases: black, as around a picture that does
/// not fill a screen of another shape.
constexpr glm::vec4 kNoCameraBackground{0.0f, 0.0f, 0.0f, 1.0f};

/// How an object's animation moves its drawing this frame: a placement applied in its local space, and a
/// turn per body part.
struct AnimatedPose {
    glm::mat4 whole{1.0f};
    float armSwing = 0.0f;  ///< degrees, arms forward/back
    float armRaise = 0.0f;  ///< degrees, right arm up (waving)
    float headNod = 0.0f;   ///< degrees, head down (eating)
    bool vacuuming = false; ///< layer 1 of a keeper
};

// Horizontal speed only, so falling or jumping does not count as walking. A CharacterController
// settles the answer even when it stands still; the NavAgent is asked only on objects without one,
// and an inactive agent counts as standing.
float planarSpeed(const GameObject& o) {
    if (const auto* c = o.getComponent<CharacterController>()) {
        const glm::vec3 v = c->velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
    if (const auto* a = o.getComponent<NavAgent>(); a && a->isActiveAndEnabled()) {
        const glm::vec3 v = a->velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
    return 0.0f;
}

// Builds the pose in layers: first the NamedAnimation clip, then the Animator's states on top.
// Multiplying on the left of p.whole moves the already posed object along its unturned, unscaled
// axes; multiplying on the right acts inside the pose so far. Later blocks overwrite the arm
// angles of earlier ones, so their order sets the priority.
AnimatedPose poseOf(const GameObject& o, float t) {
    AnimatedPose p;
    // A per-object phase, so that a crowd does not bob in step.
    const float phase = static_cast<float>(o.handle().index % 97) * 0.37f;
    if (const auto* clip = o.getComponent<NamedAnimation>(); clip && clip->isActiveAndEnabled()) {
        const float age = clip->age();
        switch (clip->clip) {
        case Clip::PopUp: {
            // At speed 1 the pop lasts until age 0.25. The scale starts at 0.4 (k = 0), is 0.95 at
            // k = 0.5, passes slightly above 1 near k = 0.75 and then settles at exactly 1.
            const float k = std::min(age * 4.0f * clip->speed, 1.0f);
            const float s = k < 1.0f ? 1.0f + 0.25f * std::sin(k * kPi) - (1.0f - k) * 0.6f : 1.0f;
            p.whole = glm::scale(p.whole, glm::vec3(std::max(s, 0.05f)));
            // The lift goes on the left so that the scale does not shrink it. It reaches 0.3 at
            // age 0.5 whatever the clip's speed, and stays there.
            p.whole = glm::translate(glm::mat4(1.0f), {0, 0.3f * std::min(age * 2.0f, 1.0f), 0}) * p.whole;
            break;
        }
        case Clip::Pulse:
            p.whole = glm::scale(p.whole, glm::vec3(1.0f + 0.08f * std::sin(age * clip->speed * 2 * kPi)));
            break;
        case Clip::Spin:
            p.whole = glm::rotate(p.whole, age * clip->speed * 2 * kPi, {0, 1, 0});
            break;
        case Clip::Bob:
            p.whole = glm::translate(p.whole, {0, 0.15f * std::sin(age * clip->speed * 2 * kPi), 0});
            break;
        case Clip::Shrink:
            // Clamped at zero: past age 1 / speed the scale would turn negative and the object
            // would grow again, mirrored.
            p.whole = glm::scale(p.whole, glm::vec3(std::max(0.0f, 1.0f - age * clip->speed)));
            break;
        case Clip::Wobble:
            p.whole = glm::rotate(p.whole, 0.2f * std::sin(age * clip->speed * 2 * kPi), {0, 0, 1});
            break;
        }
    }
    const auto* anim = o.getComponent<Animator>();
    // Without an Animator the clip alone makes the pose; the arm and head angles stay 0 and
    // vacuuming stays false.
    if (!anim)
        return p;
    // Either real movement or the MoveSpeed parameter can start the walk: a parameter above 0.1
    // counts as speed 1, which clears the 0.15 threshold even if the object itself is not moving.
    const float speed = std::max(planarSpeed(o), anim->getFloat("MoveSpeed") > 0.1f ? 1.0f : 0.0f);
    const bool walking = speed > 0.15f;
    if (walking) {
        const float cycle = t * 9.0f + phase;
        // The absolute value gives two bounces for each full arm swing, one per step, and never
        // pushes the body below its resting height.
        p.whole = glm::translate(glm::mat4(1.0f), {0, std::abs(std::sin(cycle)) * 0.07f, 0}) * p.whole;
        p.whole = glm::rotate(p.whole, glm::radians(6.0f), {1, 0, 0});
        p.armSwing = 35.0f * std::sin(cycle);
    }
    if (anim->rig == Rig::Keeper || anim->rig == Rig::Helper)
        p.vacuuming = anim->getLayerWeight(1) > 0.0f;
    // Comes after the walk so that the fixed arm angle replaces the swing while the object moves.
    if (p.vacuuming)
        p.armSwing = -60.0f;
    if (anim->getBool("IsWavingArm"))
        p.armRaise = 140.0f + 25.0f * std::sin(t * 12.0f + phase);
    if (anim->getBool("IsCheering")) {
        p.whole =
            glm::translate(glm::mat4(1.0f), {0, std::abs(std::sin(t * 8.0f + phase)) * 0.25f, 0}) * p.whole;
        // Replaces the waving angle if both flags are set, as this block runs later.
        p.armRaise = 160.0f;
    }
    if (anim->getBool("IsEating"))
        p.headNod = 35.0f + 10.0f * std::sin(t * 10.0f);
    if (anim->getBool("IsPerforming")) {
        switch (anim->getInteger("PerformIndex")) {
        case 0:
            p.whole = glm::rotate(p.whole, t * 6.0f, {0, 1, 0});
            break;
        case 1:
            p.whole = glm::translate(glm::mat4(1.0f), {0, std::abs(std::sin(t * 7.0f)) * 0.45f, 0}) * p.whole;
            break;
        default:
            p.whole = glm::rotate(p.whole, 0.35f * std::sin(t * 9.0f), {0, 0, 1});
            break;
        }
    }
    return p;
}

// The extra turn of one body part, chosen by its name, in the object's local space. It belongs
// between the object's matrix and meshMatrix, since the pivot is computed from the part's placed
// centre. Other part names get the identity.
glm::mat4 partTurn(const MeshRenderer& m, const AnimatedPose& pose) {
    const std::string& part = m.part;
    glm::mat4 turn(1.0f);
    // Arms and heads turn about the top of the part.
    const glm::vec3 pivot = m.center + glm::vec3(0, m.size.y * 0.5f, 0);
    // Moves the pivot to the origin, rotates, and moves it back, so the top of the part stays
    // where it is. It assigns to turn rather than adding to it, so a second call for the same part
    // would discard the first.
    auto about = [&](float degrees, glm::vec3 axis) {
        turn = glm::translate(glm::mat4(1.0f), pivot) *
               glm::rotate(glm::mat4(1.0f), glm::radians(degrees), axis) *
               glm::translate(glm::mat4(1.0f), -pivot);
    };
    if (part == "armL")
        about(pose.armSwing, {1, 0, 0});
    // The right arm swings opposite to the left. An armRaise of 0 means not raised; waving keeps
    // it between 115 and 165 degrees, so it never passes through 0 by accident.
    if (part == "armR")
        about(pose.armRaise != 0.0f ? -pose.armRaise : -pose.armSwing, {1, 0, 0});
    if (part == "head" && pose.headNod != 0.0f)
        about(pose.headNod, {1, 0, 0});
    // Scaling to zero collapses the part to a point, which hides it while its entry still goes
    // into the mesh list. This also applies to objects without an Animator.
    if (part == "vacuum" && !pose.vacuuming)
        turn = glm::scale(glm::mat4(1.0f), glm::vec3(0.0f));
    return turn;
}

// Read from right to left: the size is applied first, along the mesh's own axes, then the rotation
// (Euler angles in degrees), then the offset to the centre. Scaling after rotating would shear the
// part.
glm::mat4 meshMatrix(const MeshRenderer& m) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), m.center);
    local *= glm::mat4_cast(glm::quat(glm::radians(m.rotation)));
    return glm::scale(local, m.size);
}

// Screen points count y up from the bottom edge, UI shapes count it down from the top: at height
// 720, y = 100 becomes 620.
glm::vec2 toTopLeft(glm::vec3 screenPoint, int height) {
    return {screenPoint.x, static_cast<float>(height) - screenPoint.y};
}

// No particle is stored: each one's place follows from its index, the effect's age and the clock.
// They stand evenly on a ring, 60 degrees apart for Glow and 36 for the rest. As k goes from 0 to
// 1, the ring of the others widens from 0.3 to 1.2, while Glow keeps its radius of 0.6 and circles
// with time.
void addParticles(RenderFrame& frame, const ParticleEffect& effect, float t) {
    const float age = effect.loop ? std::fmod(effect.age(), effect.duration) : effect.age();
    const float k = age / std::max(effect.duration, 0.05f);
    const glm::vec3 origin = effect.gameObject()->position();
    const int count = effect.kind == ParticleKind::Glow ? 6 : 10;
    for (int i = 0; i < count; ++i) {
        const float a =
            static_cast<float>(i) / count * 2 * kPi + (effect.kind == ParticleKind::Glow ? t : 0.0f);
        const float r = effect.kind == ParticleKind::Glow ? 0.6f : 0.3f + k * 0.9f;
        const float rise = effect.kind == ParticleKind::Dust ? 0.2f * k : 0.4f + 1.4f * k;
        const glm::vec3 p = origin + glm::vec3(std::cos(a) * r, rise, std::sin(a) * r);
        // Particles shrink to 40% of their starting size by k = 1, a heart from 0.22 to 0.088,
        // while their alpha falls to 30%.
        const float size = (effect.kind == ParticleKind::Hearts ? 0.22f : 0.14f) * (1.0f - 0.6f * k);
        glm::mat4 model =
            glm::translate(glm::mat4(1.0f), p) * glm::rotate(glm::mat4(1.0f), a + t * 3.0f, {0, 1, 0});
        const MeshKind mesh = effect.kind == ParticleKind::Coins    ? MeshKind::Cylinder
                              : effect.kind == ParticleKind::Hearts ? MeshKind::Sphere
                                                                    : MeshKind::Box;
        const glm::vec3 scale = effect.kind == ParticleKind::Coins
                                    ? glm::vec3(size * 1.6f, size * 0.3f, size * 1.6f)
                                    : glm::vec3(size);
        glm::vec4 color = effect.color;
        color.a *= 1.0f - 0.7f * k;
        frame.meshes.push_back({mesh, glm::scale(model, scale), color});
    }
}

// Appends the image's shapes in back-to-front order. fullCentre and fullHalf describe the whole
// image in top-left pixels; the fill trims it from the right before any shape is laid out.
void addImage(RenderFrame& frame, const Image& image, glm::vec2 fullCentre, glm::vec2 fullHalf) {
    const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
    if (fill <= 0.0f)
        return;
    const glm::vec2 lo = fullCentre - fullHalf;
    // With centre (100, 50), half size (40, 10) and a fill of 0.25, the left edge stays at 60 and
    // the right edge moves from 140 to 80. Round shapes take their centre and radius from this
    // trimmed box.
    const glm::vec2 hi{lo.x + 2.0f * fullHalf.x * fill, fullCentre.y + fullHalf.y};
    const glm::vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    const glm::vec4 c = image.color;
    const float r = std::min(half.x, half.y);
    switch (image.shape) {
    case ImageShape::Rect:
        frame.ui.push_back(UiRect{lo, hi, c, 0.0f, 0.0f});
        break;
    case ImageShape::RoundedRect:
        frame.ui.push_back(UiRect{lo, hi, c, r * 0.45f, 0.0f});
        break;
    case ImageShape::Circle:
        frame.ui.push_back(UiCircle{centre, r, c, 0.0f});
        break;
    case ImageShape::CoinIcon:
        // The rim and inner mark have a fixed colour and take only their alpha from the image, so
        // the whole icon fades together; the image's colour shows on the disc between them.
        frame.ui.push_back(UiCircle{centre, r, {0.85f, 0.6f, 0.05f, c.a}, 0.0f});
        frame.ui.push_back(UiCircle{centre, r * 0.78f, c, 0.0f});
        frame.ui.push_back(UiCircle{centre, r * 0.45f, {0.85f, 0.6f, 0.05f, c.a}, r * 0.12f});
        break;
    case ImageShape::DungIcon:
        frame.ui.push_back(UiCircle{centre + glm::vec2(0, r * 0.35f), r * 0.7f, c, 0.0f});
        frame.ui.push_back(UiCircle{centre - glm::vec2(0, r * 0.25f), r * 0.5f, c, 0.0f});
        break;
    case ImageShape::HappyFace:
    case ImageShape::SadFace: {
        frame.ui.push_back(UiCircle{centre, r, c, 0.0f});
        const glm::vec4 ink{0.15f, 0.1f, 0.05f, c.a};
        frame.ui.push_back(UiCircle{centre + glm::vec2(-r * 0.35f, -r * 0.2f), r * 0.13f, ink, 0.0f});
        frame.ui.push_back(UiCircle{centre + glm::vec2(r * 0.35f, -r * 0.2f), r * 0.13f, ink, 0.0f});
        const float mouthY = image.shape == ImageShape::HappyFace ? r * 0.3f : r * 0.45f;
        const float w = r * 0.45f;
        // A mouth of three dots: curved up for a smile, down for a frown.
        const float bend = image.shape == ImageShape::HappyFace ? r * 0.15f : -r * 0.15f;
        for (int i = -2; i <= 2; ++i) {
            const float x = w * i / 2.0f;
            // UI y grows downwards, so a positive bend lowers the middle. For the happy face the
            // middle dot sits at 0.45r and the ends at 0.3r; for the sad face the middle is at
            // 0.3r and the ends at 0.45r.
            const float y = mouthY + bend * (1.0f - (i * i) / 4.0f);
            frame.ui.push_back(UiCircle{centre + glm::vec2(x, y), r * 0.08f, ink, 0.0f});
        }
        break;
    }
    case ImageShape::Arrow:
        frame.ui.push_back(
            UiRect{centre - glm::vec2(half.x * 0.2f, 0), centre + glm::vec2(half.x * 0.2f, half.y), c, 2, 0});
        // The arrowhead is stacked from strips that narrow towards the top. Each strip is 0.2 of
        // half.y tall and k rises by 0.2 per step, so neighbours meet without gaps. At i = 2 the
        // half width is 0.6 of half.x.
        for (int i = 0; i < 6; ++i) {
            const float k = i / 5.0f;
            frame.ui.push_back(UiRect{centre + glm::vec2(-half.x * (1 - k), -half.y * k),
                                      centre + glm::vec2(half.x * (1 - k), -half.y * k + half.y * 0.2f), c, 0,
                                      0});
        }
        break;
    }
}

/// An object on screen whose picture faces the camera: a world-space label or image.
struct Floating {
    glm::vec3 screenPoint; ///< pixels and depth
    const GameObject* object;
};

/// The object's parts in the 3D world: its meshes posed by its animation, its blob shadow, line and particle
/// bursts; its world-space label or image, if it is in front of the camera, goes to `floating`.
void addWorldParts(RenderFrame& frame, std::vector<Floating>& floating, const Camera& camera,
                   const GameObject& o, float t) {
    const auto* label = o.getComponent<TextLabel>();
    const auto* image = o.getComponent<Image>();
    if ((label && label->worldSpace && label->enabled()) ||
        (image && image->worldSpace && image->enabled())) {
        const glm::vec3 s = camera.worldToScreenPoint(o.position());
        // Drops what lies behind the camera or nearer than the near plane. addFloating later
        // divides by this depth, so it relies on this test.
        if (s.z > camera.nearClip)
            floating.push_back({s, &o});
    }
    bool hasMesh = false;
    float shadow = 0.0f;
    // An object can carry several MeshRenderers, so the whole component list is searched. This
    // first pass finds out whether a pose is needed at all and picks the largest shadow, so that
    // an object gets one blob rather than one per part.
    for (const auto& c : o.components()) {
        if (auto* m = dynamic_cast<const MeshRenderer*>(c.get()); m && m->enabled()) {
            hasMesh = true;
            shadow = std::max(shadow, m->shadow);
        }
    }
    if (hasMesh) {
        const AnimatedPose pose = poseOf(o, t);
        const glm::mat4 world = o.localToWorld() * pose.whole;
        for (const auto& c : o.components())
            if (auto* m = dynamic_cast<const MeshRenderer*>(c.get()); m && m->enabled())
                frame.meshes.push_back({m->mesh, world * partTurn(*m, pose) * meshMatrix(*m), m->color});
        if (shadow > 0.0f) {
            const glm::vec3 p = o.position();
            // The blob lies at a fixed world height of 0.02 under the object's own position, so
            // neither the object's height nor its animated bounce moves it off the ground.
            frame.shadows.push_back({{p.x, 0.02f, p.z}, shadow});
        }
    }
    if (auto* line = o.getComponent<LineRenderer>(); line && line->enabled())
        frame.lines.push_back({line->start, line->end, line->width, line->color});
    for (const auto& c : o.components())
        if (auto* e = dynamic_cast<const ParticleEffect*>(c.get()); e && e->isPlaying())
            addParticles(frame, *e, t);
}

/// World-space labels and images, far to near, sized by their depth.
void addFloating(RenderFrame& frame, std::vector<Floating>& floating, const Camera& camera, int height) {
    // Far ones come first so that nearer ones cover them. The stable sort keeps scene order at
    // equal depth, so such labels do not swap places from frame to frame.
    std::stable_sort(floating.begin(), floating.end(),
                     [](const Floating& a, const Floating& b) { return a.screenPoint.z > b.screenPoint.z; });
    for (const Floating& f : floating) {
        // World sizes to pixels at that depth.
        const float pixelsPerUnit =
            static_cast<float>(height) /
            (2.0f * f.screenPoint.z * same::tan(glm::radians(camera.fieldOfView) * 0.5f));
        const glm::vec2 at = toTopLeft(f.screenPoint, height);
        // One entry may stand for an image, a label or both, so each is checked again here. The
        // image goes first to lie behind the text.
        if (const auto* image = f.object->getComponent<Image>();
            image && image->worldSpace && image->enabled())
            addImage(frame, *image, at, image->size * pixelsPerUnit * 0.5f);
        if (const auto* label = f.object->getComponent<TextLabel>();
            label && label->worldSpace && label->enabled())
            frame.ui.push_back(
                UiText{at, label->fontSize * pixelsPerUnit, label->color, label->text, label->align});
    }
}

/// A screen canvas's images and labels, parents before children, skipping inactive branches.
void addCanvasTree(RenderFrame& frame, const GameObject& o, int height) {
    if (!o.activeSelf())
        return;
    // A canvas object's world position is read directly as pixels, with y counted up from the
    // bottom.
    const glm::vec3 p = o.position();
    const glm::vec2 at{p.x, static_cast<float>(height) - p.y};
    const glm::vec3 scale = o.lossyScale();
    // The absolute values keep a mirrored (negative) scale from turning the rectangle inside out.
    // World-space images are passed over because addFloating handles them.
    if (const auto* image = o.getComponent<Image>(); image && image->enabled() && !image->worldSpace)
        addImage(frame, *image, at, image->size * glm::vec2(std::abs(scale.x), std::abs(scale.y)) * 0.5f);
    if (const auto* label = o.getComponent<TextLabel>(); label && label->enabled() && !label->worldSpace)
        frame.ui.push_back(
            UiText{at, label->fontSize * std::abs(scale.y), label->color, label->text, label->align});
    for (const GameObject* c : o.children())
        addCanvasTree(frame, *c, height);
}

} // namespace

// Height must be above zero, as the aspect ratio divides by it. The order of the steps below fixes
// the order of the UI list: world-space items first, canvases after.
RenderFrame describeFrame(const Scene& scene, int width, int height) {
    RenderFrame frame;
    // A scene without a camera (the splash) has no 3D world to show, but its screen canvases need no camera:
    // they are drawn over a plain clear colour, or the screen would stay one colour until a level with a
    // camera takes over. Meshes, lines, particles and world-space labels need the camera's view and are left
    // out.
    const Camera* camera = Camera::main(scene);
    const float t = static_cast<float>(scene.time());
    if (camera) {
        frame.skyColor = camera->background;
        frame.view = camera->view();
        frame.projection = camera->projection(static_cast<float>(width) / static_cast<float>(height));
        frame.cameraPosition = camera->gameObject()->position();
        frame.lightDirection = {-0.35f, -1.0f, 0.45f};
    } else {
        frame.skyColor = kNoCameraBackground;
    }

    // World-space UI is drawn far to near after the scene, then the canvases on top in scene order.
    std::vector<Floating> floating;
    std::vector<const GameObject*> canvases;
    scene.forEachObject([&](GameObject* o) {
        // Tests the whole parent chain, since this walk reaches children directly and not through
        // their parents.
        if (!o->activeInHierarchy())
            return;
        // Canvases are collected even without a camera; their contents are added only after the
        // walk, once the floating items are in the list.
        if (o->getComponent<Canvas>())
            canvases.push_back(o);
        if (camera)
            addWorldParts(frame, floating, *camera, *o, t);
    });
    if (camera)
        addFloating(frame, floating, *camera, height);
    for (const GameObject* root : canvases)
        addCanvasTree(frame, *root, height);
    return frame;
}

} // namespace tz
