#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// An SVG picture drawn at `size` device-independent pixels (its own size when empty) for a
// screen of the given pixel ratio, premultiplied ARGB32 on a transparent ground: what the
// windows show, and what the build draws ahead for the start-up pictures. Null when the file
// is no SVG picture.
QImage SvgImage(const QString &file, QSize size, qreal ratio);

// The resource that holds a picture drawn ahead by the build (raw premultiplied ARGB32 in this
// machine's byte order, width x height pixels): ":/drawn/clock-front-177x128@2x.argb" for
// ":/clock-front.svg" at 177 x 128 on a screen of ratio 2.
QString DrawnAheadResource(const QString &svgResource, QSize size, int ratio);
