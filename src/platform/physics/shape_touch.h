#pragma once
// Whether two colliders' shapes touch: exact overlap tests of spheres, capsules and boxes placed in the
// world, used by the physics world's near callback in place of Bullet's narrowphase (whose GJK is slow for
// capsules and boxes, keeps stale points and loses precision against large boxes).
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btTransform.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tz {
// Internal to the physics world's source, which alone includes this: its near callback gets them inlined.
namespace {

constexpr float kTouchTolerance = 1e-4f; // Shapes this close touch: Bullet's own precision. [Units: m]

// Exact up to kTouchTolerance. A sphere is a capsule whose segment is a point, so three tests cover every
// pair of kinds.

/// Whether two broadphase proxies' bounds come within a millimetre of each other, a gap that rounding never
/// reaches. Each proxy's bounds hold its shape (widened by Bullet's contact threshold once it moved): shapes
/// whose bounds are further apart do not touch, and need no exact test.
bool boundsOverlap(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
    constexpr btScalar kGap = 1e-3f; // [Units: m]
    const btVector3 gap(kGap, kGap, kGap);
    return TestAabbAgainstAabb2(a.m_aabbMin - gap, a.m_aabbMax + gap, b.m_aabbMin, b.m_aabbMax);
}

/// A sphere or capsule: the points within `radius` of the segment from `a` to `b`.
struct Round {
    btVector3 a, b;
    btScalar radius;
};

/// Squared distance between the segments p1-q1 and p2-q2, either possibly a point (after Ericson,
/// Real-Time Collision Detection, 5.1.9).
btScalar segmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                          const btVector3& q2) {
    constexpr btScalar kPoint = 1e-12f; // Squared length below which a segment is a point. [Units: m^2]
    const btVector3 d1 = q1 - p1;
    const btVector3 d2 = q2 - p2;
    const btVector3 r = p1 - p2;
    const btScalar a = d1.length2();
    const btScalar e = d2.length2();
    const btScalar f = d2.dot(r);
    btScalar s = 0;
    btScalar t = 0;
    if (a <= kPoint && e <= kPoint) {
        return r.length2();
    }
    if (a <= kPoint) {
        t = std::clamp(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= kPoint) {
            s = std::clamp(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2);
            const btScalar denominator = a * e - b * b; // 0 for parallel segments: start from p1.
            s = denominator > 0 ? std::clamp((b * f - c * e) / denominator, btScalar(0), btScalar(1)) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return (p1 + d1 * s - (p2 + d2 * t)).length2();
}

/// Squared distance from `p` to the box of half extents `half` about the origin.
btScalar pointBoxDistance2(const btVector3& p, const btVector3& half) {
    btVector3 nearest = p;
    nearest.setMax(-half);
    nearest.setMin(half);
    return (p - nearest).length2();
}

/// Whether the segment p-q crosses the box of half extents `half` about the origin (slab test).
bool segmentCrossesBox(const btVector3& p, const btVector3& q, const btVector3& half) {
    const btVector3 d = q - p;
    btScalar enter = 0;
    btScalar leave = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-9f) {
            if (std::abs(p[i]) > half[i]) {
                return false;
            }
            continue;
        }
        btScalar t0 = (-half[i] - p[i]) / d[i];
        btScalar t1 = (half[i] - p[i]) / d[i];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) {
            return false;
        }
    }
    return true;
}

/// Whether a sphere or capsule reaches the box of half extents `half` placed at `box`. Outside the box the
/// nearest points lie at an end of the segment or against one of the box's twelve edges.
bool roundTouchesBox(const Round& round, const btTransform& box, const btVector3& half) {
    const btVector3 p = box.invXform(round.a);
    const btVector3 q = box.invXform(round.b);
    const btScalar reach2 = (round.radius + kTouchTolerance) * (round.radius + kTouchTolerance);
    if (pointBoxDistance2(p, half) <= reach2 || pointBoxDistance2(q, half) <= reach2) {
        return true;
    }
    btVector3 lo = p;
    btVector3 hi = p;
    lo.setMin(q);
    hi.setMax(q);
    const btVector3 reach(round.radius, round.radius, round.radius);
    for (int i = 0; i < 3; ++i) {
        if (lo[i] - reach[i] > half[i] + kTouchTolerance || hi[i] + reach[i] < -half[i] - kTouchTolerance) {
            return false;
        }
    }
    if (segmentCrossesBox(p, q, half)) {
        return true;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const int j = (axis + 1) % 3;
        const int k = (axis + 2) % 3;
        for (const btScalar sj : {-half[j], half[j]}) {
            for (const btScalar sk : {-half[k], half[k]}) {
                btVector3 from;
                from[axis] = -half[axis];
                from[j] = sj;
                from[k] = sk;
                btVector3 to = from;
                to[axis] = half[axis];
                if (segmentDistance2(p, q, from, to) <= reach2) {
                    return true;
                }
            }
        }
    }
    return false;
}

/// Whether two boxes overlap: no separating axis among their 15 candidates (after Ericson, 4.4.1).
bool boxesTouch(const btTransform& boxA, const btVector3& a, const btTransform& boxB, const btVector3& b) {
    // Keeps the cross axes of parallel edges, which are near zero, from false separations.
    constexpr btScalar kParallel = 1e-6f;
    const btMatrix3x3 r = boxA.getBasis().transposeTimes(boxB.getBasis()); // r[i][j] = A_i . B_j
    const btVector3 t = boxA.invXform(boxB.getOrigin());
    btMatrix3x3 ar;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            ar[i][j] = std::abs(r[i][j]) + kParallel;
        }
    }
    const auto separated = [](btScalar distance, btScalar reach) {
        return std::abs(distance) > reach + kTouchTolerance;
    };
    for (int i = 0; i < 3; ++i) {
        if (separated(t[i], a[i] + b[0] * ar[i][0] + b[1] * ar[i][1] + b[2] * ar[i][2])) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        if (separated(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j],
                      a[0] * ar[0][j] + a[1] * ar[1][j] + a[2] * ar[2][j] + b[j])) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // The axis A_i x B_j.
            if (separated(t[i2] * r[i1][j] - t[i1] * r[i2][j],
                          a[i1] * ar[i2][j] + a[i2] * ar[i1][j] + b[j1] * ar[i][j2] + b[j2] * ar[i][j1])) {
                return false;
            }
        }
    }
    return true;
}

} // namespace
} // namespace tz
