#include "countdownpointer.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <array>

namespace {

// Segments a..g of a seven-segment digit, as bits 0..6.
constexpr std::array<unsigned, 10> SegmentsOfDigit{
    0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110,
    0b1101101, 0b1111101, 0b0000111, 0b1111111, 0b1101111,
};

// Rectangles of the segments inside a 9 x 15 digit cell whose top-left corner is (x, y).
QList<QRect> SegmentRects(unsigned segments, int x, int y) {
    const std::array<QRect, 7> all{
        QRect(x + 2, y, 5, 2),      // a
        QRect(x + 7, y + 2, 2, 5),  // b
        QRect(x + 7, y + 8, 2, 5),  // c
        QRect(x + 2, y + 13, 5, 2), // d
        QRect(x, y + 8, 2, 5),      // e
        QRect(x, y + 2, 2, 5),      // f
        QRect(x + 2, y + 6, 5, 2),  // g
    };
    QList<QRect> rects;
    for (int i = 0; i < 7; ++i) {
        if (segments & (1u << i))
            rects << all[size_t(i)];
    }
    return rects;
}

ScreenPointer::Observer g_observer = nullptr;

} // namespace

QCursor CountdownPointer(int digit) {
    // bitmap: 1 = black, 0 = white; mask: 1 = drawn, 0 = transparent.
    QBitmap bitmap(32, 32);
    QBitmap mask(32, 32);
    bitmap.fill(Qt::color0);
    mask.fill(Qt::color0);

    const QPolygon arrow({{0, 0}, {0, 16}, {4, 12}, {7, 19}, {10, 18}, {7, 11}, {12, 11}});
    const QList<QRect> segments =
        SegmentRects(SegmentsOfDigit[size_t(qBound(0, digit, 9))], 19, 14);
    {
        QPainter m(&mask);
        m.setPen(QPen(Qt::color1, 2));
        m.setBrush(Qt::color1);
        m.drawPolygon(arrow);
        for (const QRect &r : segments)
            m.drawRect(r.adjusted(-1, -1, 0, 0)); // a white rim keeps the digit readable
    }
    {
        QPainter b(&bitmap);
        b.setPen(QPen(Qt::color1, 1));
        b.setBrush(Qt::color0);
        b.drawPolygon(arrow);
        for (const QRect &r : segments)
            b.fillRect(r, Qt::color1);
    }
    return QCursor(bitmap, mask, 0, 0);
}

namespace ScreenPointer {

void begin(const QCursor &cursor) {
    QGuiApplication::setOverrideCursor(cursor);
    if (g_observer)
        g_observer(&cursor);
}

void change(const QCursor &cursor) {
    QGuiApplication::changeOverrideCursor(cursor);
    if (g_observer)
        g_observer(&cursor);
}

void end() {
    QGuiApplication::restoreOverrideCursor();
    if (g_observer)
        g_observer(nullptr);
}

void setObserver(Observer observer) {
    g_observer = observer;
}

} // namespace ScreenPointer
