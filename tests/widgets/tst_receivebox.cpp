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
    void viewFollowsTheEndItWasAt_data();
    void viewFollowsTheEndItWasAt();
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

// The clock's start times as they reach the box: short lines that never wrap.
QString StartTimes(int starts) {
    QString text;
    for (int n = 1; n <= starts; ++n)
        text += QStringLiteral("START  %1   11:%2:07.25\r\n").arg(n, 2).arg(n, 2, 10, QChar(u'0'));
    return text;
}

QStringList Pieces(const QString &text, int length) {
    QStringList pieces;
    for (qsizetype at = 0; at < text.size(); at += length)
        pieces += text.mid(at, length);
    return pieces;
}

// Chunks that come together and are shown as one insertion; one list per insertion.
using Batches = QList<QStringList>;

Batches OneBatchEach(const QStringList &chunks) {
    Batches batches;
    for (const QString &chunk : chunks)
        batches += QStringList{chunk};
    return batches;
}

// Whether the last line of the text is wholly in the view.
bool EndInView(const QPlainTextEdit &box) {
    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    const QRect line = box.cursorRect(end);
    return line.top() >= 0 && line.bottom() < box.viewport()->height();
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

// However the text comes, a view at the end stays there with the newest line in it, a view the
// operator scrolled away stays where it is, and the scroll bar reaches the first and the last
// line. Short lines that never wrap are the ones the clock prints.
void TestReceiveBox::viewFollowsTheEndItWasAt_data() {
    QTest::addColumn<Batches>("batches");
    QTest::addColumn<int>("scrollUpBefore"); // the operator goes three lines up
    QTest::addColumn<int>("endBefore");      // and back to the end with Ctrl+End
    QString lines;
    for (int n = 0; n < 40; ++n)
        lines += Line(n);
    QString flood;
    for (int n = 0; n < 1500; ++n)
        flood += Line(n);
    // A wrong baud rate: one line that never ends, kept in bounded paragraphs.
    const QString endless = Line(0).replace(QLatin1Char('\n'), QLatin1Char(' ')).repeated(400);
    const QString fetch = StartTimes(15);
    Batches scrolledUp = OneBatchEach(Pieces(StartTimes(60), 30));
    const int scrollUpAt = int(scrolledUp.size());
    scrolledUp += OneBatchEach(Pieces(StartTimes(10), 30));
    const int endAt = int(scrolledUp.size());
    scrolledUp += OneBatchEach(Pieces(StartTimes(10), 30));

    QTest::newRow("chunks") << OneBatchEach(Pieces(StartTimes(40), 30)) << -1 << -1;
    QTest::newRow("burst") << Batches{Pieces(StartTimes(40), 8)} << -1 << -1;
    QTest::newRow("flood") << OneBatchEach(Pieces(flood, 4096)) << -1 << -1;
    QTest::newRow("bounded_paragraphs")
        << OneBatchEach(Pieces(endless, 3000) + QStringList{QStringLiteral("\r\n"), fetch}) << -1
        << -1;
    QTest::newRow("three_fetches_of_15_starts")
        << OneBatchEach(Pieces(fetch.repeated(3), 30)) << -1 << -1;
    QTest::newRow("scrolled_up") << scrolledUp << scrollUpAt << endAt;
    const QStringList floodPieces = Pieces(flood, 4096);
    QTest::newRow("flood_while_scrolled_up")
        << OneBatchEach(QStringList{lines} + floodPieces + QStringList{fetch}) << 1
        << int(floodPieces.size()) + 1;
}

void TestReceiveBox::viewFollowsTheEndItWasAt() {
    QFETCH(Batches, batches);
    QFETCH(int, scrollUpBefore);
    QFETCH(int, endBefore);
    ShownBox shown;
    ReceiveBox &box = shown.box;
    box.setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QScrollBar *bar = box.verticalScrollBar();
    bool atEnd = true;
    for (int n = 0; n < batches.size(); ++n) {
        const QString where = QStringLiteral("batch %1 of %2").arg(n).arg(batches.size());
        if (n == scrollUpBefore) {
            for (int step = 0; step < 3; ++step)
                bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            QVERIFY2(!EndInView(box), qPrintable(where));
            atEnd = false;
        }
        if (n == endBefore) {
            QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
            QVERIFY2(EndInView(box), qPrintable(where));
            atEnd = true;
        }
        const int value = bar->value();
        const int top = box.cursorForPosition(QPoint(0, 0)).position();
        const int before = box.document()->characterCount();
        for (const QString &chunk : batches.at(n))
            box.appendReceived(chunk);
        QVERIFY2(QTest::qWaitFor([&] { return box.document()->characterCount() > before; }),
                 qPrintable(where));
        if (atEnd) {
            QVERIFY2(EndInView(box), qPrintable(where));
            QVERIFY2(bar->value() == bar->maximum(),
                     qPrintable(QStringLiteral("%1: bar at %2 of %3")
                                    .arg(where)
                                    .arg(bar->value())
                                    .arg(bar->maximum())));
        } else {
            QCOMPARE(bar->value(), value);
            QCOMPARE(box.cursorForPosition(QPoint(0, 0)).position(), top);
        }
    }
    // The bar's ends show the text's ends.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(box.cursorForPosition(QPoint(0, 0)).position(), 0);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QVERIFY(EndInView(box));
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
