#include "svgimage.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

QImage SvgImage(const QString &file, QSize size, qreal ratio) {
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return {};
    if (size.isEmpty())
        size = renderer.defaultSize();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QString DrawnAheadResource(const QString &svgResource, QSize size, int ratio) {
    return QStringLiteral(":/drawn/%1-%2x%3@%4x.argb")
        .arg(QFileInfo(svgResource).completeBaseName())
        .arg(size.width())
        .arg(size.height())
        .arg(ratio);
}
