#pragma once

#include "core/switcher/TimingCurve.h"
#include "platform/Runtime.h"

namespace ovrik {

// How an overlay's content appears and disappears as the presentation flag changes: a damped
// spring that fades it in while it grows from its hidden scale to full size, or, with reduce
// motion, a short ease-out fade at full size. A change in mid-flight starts from where the
// content is. The last stretch of the spring moves nothing anyone can see: for content of a given
// size the motion counts as over, and its frames as the resting one, once no later frame differs
// from rest by half an opacity level or half a pixel.
class EntranceAnimation {
public:
    struct Motion {
        double hiddenScale;
        SpringCurve spring;
    };
    // The App Switcher's content grows from 96 %, the search switcher's from 98 %.
    static constexpr Motion switcherMotion{0.96, SpringCurve{0.26, 0.82}};
    static constexpr Motion paletteMotion{0.98, SpringCurve{0.24, 0.86}};
    static constexpr double reducedMotionSeconds = 0.12;

    explicit EntranceAnimation(bool presented = false, Motion motion = switcherMotion)
        : motion_(motion), from_(presented ? 1 : 0), to_(from_) {}

    void setPresented(bool presented, platform::MonoTime now, bool reduceMotion);

    struct Frame {
        double scale;
        double opacity;
    };
    // The motion as it runs, to the end of its settling.
    Frame frameAt(platform::MonoTime now) const;
    // What to draw for content reaching `extent` device pixels from its centre (its farthest
    // corner): the motion while it can be seen, then the resting frame.
    Frame shownAt(platform::MonoTime now, double extent) const;
    bool isAnimatingAt(platform::MonoTime now, double extent) const;

private:
    double progressAt(platform::MonoTime now) const;
    Frame restFrame() const;
    // Seconds after the start beyond which no frame differs visibly from rest.
    double visibleSeconds(double extent) const;

    Motion motion_;
    double from_;
    double to_;
    platform::MonoTime start_{};
    bool reduceMotion_ = false;
    mutable double cachedExtent_ = -1;
    mutable double cachedVisibleSeconds_ = 0;
};

} // namespace ovrik
