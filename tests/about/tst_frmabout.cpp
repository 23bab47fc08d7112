#include "clockparameters.h"
#include "clocksession.h"
#include "frmabout.h"
#include "frmmain.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestFrmAbout : public QObject {
    Q_OBJECT

private slots:
    void windowAndTexts();
    void texts_data();
    void texts();
    void pictures_data();
    void pictures();
    void noticeScrollsAndLabelChangesColour();
    void okClosesAndNextOpeningStartsAgain();
    void fileMenuOpensTheBoxAndLeavesTheStatus();
};

void TestFrmAbout::windowAndTexts() {
    frmAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.windowTitle(), QStringLiteral("About Varo Controller"));
    QCOMPARE(box.size(), QSize(372, 215));
    QCOMPARE(box.minimumSize(), box.maximumSize());

    auto *strip = box.findChild<QWidget *>("picContainer");
    auto *message = box.findChild<QLabel *>("message");
    QVERIFY(strip && message);
    QCOMPARE(message->parentWidget(), strip);
    QCOMPARE(message->pos(), QPoint(0, 0));
    const QString notice = message->text();
    QVERIFY(qAbs(notice.size() - 70) <= 5);
    QVERIFY(notice.contains(QStringLiteral("@example.org")));
    QVERIFY(message->font().fixedPitch() || QFontInfo(message->font()).fixedPitch());
    // The notice is wider than its strip: that is what makes it scroll.
    QVERIFY(message->width() > strip->width());
    QVERIFY(strip->geometry().bottom() < box.height());
}

void TestFrmAbout::texts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Label1") << "Label1"
                            << "Lumo controller" << true;
    QTest::newRow("Label2") << "Label2"
                            << "V- 1.3A" << true;
    QTest::newRow("Label3")
        << "Label3"
        << "Time precision selection only available from clock version 3.0G and following."
        << false;
    QTest::newRow("Command1") << "Command1"
                              << "OK" << false;
}

void TestFrmAbout::texts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    frmAbout box;
    QWidget *control = box.findChild<QWidget *>(name);
    QVERIFY(control);
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), text);
    else
        QCOMPARE(qobject_cast<QPushButton *>(control)->text(), text);
    QCOMPARE(control->font().bold(), bold);
}

void TestFrmAbout::pictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QSize>("size");

    QTest::newRow("clock") << "Image1_0"
                           << ":/clock-front.svg" << QSize(169, 121);
    QTest::newRow("squareLogo") << "Image1_1"
                                << ":/logo-square.svg" << QSize(49, 49);
    QTest::newRow("banner") << "Image1_2"
                            << ":/logo-banner.svg" << QSize(297, 49);
}

void TestFrmAbout::pictures() {
    QFETCH(QString, name);
    QFETCH(QString, resource);
    QFETCH(QSize, size);
    if (!QFile::exists(resource))
        QSKIP("picture not drawn yet");
    frmAbout box;
    auto *image = box.findChild<QLabel *>(name);
    QVERIFY(image);
    QCOMPARE(image->size(), size);
    QVERIFY(!image->pixmap().isNull());
    QCOMPARE(image->pixmap().deviceIndependentSize().toSize(), size);
    QVERIFY(!image->accessibleName().isEmpty());
}

void TestFrmAbout::noticeScrollsAndLabelChangesColour() {
    frmAbout box;
    box.show();
    auto *label = box.findChild<QLabel *>("Label1");
    auto *message = box.findChild<QLabel *>("message");
    QTRY_COMPARE(box.messageLeftTwips(), -100);
    QCOMPARE(message->x(), -7); // -100 twips is -6.7 pixels
    QVERIFY(label->palette().color(QPalette::WindowText) != QColor(Qt::black));
    QTRY_VERIFY(box.messageLeftTwips() <= -300);
    QCOMPARE(message->x(), qRound(box.messageLeftTwips() / 15.0));
}

void TestFrmAbout::okClosesAndNextOpeningStartsAgain() {
    for (int opening = 0; opening < 2; ++opening) {
        frmAbout box;
        QCOMPARE(box.messageLeftTwips(), 0);
        QTimer::singleShot(350, &box, [&box] {
            QVERIFY(box.messageLeftTwips() < 0);
            QTest::mouseClick(box.findChild<QPushButton *>("Command1"), Qt::LeftButton);
        });
        QCOMPARE(box.exec(), int(QDialog::Accepted));
    }
}

void TestFrmAbout::fileMenuOpensTheBoxAndLeavesTheStatus() {
    ClockSession session;
    frmMain window(session);
    window.show();
    window.setStatusCaption(QStringLiteral(" >> ACK <<"));
    QString opened;
    QTimer::singleShot(0, &window, [&opened] {
        if (auto *box = qobject_cast<frmAbout *>(QApplication::activeModalWidget())) {
            opened = box->windowTitle();
            box->findChild<QPushButton *>("Command1")->click();
        }
    });
    window.findChild<QAction *>("mnuAbout")->trigger();
    QCOMPARE(opened, QStringLiteral("About Varo Controller"));
    QCOMPARE(window.findChild<QLabel *>("lblStatus")->text(), QStringLiteral(" >> ACK <<"));
}

QTEST_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
