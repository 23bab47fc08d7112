#include "compactmenubarstyle.h"
#include "widgetfonts.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

// The main window's tight menu titles, drawn by a style of their own, look exactly as the
// style sheet that states them ("spacing: 0px" on the bar, "padding: 2px 4px" on each item):
// the same titles in the same places, plain, disabled and highlighted.
class TestCompactMenuBarStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setFont(ProgramFont()); }
    void drawnAsTheStyleSheetStatesIt_data();
    void drawnAsTheStyleSheetStatesIt();
};

namespace {

struct Drawn {
    QImage image;
    QList<QRect> titles;
};

Drawn MenuBar(bool styleSheet, int active) {
    QMainWindow window;
    QMenuBar *bar = window.menuBar();
    const char *titles[] = {"File",       "Serial Port", "Acoustic Signal", "Color Disk",
                            "Count Down", "Get Starts",  "Time GPS",        "Measure"};
    for (int n = 0; n < 8; ++n) {
        QMenu *menu = bar->addMenu(QString::fromLatin1(titles[n]));
        menu->addAction(QStringLiteral("item"));
        menu->setEnabled(n < 2);
    }
    if (styleSheet)
        bar->setStyleSheet(
            QStringLiteral("QMenuBar { spacing: 0px; } QMenuBar::item { padding: 2px 4px; }"));
    else
        CompactMenuBarStyle::applyTo(bar);
    window.resize(520, 60);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    if (active >= 0)
        bar->setActiveAction(bar->actions().at(active));
    QApplication::processEvents();
    Drawn drawn;
    for (QAction *action : bar->actions())
        drawn.titles.append(bar->actionGeometry(action));
    drawn.image = bar->grab().toImage();
    return drawn;
}

} // namespace

void TestCompactMenuBarStyle::drawnAsTheStyleSheetStatesIt_data() {
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("programStyle");
    QTest::newRow("plain") << -1 << false;
    QTest::newRow("first_highlighted") << 0 << false;
    QTest::newRow("second_highlighted") << 1 << false;
    // Under the program's own application style, a proxy with no name of its own (the last
    // rows: the application's style stays set).
    QTest::newRow("program_style_plain") << -1 << true;
    QTest::newRow("program_style_highlighted") << 1 << true;
}

void TestCompactMenuBarStyle::drawnAsTheStyleSheetStatesIt() {
    QFETCH(int, active);
    QFETCH(bool, programStyle);
    if (programStyle && !qobject_cast<DeferredIconStyle *>(QApplication::style()))
        QApplication::setStyle(new DeferredIconStyle);
    const Drawn sheet = MenuBar(true, active);
    const Drawn style = MenuBar(false, active);
    QVERIFY(!sheet.image.isNull());
    QCOMPARE(style.titles, sheet.titles);
    QCOMPARE(style.image, sheet.image);
    // Eight titles at this font fit the window's 520 pixels.
    QVERIFY(sheet.titles.last().right() < 520);
}

QTEST_MAIN(TestCompactMenuBarStyle)
#include "tst_compactmenubarstyle.moc"
