/*
 * Formats a byte count as plain bytes below 1024, otherwise as KiB or MiB.
 */
#include "core/config/ConfigFileStatus.h"

#include <cmath>
#include <cstdio>

namespace ovrik {

std::string fileSizeText(std::uint64_t bytes) {
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const bool mib = bytes >= 1024 * 1024;
    const double value = static_cast<double>(bytes) / (mib ? 1024.0 * 1024.0 : 1024.0);
    // Whole numbers, as limits are given, without a decimal.
    char text[32];
    // Drops the decimal only when rounding to tenths gives a whole number: 12700 bytes is 12.402
    // KiB, 124 ≠ 120, so "12.4 KiB".
    std::snprintf(text, sizeof text, std::round(value * 10) == std::round(value) * 10 ? "%.0f %s" : "%.1f %s",
                  value, mib ? "MiB" : "KiB");
    return text;
}

} // namespace ovrik
