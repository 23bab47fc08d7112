#include "svgpicture.h"

#include "svgimage.h"

#include <QGuiApplication>
#include <QResource>

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The picture as the build drew it ahead for this size and pixel ratio; null when it did not.
QImage DrawnAhead(const QString &resource, QSize size, qreal ratio) {
    if (size.isEmpty() || ratio != std::floor(ratio))
        return {};
    const QResource drawn(DrawnAheadResource(resource, size, static_cast<int>(ratio)));
    if (!drawn.isValid())
        return {};
    const QByteArray bytes = drawn.uncompressedData();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    if (bytes.size() != image.sizeInBytes())
        return {};
    std::memcpy(image.bits(), bytes.constData(), static_cast<size_t>(bytes.size()));
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

QPixmap SvgPixmap(const QString &resource, QSize size) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QImage image = DrawnAhead(resource, size, ratio);
    if (image.isNull())
        image = SvgImage(resource, size, ratio);
    return QPixmap::fromImage(std::move(image));
}
