#include "clockpicture.h"
#include "svgimage.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTest>

// The pictures as the windows load them, and the clock front's drawing against the positions
// the dialogs paint over.
class TestClockPicture : public QObject {
    Q_OBJECT

private slots:
    void picturesLoad_data();
    void picturesLoad();
    void marksMatchDrawing();
    void digitCellsInsideDisplay();
    void stripCellsMatchDisplayDigits_data();
    void stripCellsMatchDisplayDigits();

private:
    // The picture at its own size, for a screen of the given pixel ratio.
    static QImage render(const QString &resource, qreal ratio = 1) {
        QSvgRenderer renderer(resource);
        QImage image(renderer.defaultSize() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(renderer.defaultSize())));
        return image;
    }
};

void TestClockPicture::picturesLoad_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QSize>("size");
    QTest::newRow("clock-front") << ":/clock-front.svg" << ClockPicture::Size;
    // The countdown dialog slides this strip in steps of 30 pixels: its size is fixed.
    QTest::newRow("digit-strip") << ":/digit-strip.svg" << QSize(299, 51);
    QTest::newRow("clock-dial-arrow") << ":/clock-dial-arrow.svg" << QSize(180, 150);
    QTest::newRow("serial-connector") << ":/serial-connector.svg" << QSize(94, 55);
    QTest::newRow("loudspeaker") << ":/loudspeaker.svg" << QSize(32, 32);
    QTest::newRow("logo-square") << ":/logo-square.svg" << QSize(49, 49);
    QTest::newRow("logo-banner") << ":/logo-banner.svg" << QSize(297, 49);
    QTest::newRow("startclock") << ":/startclock.svg" << QSize(64, 64);
}

void TestClockPicture::picturesLoad() {
    QFETCH(QString, resource);
    QFETCH(QSize, size);
    QSvgRenderer renderer(resource);
    QVERIFY2(renderer.isValid(), qPrintable(resource));
    QCOMPARE(renderer.defaultSize(), size);
    QCOMPARE(renderer.viewBoxF(), QRectF(QPointF(0, 0), QSizeF(size)));
    // Windows that take a QPixmap go through the SVG image plug-in instead.
    const QPixmap pixmap(resource);
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), size);
    // What the windows and the build draw with, at its own size and on a screen of ratio 2, is
    // the SVG renderer's drawing pixel for pixel.
    QCOMPARE(SvgImage(resource, QSize(), 1), render(resource));
    const QImage doubled = SvgImage(resource, size, 2);
    QCOMPARE(doubled.devicePixelRatio(), 2.0);
    QCOMPARE(doubled, render(resource, 2));
}

void TestClockPicture::marksMatchDrawing() {
    QSvgRenderer renderer(QStringLiteral(":/clock-front.svg"));
    QVERIFY(renderer.elementExists(QStringLiteral("disk")));
    QVERIFY(renderer.elementExists(QStringLiteral("display")));
    const qreal r = ClockPicture::DiskRadius;
    QCOMPARE(renderer.boundsOnElement(QStringLiteral("disk")),
             QRectF(ClockPicture::DiskCentre - QPointF(r, r), QSizeF(2 * r, 2 * r)));
    QCOMPARE(renderer.boundsOnElement(QStringLiteral("display")), QRectF(ClockPicture::Display));
}

void TestClockPicture::digitCellsInsideDisplay() {
    // Qualified on purpose: Qt's X11 support declares a global type named Display.
    const QRect tens = ClockPicture::TensCell;
    const QRect units = ClockPicture::UnitsCell;
    const QRect display = ClockPicture::Display;
    QCOMPARE(tens.size(), QSize(30, 51));
    QCOMPARE(units.size(), QSize(30, 51));
    QCOMPARE(units.left(), tens.right() + 1);
    QCOMPARE(units.top(), tens.top());
    QVERIFY(display.contains(tens));
    QVERIFY(display.contains(units));
    QVERIFY(QRect(QPoint(0, 0), ClockPicture::Size).contains(display));
}

void TestClockPicture::stripCellsMatchDisplayDigits_data() {
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<int>("digit");
    QTest::newRow("tens_shows_3") << ClockPicture::TensCell << 3;
    QTest::newRow("units_shows_0") << ClockPicture::UnitsCell << 0;
}

// A viewport of 29 x 49 pixels over a cell must show the same digit the picture draws there,
// or the countdown dialog's digits jump against the clock's display.
void TestClockPicture::stripCellsMatchDisplayDigits() {
    QFETCH(QRect, cell);
    QFETCH(int, digit);
    const QImage front = render(QStringLiteral(":/clock-front.svg"));
    const QImage strip = render(QStringLiteral(":/digit-strip.svg"));
    const QSize viewport(29, 49);
    const QImage shown = front.copy(QRect(cell.topLeft(), viewport));
    const QImage fromStrip = strip.copy(QRect(QPoint(30 * digit, 0), viewport));
    int lit = 0;
    for (int y = 0; y < viewport.height(); ++y) {
        for (int x = 0; x < viewport.width(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = fromStrip.pixelColor(x, y);
            const int diff =
                qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
            QVERIFY2(diff <= 6, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            if (b.red() > 200 && b.green() > 150 && b.blue() < 80)
                ++lit;
        }
    }
    QVERIFY(lit > 100); // the digit itself, not two empty black windows
}

QTEST_MAIN(TestClockPicture)
#include "tst_clockpicture.moc"
