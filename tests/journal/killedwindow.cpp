// The controller's window as main.cpp wires it (session, journal opened in the background,
// recorder, main window), for a test that kills it: the operator's acts that a killed program's
// test cannot click from outside are done here, through the window's own menu items. Com1 is
// chosen at once, the start-times window opened, and the clock's memory fetched every second.
// Prints "ready" once the port is open.
//
// killedwindow DEVICE JOURNAL
#include "clocksession.h"
#include "frmmain.h"
#include "journal.h"
#include "journalrecorder.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    Journal journal;
    JournalRecorder recorder(journal);
    ClockSession session;
    RecordSession(session, recorder);
    frmMain window(session);
    window.setComPortPath(1, args.at(1));
    window.setJournal(&journal, QString());
    window.show();
    journal.openInBackground(args.at(2));
    const auto item = [&window](const char *name) {
        return window.findChild<QAction *>(QLatin1String(name));
    };
    QTimer fetch;
    QObject::connect(&fetch, &QTimer::timeout, item("mnuGetStartTimes"), &QAction::trigger);
    QObject::connect(&journal, &Journal::opened, &window, [&] {
        if (session.connectCom(1) != 0 || !journal.isOpen())
            QCoreApplication::exit(1);
        item("mnuStartTimesList")->trigger();
        item("mnuGetStartTimes")->trigger();
        fetch.start(1000);
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
