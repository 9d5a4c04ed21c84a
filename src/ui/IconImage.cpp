/*
 * Turns icon bytes into a QImage that is no larger than a given side. decode checks whether the
 * bytes are SVG; if so, it renders them straight to that size. Otherwise it reads the header's
 * size, refuses an oversized source and has a large one scaled while it decodes. read fetches the
 * bytes under a byte cap and turns read errors into a failure text. Every way out gives either an
 * image or a reason.
 */
#include "ui/IconImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cerrno>
#include <utility>

namespace ovrik {

namespace {

bool looksLikeSvg(const QByteArray& data) {
    if (data.startsWith("\x1f\x8b")) // compressed (.svgz)
        return true;
    const QByteArray head = data.left(1024);
    return head.contains("<svg") || head.trimmed().startsWith("<?xml");
}

// The size is the SVG's declared size fitted into side×side, scaling up or down: 100×50 at side
// 256 gives 256×128. With no declared size the result is a side×side square. The pixel cap plays
// no part here.
QImage renderSvg(const QByteArray& data, int side) {
    QSvgRenderer svg(data);
    if (!svg.isValid())
        return {};
    QSize size = svg.defaultSize();
    if (size.isEmpty())
        size = QSize(side, side);
    size.scale(side, side, Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    return image;
}

} // namespace

IconImage IconImage::decode(const std::string& bytes, int side) {
    // This wraps the string's buffer without copying, so the bytes must outlive data, which they
    // do within this call.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (looksLikeSvg(data)) {
        QImage image = renderSvg(data, side);
        if (image.isNull())
            return {{}, "not an image"};
        return {std::move(image), {}};
    }
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {{}, "not an image"};
    // What the header says, before a pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {{}, "an image that does not say its size"};
    // Multiplied as long long so that the product cannot overflow int. 5600×5600 is 31,360,000,
    // above 2048×2048 = 4,194,304, so it is refused before any pixel is decoded.
    if (static_cast<long long>(size.width()) * size.height() > kMaxSourcePixels)
        return {{},
                std::to_string(size.width()) + "×" + std::to_string(size.height()) + " pixels, more than " +
                    std::to_string(kMaxSourceSide) + "×" + std::to_string(kMaxSourceSide)};
    // This only shrinks: at side 256 a 512×256 image is decoded as 256×128, and a 64×64 one stays
    // 64×64.
    if (size.width() > side || size.height() > side)
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {{}, "not an image"};
    return {std::move(image), {}};
}

IconImage IconImage::read(const platform::FileSystem& files, const std::string& path, int side,
                          const std::function<bool()>& decodeNow) {
    platform::IoError error;
    const auto bytes = files.readAtMost(path, kMaxFileBytes, &error);
    if (bytes && decodeNow && !decodeNow())
        return {{}, "not decoded: the program is ending"};
    if (bytes)
        return decode(*bytes, side);
    switch (error.code) {
    case EINVAL:
        return {{}, "not a regular file"};
    case EISDIR:
        return {{}, "a folder"};
    case EFBIG:
        return {{}, "larger than " + std::to_string(kMaxFileBytes) + " bytes"};
    default:
        return {{}, error.message.empty() ? "cannot be read" : error.message};
    }
}

} // namespace ovrik
