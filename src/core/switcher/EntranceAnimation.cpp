#include "core/switcher/EntranceAnimation.h"

#include <algorithm>

namespace ovrik {

void EntranceAnimation::setPresented(bool presented, platform::MonoTime now, bool reduceMotion) {
    from_ = progressAt(now);
    to_ = presented ? 1 : 0;
    start_ = now;
    reduceMotion_ = reduceMotion;
}

double EntranceAnimation::progressAt(platform::MonoTime now) const {
    if (reduceMotion_) {
        Tween fade{from_, to_, start_, platform::seconds(reducedMotionSeconds), CubicTimingCurve::easeOut()};
        return fade.valueAt(now);
    }
    const double elapsed = platform::toSeconds(now - start_);
    if (elapsed >= motion_.spring.settlingTime())
        return to_;
    return to_ + (from_ - to_) * motion_.spring.remaining(elapsed);
}

EntranceAnimation::Frame EntranceAnimation::frameAt(platform::MonoTime now) const {
    const double p = progressAt(now);
    const double scale = reduceMotion_ ? 1.0 : motion_.hiddenScale + (1 - motion_.hiddenScale) * p;
    return {scale, std::clamp(p, 0.0, 1.0)};
}

bool EntranceAnimation::isAnimatingAt(platform::MonoTime now) const {
    const double seconds = reduceMotion_ ? reducedMotionSeconds : motion_.spring.settlingTime();
    return from_ != to_ && now < start_ + platform::seconds(seconds);
}

} // namespace ovrik
