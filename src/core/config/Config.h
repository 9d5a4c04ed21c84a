#pragma once

#include "core/config/ApplicationConfig.h"
#include "core/config/CommandPaletteConfig.h"
#include "core/config/Options.h"
#include "core/config/SpaceBinding.h"

#include <map>
#include <string>
#include <vector>

namespace ovrik {

// The whole user configuration, a plain value: every holder owns its copy. A default-constructed
// value is the default configuration.
struct Config {
    Options options;
    std::map<std::string, ApplicationConfig> applications; // keyed by display name
    std::vector<SpaceBinding> spaces;
    CommandPaletteConfig palette;

    static const Config& defaultValue();
    bool operator==(const Config&) const = default;
};

} // namespace ovrik
