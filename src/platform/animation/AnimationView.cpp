/*
 * Tests spheres against the six frustum planes of a view-projection matrix. Each view adds itself
 * to a shared list on construction and leaves it on destruction, which is how Of finds one by its
 * engine. See replaces the planes, and Sees reads them unless the everything flag is set.
 */
#include "platform/animation/AnimationView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// The views alive, one per engine; a process has a handful of engines at most.
std::vector<AnimationView *> &Views() {
    static std::vector<AnimationView *> views;
    return views;
}

} // namespace

AnimationView::AnimationView(const Engine &engine) : _engine(&engine) {
    Views().push_back(this);
}

AnimationView::~AnimationView() {
    std::vector<AnimationView *> &views = Views();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

const AnimationView *AnimationView::Of(const Engine &engine) {
    for (const AnimationView *view : Views())
        if (view->_engine == &engine)
            return view;
    return nullptr;
}

void AnimationView::See(const Mat4 &m) {
    // The planes of the frustum straight from the rows of the matrix (Gribb and Hartmann).
    const Vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    _planes = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    _everything = false;
    for (Vec4 &plane : _planes) {
        const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
        // Negated so that a NaN length is caught too. Some planes may be left unnormalised here,
        // but Sees ignores them while the flag is set.
        if (!(length > 0.0f) || !std::isfinite(length) || !std::isfinite(plane.w)) {
            _everything = true;
            return;
        }
        // With a unit normal the plane equation gives a true distance, comparable with a radius.
        plane /= length;
    }
}

void AnimationView::SeeEverything() {
    _everything = true;
}

bool AnimationView::Sees(Vec3 center, float radius) const {
    if (_everything)
        return true;
    // A centre 3 units outside a plane is unseen at radius 2 but not at radius 4.
    for (const Vec4 &plane : _planes)
        if (plane.x * center.x + plane.y * center.y + plane.z * center.z + plane.w < -radius)
            return false;
    return true;
}

} // namespace platform
