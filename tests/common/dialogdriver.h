#pragma once

#include "frmmain.h"
#include "typeinto.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

// Opens a parameter dialog through its menu item on a real main window, as the operator
// does, and runs `drive` on the modal dialog while exec() is waiting.
struct DialogRun {
    bool opened = false;         // a modal dialog was there to drive
    bool openAfterDrive = false; // still shown once `drive` had run (then cancelled here)
    bool destroyed = false;      // gone once the menu handler returned
};

inline QAction *MenuAction(frmMain &w, const QString &name) {
    return w.findChild<QAction *>(name);
}

inline QLabel *StatusLabel(frmMain &w) {
    return w.findChild<QLabel *>(QStringLiteral("lblStatus"));
}

inline DialogRun RunDialog(frmMain &w, const QString &actionName,
                           const std::function<void(QDialog &)> &drive) {
    DialogRun run;
    QPointer<QDialog> seen;
    // A timer of this call, not a single shot: when no dialog opens it must not fire later.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &w, [&] {
        seen = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!seen)
            return;
        run.opened = true;
        drive(*seen);
        if (seen && seen->isVisible()) {
            run.openAfterDrive = true;
            seen->reject();
        }
    });
    timer.start(0);
    w.setClockMenusEnabled(true);
    QAction *action = MenuAction(w, actionName);
    if (!action || !action->isEnabled())
        return run;
    action->trigger();
    run.destroyed = seen.isNull();
    return run;
}
