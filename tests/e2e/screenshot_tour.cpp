// screenshot_tour OUTPUT_DIR [LANGUAGE]
// Runs the real windows on the current display (Xvfb in scripts/screenshots) with the
// simulated clock on Com1, does a send-all and a "Get Start Times", and saves a picture of the
// main window, the port dialog, port setup, every parameter dialog and the About box, each
// grabbed from the screen as it is shown. With a LANGUAGE (de, fr), in that language: the main
// window, the port dialog and a disk dialog, named with the language (main-de.png).
#include "clockparameters.h"
#include "clocksession.h"
#include "frmmain.h"
#include "frmportsetup.h"
#include "journal.h"
#include "journalrecorder.h"
#include "programlanguage.h"
#include "serialdevices.h"
#include "simulatedclock.h"
#include "widgetfonts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

QString g_outputDir;
QString g_suffix; // "-de" in a language's tour

void Settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void Shoot(QWidget *window, const QString &name) {
    const QPixmap picture = window->screen()->grabWindow(window->winId());
    const QString path = QDir(g_outputDir).filePath(name + g_suffix + QStringLiteral(".png"));
    if (!picture.save(path))
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Opens a modal window through its menu item, lets `act` work on it while it is shown, takes
// its picture and closes it.
void ShootDialog(frmMain &main, const char *action, const QString &name,
                 const std::function<void(QWidget *)> &act = {}) {
    QTimer::singleShot(400, &main, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            std::fprintf(stderr, "%s did not open a dialog\n", action);
            return;
        }
        if (act) {
            act(dialog);
            Settle(300);
        }
        Shoot(dialog, name);
        if (dialog->isVisible())
            dialog->close();
    });
    main.findChild<QAction *>(QString::fromLatin1(action))->trigger();
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setFont(ProgramFont());
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [LANGUAGE]\n", argv[0]);
        return 2;
    }
    g_outputDir = QString::fromLocal8Bit(argv[1]);
    const QString language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!language.isEmpty()) {
        if (!InstallProgramLanguage(QLocale(language), &app)) {
            std::fprintf(stderr, "no catalogue for %s\n", qPrintable(language));
            return 2;
        }
        g_suffix = QLatin1Char('-') + language;
    }
    const bool wholeTour = language.isEmpty();
    QDir().mkpath(g_outputDir);

    SimulatedClock clock;
    if (!clock.open()) {
        std::fprintf(stderr, "no simulated clock: %s\n", qPrintable(clock.errorString()));
        return 1;
    }
    for (int i = 0; i < 3; ++i)
        clock.recordStart();

    // A journal of its own, so that the start-times window has the tour's starts to show.
    QTemporaryDir journalDir;
    Journal journal;
    journal.open(journalDir.filePath(QStringLiteral("journal.sqlite")));
    JournalRecorder recorder(journal);
    ClockSession session;
    RecordSession(session, recorder);
    frmMain main(session);
    main.setJournal(&journal, journal.problem());
    main.setComPortPath(1, clock.devicePath());
    main.show();
    Settle(500);

    ShootDialog(main, "mnuConnected", QStringLiteral("serial-port"), [](QWidget *d) {
        d->findChild<QButtonGroup *>(QStringLiteral("optPort"))->button(0)->click();
    });
    // The port is open; the dialog closed without its button: connect as the operator does.
    QTimer::singleShot(200, &main, [] {
        QWidget *d = QApplication::activeModalWidget();
        d->findChild<QButtonGroup *>(QStringLiteral("optPort"))->button(0)->click();
        d->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    main.findChild<QAction *>(QStringLiteral("mnuConnected"))->trigger();

    ShootDialog(main, "mnuDiskRed", QStringLiteral("disk-red"));
    // The devices present and the simulated clock's line, which the system does not list, with
    // Com1 chosen for it; closed without OK, so nothing is stored.
    if (wholeTour) {
        ShootDialog(main, "mnuPortSetup", QStringLiteral("port-setup"), [&clock](QWidget *d) {
            SerialDeviceInfo simulated;
            simulated.systemLocation = clock.devicePath();
            simulated.portName = clock.devicePath().section(QLatin1Char('/'), 2);
            simulated.description = QStringLiteral("simulated clock");
            QList<SerialDeviceInfo> devices = PresentSerialDevices();
            devices.append(simulated);
            auto *setup = qobject_cast<frmPortSetup *>(d);
            setup->setDevices(devices);
            auto *com1 = d->findChild<QComboBox *>(QStringLiteral("cboCom1"));
            com1->setCurrentIndex(com1->count() - 1);
        });
        ShootDialog(main, "mnuDiskYellow", QStringLiteral("disk-yellow"));
        ShootDialog(main, "mnuTimeToCountDown", QStringLiteral("countdown"));
        ShootDialog(main, "mnuSingleBeep", QStringLiteral("acoustic-single"));
        ShootDialog(main, "mnuMeasurePrecision", QStringLiteral("precision"));
        ShootDialog(main, "mnuGPSCorrection", QStringLiteral("gps"), [](QWidget *d) {
            d->findChild<QAbstractButton *>(QStringLiteral("Check1"))->click();
        });
        ShootDialog(main, "mnuTimeBetweenStarts", QStringLiteral("time-between-starts"));
        ShootDialog(main, "mnuAbout", QStringLiteral("about"), [](QWidget *) { Settle(1200); });
    }

    main.findChild<QAction *>(QStringLiteral("mnuSaveParams"))->trigger();
    Settle(800); // the sequence's seven pauses, and the answer to PS
    main.findChild<QAction *>(QStringLiteral("mnuGetStartTimes"))->trigger();
    Settle(600);
    Shoot(&main, QStringLiteral("main"));
    if (!wholeTour)
        return 0;
    main.findChild<QAction *>(QStringLiteral("mnuStartTimesList"))->trigger();
    Settle(600);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QLatin1String("frmStartList") || !w->isVisible())
            continue;
        // The tour's clock is a simulated one: its starts are rehearsal starts.
        if (auto *rehearsal = w->findChild<QAbstractButton *>(QStringLiteral("chkRehearsal")))
            rehearsal->setChecked(true);
        Settle(300);
        Shoot(w, QStringLiteral("start-times-list"));
    }
    return 0;
}
