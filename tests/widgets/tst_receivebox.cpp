#include "receivebox.h"
#include "timingbudget.h"
#include "widgetfonts.h"

#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

// The receive box on its own, shown: what it holds and reads back however the text came, and
// how often it draws its scroll bar while text trickles in.
class TestReceiveBox : public QObject {
    Q_OBJECT

private slots:
    void readsBackWhateverTheBatches_data();
    void readsBackWhateverTheBatches();
    void scrollBarDrawnOnlyWhenItLooksDifferent();
    void trickleDrawnAsAWholeDrawing_data();
    void trickleDrawnAsAWholeDrawing();
    void waitingTextShownWithLaterText();
    void fixedPitchFontWithFirstTextOrFrame_data();
    void fixedPitchFontWithFirstTextOrFrame();
};

namespace {

// Paint events a widget received, counted as they come, and the pixels they covered.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;
    qint64 pixels = 0;
    bool counting = true;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && counting) {
            ++count;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

// The box as the main window has it.
struct ShownBox {
    ShownBox() {
        box.resize(313, 113);
        box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box.setReadOnly(true);
        box.setFont(FixedPitchFont(9));
        box.show();
    }
    // One batch, shown as one insertion.
    bool add(const QString &text) {
        box.appendReceived(text);
        const qsizetype before = box.document()->characterCount();
        return QTest::qWaitFor([&] { return box.document()->characterCount() > before; });
    }
    ReceiveBox box;
};

QString Line(int n) {
    return QStringLiteral("LANE %1 READY FOR THE NEXT START AT THE LINE\n").arg(n);
}

} // namespace

void TestReceiveBox::readsBackWhateverTheBatches_data() {
    QTest::addColumn<QStringList>("batches");
    QTest::addColumn<int>("paragraphs");
    QString flood;
    for (int n = 0; n < 200; ++n)
        flood += Line(n);
    const QString trickle = Line(1) + Line(2);
    // A trickle takes a paragraph per line, so that an insertion lays out one short line; a
    // flood takes 64 lines per paragraph, for memory and speed. Both read back as sent.
    QTest::newRow("trickle") << QStringList{trickle.left(10), trickle.mid(10, 40), trickle.mid(50)}
                             << 3;
    QTest::newRow("flood") << QStringList{flood} << 4;
    QTest::newRow("trickle_flood_trickle")
        << QStringList{trickle, flood, QStringLiteral("a\r\nb"), QStringLiteral("\rc")} << 8;
}

void TestReceiveBox::readsBackWhateverTheBatches() {
    QFETCH(QStringList, batches);
    QFETCH(int, paragraphs);
    ShownBox shown;
    for (const QString &batch : std::as_const(batches))
        QVERIFY(shown.add(batch));
    QString sent = batches.join(QString());
    sent.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), '\n');
    QCOMPARE(shown.box.toPlainText(), sent);
    QCOMPARE(shown.box.document()->blockCount(), paragraphs);
}

void TestReceiveBox::scrollBarDrawnOnlyWhenItLooksDifferent() {
    ShownBox shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.box));
    QScrollBar *bar = shown.box.verticalScrollBar();
    PaintCount barPaints(bar);
    // The first lines change the handle, and the bar is drawn for them.
    QVERIFY(shown.add(Line(0)));
    for (int n = 1; n < 4; ++n)
        QVERIFY(shown.add(Line(n)));
    QTRY_VERIFY(barPaints.count > 0);
    // A few pages on, the handle sits at the bottom at its smallest: lines coming in, a few
    // characters at a time, do not draw the bar again, and the end stays in view.
    for (int n = 4; n < 100; ++n)
        QVERIFY(shown.add(Line(n)));
    QTest::qWait(50);
    barPaints.count = 0;
    for (int n = 100; n < 120; ++n) {
        const QString line = Line(n);
        QVERIFY(shown.add(line.left(20)));
        QVERIFY(shown.add(line.mid(20)));
        QCOMPARE(bar->value(), bar->maximum());
    }
    QTest::qWait(50);
    QCOMPARE(barPaints.count, 0);
    // Cleared, the bar looks different and is drawn.
    shown.box.clearReceived();
    QVERIFY(shown.add(QStringLiteral("x")));
    QTRY_VERIFY(barPaints.count > 0);
    // Scrolled by the operator, it is drawn as any scroll bar.
    for (int n = 0; n < 40; ++n)
        QVERIFY(shown.add(Line(n)));
    QTest::qWait(50);
    barPaints.count = 0;
    bar->setValue(0);
    QTRY_VERIFY(barPaints.count > 0);
}

// What is on the screen after each insertion of a trickle, drawn piece by piece, is what the
// box shows when drawn whole; and on average no more than a fifth of the box is drawn for it
// (drawing each paragraph added to, whole, was a third). Pieces of a few characters split words
// where the line wraps, and the word's beginning moves on to the next line.
void TestReceiveBox::trickleDrawnAsAWholeDrawing_data() {
    QTest::addColumn<int>("pieceLength");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("lead"); // before the lines, to move the words against the wraps
    QTest::newRow("pieces_of_16") << 16 << 10 << QString();
    QTest::newRow("pieces_of_3") << 3 << 2 << QStringLiteral("..");
}

void TestReceiveBox::trickleDrawnAsAWholeDrawing() {
    QFETCH(int, pieceLength);
    QFETCH(int, lines);
    QFETCH(QString, lead);
    ShownBox shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.box));
    QWidget *viewport = shown.box.viewport();
    for (int n = 0; n < 30; ++n)
        QVERIFY(shown.add(Line(n)));
    QTest::qWait(50);
    PaintCount paints(viewport);
    // Lines that wrap twice, in pieces as 9600 baud brings them between two drawings.
    QString text = lead;
    for (int n = 30; n < 30 + lines; ++n)
        text += Line(n).repeated(2).replace(QLatin1Char('\n'), QLatin1Char(' ')) + '\n';
    for (qsizetype at = 0; at < text.size(); at += pieceLength) {
        QVERIFY(shown.add(text.mid(at, pieceLength)));
        QCoreApplication::processEvents(); // the drawing after the insertion
        const QRect onScreen(viewport->mapTo(&shown.box, QPoint(0, 0)), viewport->size());
        const QImage screen = shown.box.screen()
                                  ->grabWindow(shown.box.winId(), onScreen.x(), onScreen.y(),
                                               onScreen.width(), onScreen.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        paints.counting = false; // a drawing of its own
        const QImage whole = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        paints.counting = true;
        QVERIFY2(screen == whole, qPrintable(QStringLiteral("after %1 characters").arg(at)));
    }
    const qint64 viewportPixels = qint64(viewport->width()) * viewport->height();
    QVERIFY(paints.count > 0);
    QVERIFY2(
        paints.pixels < paints.count * viewportPixels / 5,
        qPrintable(QStringLiteral("%1 paints, %2 pixels").arg(paints.count).arg(paints.pixels)));
}

// Text that has waited a while is shown when more comes, without waiting for the box's timer.
void TestReceiveBox::waitingTextShownWithLaterText() {
    ReceiveBox box;
    box.appendReceived(QStringLiteral("A"));
    QTest::qSleep(TimingBudget::BoxClosingMs + 2);
    box.appendReceived(QStringLiteral("B"));
    QCOMPARE(box.toPlainText(), QStringLiteral("AB"));
}

void TestReceiveBox::fixedPitchFontWithFirstTextOrFrame_data() {
    QTest::addColumn<bool>("shown");
    QTest::newRow("text_first") << false;
    QTest::newRow("frame_first") << true;
}

// The box's font is not looked for while the box is made, and it is there before any text is
// laid out: with the first text, or after the empty box's first frame.
void TestReceiveBox::fixedPitchFontWithFirstTextOrFrame() {
    QFETCH(bool, shown);
    ReceiveBox box;
    box.resize(313, 113);
    box.setFixedPitchPointSize(9);
    QCOMPARE(box.font(), QApplication::font());
    const QFont fixedPitch = FixedPitchFont(9, false, ReceiveBox::FontStrategy);
    if (shown) {
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTRY_COMPARE(box.font(), fixedPitch);
        QVERIFY(box.toPlainText().isEmpty());
    } else {
        box.appendReceived(QStringLiteral("START  1   11:01:01.32\r\n"));
        QCOMPARE(box.font(), fixedPitch);
    }
    QVERIFY(QFontInfo(box.font()).fixedPitch());
}

QTEST_MAIN(TestReceiveBox)
#include "tst_receivebox.moc"
