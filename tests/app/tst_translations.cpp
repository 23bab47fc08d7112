#include "clocksession.h"
#include "commandstatus.h"
#include "frmabout.h"
#include "frmacoustic.h"
#include "frmcountdown.h"
#include "frmdisk.h"
#include "frmmain.h"
#include "frmprecision.h"
#include "frmserialport.h"
#include "frmtime.h"
#include "frmtimestarts.h"
#include "portstatustext.h"
#include "programlanguage.h"
#include "serialerror.h"
#include "widgetfonts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <functional>
#include <memory>

// The windows in each language the program carries, and in none: every text read whole at the
// size the window gives it, the windows at their own sizes, and without a catalogue the texts
// exactly as the windows were drawn with.
class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void catalogueFound_data();
    void catalogueFound();
    void noTextCut_data();
    void noTextCut();
    void sourceTextsWithoutCatalogue();

private:
    QFont m_fontBefore;
    std::unique_ptr<QObject> m_language; // owns the translators of one test
};

namespace {

// What a control shows of its text: the "&" that marks an accelerator takes no room.
QString Shown(QString text) {
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// Every label and button of the window whose text does not fit, with what it needs.
QStringList CutTexts(QWidget *window) {
    QStringList cut;
    const auto report = [&cut](QWidget *w, const QString &text, int needed, int room) {
        if (needed > room)
            cut.append(QStringLiteral("%1 \"%2\" needs %3 px of %4")
                           .arg(w->objectName(), text)
                           .arg(needed)
                           .arg(room));
    };
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // Signs and numbers are the same in every language, drawn as the window was drawn.
        static const QRegularExpression letter(QStringLiteral("\\p{L}"));
        if (!label->isVisibleTo(window) || !label->text().contains(letter))
            continue;
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            report(label, label->text(), label->heightForWidth(room.width()), room.height());
            continue;
        }
        int widest = 0;
        // A space at a line's end shows nothing, so it may fall outside.
        static const QRegularExpression trailingSpace(QStringLiteral("\\s+$"));
        for (QString line : label->text().split(QLatin1Char('\n')))
            widest =
                qMax(widest, label->fontMetrics().horizontalAdvance(line.remove(trailingSpace)));
        report(label, label->text(), widest, room.width());
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        // The room the style leaves for the text: the whole control less what it draws
        // beside the text (a push button's margins, an option's indicator).
        int room = button->width();
        if (qobject_cast<QPushButton *>(button))
            room -= 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        else
            room =
                button->width() - (button->sizeHint().width() -
                                   button->fontMetrics().horizontalAdvance(Shown(button->text())));
        report(button, button->text(),
               button->fontMetrics().horizontalAdvance(Shown(button->text())), room);
    }
    // A menu title that does not fit goes behind the menu bar's extension arrow.
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        for (QAction *action : bar->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            const QRect place = bar->actionGeometry(action);
            if (place.isEmpty() || place.right() >= bar->width())
                cut.append(QStringLiteral("menu \"%1\" is not on the bar").arg(action->text()));
        }
    }
    return cut;
}

// Shows the window, checks its texts, and that its size is the one it was drawn with.
void CheckWindow(QWidget *window, QSize expected, const QString &what) {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), expected);
    const QStringList cut = CutTexts(window);
    QVERIFY2(cut.isEmpty(),
             qPrintable(what + QStringLiteral(": ") + cut.join(QStringLiteral("; "))));
}

} // namespace

void TestTranslations::init() {
    // In the program's own font, as main() sets it.
    m_fontBefore = QApplication::font();
    QApplication::setFont(ProgramFont());
    m_language = std::make_unique<QObject>();
}

void TestTranslations::cleanup() {
    m_language.reset(); // takes its translators out again
    QApplication::setFont(m_fontBefore);
}

void TestTranslations::catalogueFound_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("cancel"); // the frmDisk's button, as the catalogue has it
    QTest::newRow("de_DE") << "de_DE" << true << "Abbrechen";
    QTest::newRow("de_AT") << "de_AT" << true << "Abbrechen";
    QTest::newRow("fr_FR") << "fr_FR" << true << "Annuler";
    QTest::newRow("fr_CA") << "fr_CA" << true << "Annuler";
    QTest::newRow("C") << "C" << false << "Cancel";
    QTest::newRow("en_US") << "en_US" << false << "Cancel";
    QTest::newRow("ja_JP") << "ja_JP" << false << "Cancel";
}

// The program's catalogue comes with the program; a locale without one keeps the source texts.
void TestTranslations::catalogueFound() {
    QFETCH(QString, locale);
    QFETCH(bool, found);
    QFETCH(QString, cancel);
    QCOMPARE(InstallProgramLanguage(QLocale(locale), m_language.get()), found);
    frmDisk dialog(DiskColour::Red, 20);
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->text(), cancel);
}

void TestTranslations::noTextCut_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("de") << "de_DE";
    QTest::newRow("fr") << "fr_FR";
}

void TestTranslations::noTextCut() {
    QFETCH(QString, locale);
    InstallProgramLanguage(QLocale(locale), m_language.get());

    {
        ClockSession session;
        frmMain w(session);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QSize size = w.size();
        // Every caption the status label can take, and every menu with its longest texts.
        const CommandStatus statuses[] = {CommandStatus::Ack,
                                          CommandStatus::Nack,
                                          CommandStatus::Timeout,
                                          CommandStatus::PortLost,
                                          CommandStatus::WriteFailed,
                                          CommandStatus::Reconnected,
                                          CommandStatus::ReconnectedSendAgain};
        for (CommandStatus status : statuses) {
            emit session.statusChanged(status);
            CheckWindow(&w, size, QStringLiteral("main window, %1").arg(StatusCaption(status)));
        }
        QCOMPARE(w.centralWidget()->size(), QSize(520, 168));
        for (QMenu *menu : w.findChildren<QMenu *>()) {
            menu->popup(w.mapToGlobal(QPoint()));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            // A menu grows to its longest item: what matters is that it stays on the screen.
            QVERIFY2(menu->width() <= w.screen()->availableGeometry().width(),
                     qPrintable(menu->objectName()));
            menu->hide();
        }
    }
    {
        frmSerialPort dialog(QStringList{});
        const QSize size = dialog.size();
        auto *status = dialog.findChild<QLabel *>(QStringLiteral("lblPortStatus"));
        const int results[] = {SerialError::None, SerialError::InUse, SerialError::NoSuchPort,
                               SerialError::AccessRefused, 8099};
        for (int result : results) {
            for (bool open : {false, true}) {
                dialog.showPortResult(result, open);
                CheckWindow(&dialog, size, QStringLiteral("port dialog, ") + status->text());
            }
        }
    }
    // The other dialogs at their start-up values.
    const std::function<QWidget *()> dialogs[] = {
        [] { return new frmDisk(DiskColour::Yellow, 20); },
        [] { return new frmAcoustic(30); },
        [] { return new frmCountDown(1, 0); },
        [] { return new frmTimeStarts(2, 30); },
        [] { return new frmTime(true, 2); },
        [] { return new frmPrecision(2); },
        [] { return new frmAbout; },
    };
    for (const auto &make : dialogs) {
        const std::unique_ptr<QWidget> dialog(make());
        const QSize size = dialog->size();
        CheckWindow(dialog.get(), size, dialog->objectName());
        if (QTest::currentTestFailed())
            return;
    }
}

// Without a catalogue the windows show the texts they were drawn with, byte for byte.
void TestTranslations::sourceTextsWithoutCatalogue() {
    QVERIFY(!InstallProgramLanguage(QLocale::c(), m_language.get()));
    ClockSession session;
    frmMain w(session);
    const auto text = [&w](const char *name) {
        if (auto *label = w.findChild<QLabel *>(QString::fromLatin1(name)))
            return label->text();
        if (auto *button = w.findChild<QAbstractButton *>(QString::fromLatin1(name)))
            return button->text();
        if (auto *menu = w.findChild<QMenu *>(QString::fromLatin1(name)))
            return menu->title();
        return w.findChild<QAction *>(QString::fromLatin1(name))->text();
    };
    QCOMPARE(w.windowTitle(), QStringLiteral("Lumo - controller"));
    QCOMPARE(text("lblRecBuf0"), QStringLiteral("Receive Buffer :"));
    QCOMPARE(text("cmdClear"), QStringLiteral("clear"));
    QCOMPARE(text("lblcs"), QStringLiteral("Command Status : "));
    QCOMPARE(text("mnuSerialPort"), QStringLiteral("Serial Port"));
    QCOMPARE(text("mnuRaceIsRunning"), QStringLiteral("&Race is Running"));
    QCOMPARE(text("mnuDiskRed"), QStringLiteral("Disk Red : 20"));
    QCOMPARE(text("mnuTimeBetweenStarts"), QStringLiteral("Time Between Starts : 0:30"));
    emit session.statusChanged(CommandStatus::Ack);
    QCOMPARE(text("lblStatus"), QStringLiteral(" >> ACK <<"));
    emit session.statusChanged(CommandStatus::WriteFailed);
    QCOMPARE(text("lblStatus"), QStringLiteral(" >> WRITE FAILED <<"));

    frmSerialPort dialog(QStringList{});
    auto *cmdOK = dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    QCOMPARE(cmdOK->text(), QStringLiteral("DISCONNECT"));
    dialog.showPortResult(SerialError::NoSuchPort, false);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblPortStatus"))->text(),
             QStringLiteral(">ERR: NOT EXIST<"));
    dialog.showPortResult(SerialError::None, true);
    QCOMPARE(cmdOK->text(), QStringLiteral("CONNECT"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
