#include "core/config/Config.h"

namespace ovrik {

// Built once and shared; the member initialisers are the single source of the default values.
const Appearance& Appearance::defaultValue() {
    static const Appearance value;
    return value;
}

const HUDActions& HUDActions::defaultValue() {
    static const HUDActions value;
    return value;
}

const Options& Options::defaultValue() {
    static const Options value;
    return value;
}

const CommandPaletteConfig& CommandPaletteConfig::defaultValue() {
    static const CommandPaletteConfig value;
    return value;
}

const Config& Config::defaultValue() {
    static const Config value;
    return value;
}

} // namespace ovrik
