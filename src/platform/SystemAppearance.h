#pragma once

#include <functional>
#include <memory>

namespace ovrik::platform {

// A colour as the desktop reports it: sRGB components and alpha, each 0...1.
struct Rgba {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const Rgba&) const = default;
};

struct SystemVersion {
    int major = 0, minor = 0, patch = 0;
    bool operator==(const SystemVersion&) const = default;
    auto operator<=>(const SystemVersion&) const = default;
};

// The desktop's look and display preferences. Read on the main thread.
class SystemAppearance {
public:
    // Ends the deliveries of `observe` when destroyed.
    class Observation {
    public:
        virtual ~Observation() = default;
    };

    virtual ~SystemAppearance() = default;

    // Dark rather than light appearance.
    virtual bool isDark() const = 0;
    // The colour the user picked for selections and controls.
    virtual Rgba accentColor() const = 0;
    virtual Rgba primaryTextColor() const = 0;
    virtual Rgba secondaryTextColor() const = 0;

    virtual bool reduceMotion() const = 0;
    virtual bool reduceTransparency() const = 0;
    virtual bool increaseContrast() const = 0;
    virtual bool differentiateWithoutColor() const = 0;

    // The feature level the views branch on: 26 and later draw the system's glass materials.
    // A desktop without those materials reports a version below 26.
    virtual SystemVersion systemVersion() const = 0;

    // `onChange` runs on the main queue after any of the values above changed.
    virtual std::unique_ptr<Observation> observe(std::function<void()> onChange) = 0;
};

} // namespace ovrik::platform
