/*
 * Evaluates the fades' pacing: a cubic Bézier is solved for its parameter by bisection, a spring
 * by its closed-form damped response, and a Tween maps clock time through its curve onto its
 * from-to range.
 */
#include "core/switcher/TimingCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovrik {

namespace {
// One coordinate of a Bézier whose end values are fixed at 0 and 1, so only the two inner control
// values vary.
double bezier(double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}
} // namespace

double CubicTimingCurve::value(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    // x(u) is monotonic on [0, 1] for these control points: bisection finds u with x(u) = t.
    double lo = 0, hi = 1, u = t;
    // Fifty halvings leave a bracket 2^-50 wide around the parameter.
    for (int i = 0; i < 50; ++i) {
        u = (lo + hi) / 2;
        if (bezier(u, x1_, x2_) < t)
            lo = u;
        else
            hi = u;
    }
    return bezier(u, y1_, y2_);
}

double SpringCurve::remaining(double t) const {
    if (t <= 0)
        return 1;
    const double omega = 2 * std::numbers::pi / response_;
    const double decay = damping_ * omega;
    if (damping_ >= 1)
        return std::exp(-omega * t) * (1 + omega * t);
    const double omegaD = omega * std::sqrt(1 - damping_ * damping_);
    return std::exp(-decay * t) * (std::cos(omegaD * t) + decay / omegaD * std::sin(omegaD * t));
}

// Example: response 1 and damping 1 give omega about 6.283 and amplitude 2, so ln(2000)/6.283 is
// about 1.21 seconds for the default epsilon.
double SpringCurve::settlingTime(double epsilon) const {
    const double omega = 2 * std::numbers::pi / response_;
    // The envelope bounds the oscillation; the factor covers its amplitude above 1.
    const double amplitude = damping_ >= 1 ? 2.0 : 1 / std::sqrt(1 - damping_ * damping_);
    return std::log(amplitude / epsilon) / (std::min(damping_, 1.0) * omega);
}

} // namespace ovrik

namespace ovrik {

double Tween::valueAt(platform::MonoTime now) const {
    // A zero or negative duration jumps straight to `to`. For example, 0 to 1 over 0.16 s on the
    // linear curve, read 0.08 s in, gives t = 0.5 and so 0.5.
    if (duration <= platform::Duration::zero() || now >= start + duration)
        return to;
    if (now <= start)
        return from;
    const double t = platform::toSeconds(now - start) / platform::toSeconds(duration);
    return from + (to - from) * curve.value(t);
}

} // namespace ovrik
