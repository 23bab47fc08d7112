#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

// Where things lie on ":/clock-front.svg", in the picture's own pixels. The dialogs paint the
// colour being edited over the disk light, black out the countdown display and show the
// digit strip through two viewports over the display's digit cells, so these numbers and the
// drawing (ids "disk" and "display") must move together.
namespace ClockPicture {

// Natural size of the picture; the main window shows it scaled into 177 x 128.
inline constexpr QSize Size{276, 200};

// The disk light: a round lamp in the middle of the dial.
inline constexpr QPointF DiskCentre{138.0, 65.0};
inline constexpr qreal DiskRadius = 27.0;

// The square the lamp fills.
inline QRect DiskBounds() {
    return QRectF(DiskCentre - QPointF(DiskRadius, DiskRadius),
                  QSizeF(2 * DiskRadius, 2 * DiskRadius))
        .toRect();
}

// The black window of the two-digit countdown display.
inline constexpr QRect Display{101, 130, 74, 59};

// The 30 x 51 cells of the tens and the units digit at scale 1, side by side inside Display;
// a cell of the digit strip laid here lines up with the digit drawn in the picture.
inline constexpr QRect TensCell{108, 134, 30, 51};
inline constexpr QRect UnitsCell{138, 134, 30, 51};

} // namespace ClockPicture
