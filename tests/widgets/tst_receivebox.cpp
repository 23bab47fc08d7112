#include "receivebox.h"

#include <QPaintEvent>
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
};

namespace {

// Paint events a widget received, counted as they come.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The box as the main window has it.
struct ShownBox {
    ShownBox() {
        box.resize(313, 113);
        box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box.setReadOnly(true);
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

QTEST_MAIN(TestReceiveBox)
#include "tst_receivebox.moc"
