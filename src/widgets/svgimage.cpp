#include "svgimage.h"

#include <QFileInfo>
#include <QImageReader>

QImage SvgImage(const QString &file, QSize size, qreal ratio) {
    // Through Qt's SVG image plug-in, which is loaded the first time a picture is drawn here:
    // the program does not carry the SVG library into every start for pictures that the main
    // window has drawn ahead.
    QImageReader reader(file, "svg");
    if (!reader.canRead())
        return {};
    if (size.isEmpty())
        size = reader.size();
    reader.setScaledSize(size * ratio);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image.convertTo(QImage::Format_ARGB32_Premultiplied); // nothing to do when it is already
    image.setDevicePixelRatio(ratio);
    return image;
}

QString DrawnAheadResource(const QString &svgResource, QSize size, int ratio) {
    return QStringLiteral(":/drawn/%1-%2x%3@%4x.argb")
        .arg(QFileInfo(svgResource).completeBaseName())
        .arg(size.width())
        .arg(size.height())
        .arg(ratio);
}
