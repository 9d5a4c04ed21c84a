#pragma once

#include "platform/FileSystem.h"

#include <QImage>

#include <cstddef>
#include <functional>
#include <string>

namespace ovrik {

// An icon file made into an image, within bounds whoever wrote it: at most kMaxFileBytes read, at
// most kMaxSourcePixels decoded (a small PNG may say it is 5600×5600: 120 MB once decoded), and
// the image kept at most `side` pixels a side. Decoded from memory by content, not by the file's
// name. Any thread.
struct IconImage {
    // Far more than any application icon; a larger file is not one.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
    // As many pixels as 2048×2048: four times the largest size icon themes ship.
    static constexpr int kMaxSourceSide = 2048;
    static constexpr long long kMaxSourcePixels = static_cast<long long>(kMaxSourceSide) * kMaxSourceSide;

    QImage image;
    std::string failure; // why there is no image

    static IconImage decode(const std::string& bytes, int side);
    // Through the file system's bounded read of a regular file: never a pipe, a device or a folder.
    // `decodeNow`, when given, is asked once the bytes are in: a reading that ends as the program
    // does (its file on a slow mount) must not start decoding while the toolkit goes.
    static IconImage read(const platform::FileSystem& files, const std::string& path, int side,
                          const std::function<bool()>& decodeNow = {});
};

} // namespace ovrik
