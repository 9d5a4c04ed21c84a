/*
 * Animates an entrance as a progress from 0 (hidden) to 1 (shown), by spring or, with reduced
 * motion, by a fixed-length ease-out fade. Frames map progress to a scale from hiddenScale to 1
 * and to a clamped opacity. visibleSeconds finds when the remaining change drops below half a
 * colour level and half a pixel, and isAnimatingAt and shownAt end the animation there.
 */
#include "core/switcher/EntranceAnimation.h"

#include <algorithm>
#include <cmath>

namespace ovrik {

void EntranceAnimation::setPresented(bool presented, platform::MonoTime now, bool reduceMotion) {
    // Read before the fields change, so a reversal mid-animation starts from the current progress
    // without a jump.
    from_ = progressAt(now);
    to_ = presented ? 1 : 0;
    start_ = now;
    reduceMotion_ = reduceMotion;
    // The curve changed, so the cached visible length is stale.
    cachedExtent_ = -1;
}

double EntranceAnimation::progressAt(platform::MonoTime now) const {
    if (reduceMotion_) {
        Tween fade{from_, to_, start_, platform::seconds(reducedMotionSeconds), CubicTimingCurve::easeOut()};
        return fade.valueAt(now);
    }
    const double elapsed = platform::toSeconds(now - start_);
    if (elapsed >= motion_.spring.settlingTime())
        return to_;
    // The spring's remaining fraction scales the gap to the target; past settlingTime the target
    // itself is returned.
    return to_ + (from_ - to_) * motion_.spring.remaining(elapsed);
}

EntranceAnimation::Frame EntranceAnimation::frameAt(platform::MonoTime now) const {
    const double p = progressAt(now);
    // A spring may overshoot past 1; scale follows the overshoot, while opacity is clamped.
    const double scale = reduceMotion_ ? 1.0 : motion_.hiddenScale + (1 - motion_.hiddenScale) * p;
    return {scale, std::clamp(p, 0.0, 1.0)};
}

EntranceAnimation::Frame EntranceAnimation::restFrame() const {
    const double scale = reduceMotion_ ? 1.0 : motion_.hiddenScale + (1 - motion_.hiddenScale) * to_;
    return {scale, to_};
}

double EntranceAnimation::visibleSeconds(double extent) const {
    if (extent == cachedExtent_)
        return cachedVisibleSeconds_;
    constexpr double halfLevel = 0.5 / 255;
    constexpr double halfPixel = 0.5;
    constexpr double step = 0.001;
    const Frame rest = restFrame();
    auto visible = [&](Frame f) {
        if (std::abs(f.opacity - rest.opacity) > halfLevel)
            return true;
        return std::max(f.opacity, rest.opacity) > 0 && std::abs(f.scale - rest.scale) * extent > halfPixel;
    };
    // Equal endpoints mean nothing moves, so nothing is visible.
    const double total = from_ == to_    ? 0
                         : reduceMotion_ ? reducedMotionSeconds
                                         : motion_.spring.settlingTime();
    // Back from the end, the first visible frame is the last one.
    double seconds = 0;
    for (double t = total; t > 0; t -= step)
        if (visible(frameAt(start_ + platform::seconds(t)))) {
            // One step is added back, because the frame after t was not visible. For example, with
            // extent 300 a scale gap of 0.002 is 0.6 pixels and still counts as visible.
            seconds = std::min(total, t + step);
            break;
        }
    cachedExtent_ = extent;
    cachedVisibleSeconds_ = seconds;
    return seconds;
}

EntranceAnimation::Frame EntranceAnimation::shownAt(platform::MonoTime now, double extent) const {
    return isAnimatingAt(now, extent) ? frameAt(now) : restFrame();
}

bool EntranceAnimation::isAnimatingAt(platform::MonoTime now, double extent) const {
    return now < start_ + platform::seconds(visibleSeconds(extent));
}

} // namespace ovrik
