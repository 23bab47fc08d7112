#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// One of the program's SVG pictures drawn at the given size in device-independent pixels
// (its own size when none is given), sharp on high-density screens. Drawn by QtSvg directly:
// going through the image plugins would scan every plugin at start-up. Pictures that a window
// shows at start-up are drawn ahead by the build and only copied here.
QPixmap SvgPixmap(const QString &resource, QSize size = {});
