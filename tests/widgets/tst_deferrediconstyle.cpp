#include "deferrediconstyle.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

// The style that reads the overflow buttons' icons when they are first drawn looks exactly as
// the application's own: a menu bar too narrow for its menus, drawn with either.
class TestDeferredIconStyle : public QObject {
    Q_OBJECT

private slots:
    void overflowDrawnAsTheStyleDrawsIt();
};

namespace {

QImage NarrowMenuBar() {
    QMainWindow window;
    for (int n = 0; n < 8; ++n)
        window.menuBar()->addMenu(QStringLiteral("Menu number %1").arg(n))->addAction("item");
    window.resize(160, 60);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    QApplication::processEvents();
    const auto *overflow = window.menuBar()->findChild<QToolButton *>();
    if (!overflow || !overflow->isVisible())
        return {};
    return window.menuBar()->grab().toImage();
}

} // namespace

void TestDeferredIconStyle::overflowDrawnAsTheStyleDrawsIt() {
    const QImage plain = NarrowMenuBar();
    QVERIFY(!plain.isNull());
    QApplication::setStyle(new DeferredIconStyle);
    const QImage deferred = NarrowMenuBar();
    QVERIFY(!deferred.isNull());
    QCOMPARE(deferred, plain);
    // The icon itself, as any caller gets it.
    const auto which = QStyle::SP_ToolBarHorizontalExtensionButton;
    const QIcon icon = QApplication::style()->standardIcon(which);
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(proxy);
    const QIcon own = proxy->baseStyle()->standardIcon(which);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), own.availableSizes());
    QCOMPARE(icon.pixmap(16).toImage(), own.pixmap(16).toImage());
}

QTEST_MAIN(TestDeferredIconStyle)
#include "tst_deferrediconstyle.moc"
