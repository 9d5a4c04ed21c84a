#pragma once

namespace ovrik {

// A cubic Bézier pacing curve from (0, 0) to (1, 1), as used for ease-in and ease-out fades.
class CubicTimingCurve {
public:
    constexpr CubicTimingCurve(double x1, double y1, double x2, double y2)
        : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
    static constexpr CubicTimingCurve linear() { return {0, 0, 1, 1}; }
    static constexpr CubicTimingCurve easeIn() { return {0.42, 0, 1, 1}; }
    static constexpr CubicTimingCurve easeOut() { return {0, 0, 0.58, 1}; }
    // Progress (0...1) at the fraction `t` (clamped to 0...1) of the duration.
    double value(double t) const;

private:
    double x1_, y1_, x2_, y2_;
};

// A critically-or-under damped spring released from rest: how far it still is from its target,
// as a fraction of the starting distance, `t` seconds after release. `response` is the period of
// the undamped oscillation, `dampingFraction` the ratio to critical damping (0 < f <= 1).
class SpringCurve {
public:
    constexpr SpringCurve(double response, double dampingFraction)
        : response_(response), damping_(dampingFraction) {}
    double remaining(double t) const;
    // Seconds after which the spring stays within `epsilon` of its target.
    double settlingTime(double epsilon = 0.001) const;

private:
    double response_, damping_;
};

} // namespace ovrik

#include "platform/Runtime.h"

namespace ovrik {

// A value moving from `from` to `to` over `duration` along a pacing curve, in runtime time.
struct Tween {
    double from = 0;
    double to = 0;
    platform::MonoTime start{};
    platform::Duration duration{};
    CubicTimingCurve curve = CubicTimingCurve::linear();

    double valueAt(platform::MonoTime now) const;
    bool finishedAt(platform::MonoTime now) const { return now >= start + duration; }
};

} // namespace ovrik
