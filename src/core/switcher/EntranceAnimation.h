#pragma once

#include "core/switcher/TimingCurve.h"
#include "platform/Runtime.h"

namespace ovrik {

// How the overlay's content appears and disappears as the presentation flag changes: a damped
// spring that fades it in while it grows from 96 % to full size, or, with reduce motion, a short
// ease-out fade at full size. A change in mid-flight starts from where the content is.
class EntranceAnimation {
public:
    static constexpr double hiddenScale = 0.96;
    static constexpr SpringCurve spring{0.26, 0.82};
    static constexpr double reducedMotionSeconds = 0.12;

    explicit EntranceAnimation(bool presented = false) : from_(presented ? 1 : 0), to_(from_) {}

    void setPresented(bool presented, platform::MonoTime now, bool reduceMotion);

    struct Frame {
        double scale;
        double opacity;
    };
    Frame frameAt(platform::MonoTime now) const;
    bool isAnimatingAt(platform::MonoTime now) const;

private:
    double progressAt(platform::MonoTime now) const;

    double from_;
    double to_;
    platform::MonoTime start_{};
    bool reduceMotion_ = false;
};

} // namespace ovrik
