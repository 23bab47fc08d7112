#pragma once

#include "../link/ptyclock.h"
#include "frmmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Serial Port / Connected ...: "Com1" mapped to the test's pseudo-terminal, then "CONNECT",
// as the operator does.
inline void ConnectCom1(frmMain &w, const PtyClock &clock) {
    w.setComPortPath(1, clock.slavePath());
    QTimer::singleShot(0, &w, [] {
        QWidget *d = QApplication::activeModalWidget();
        QVERIFY(d);
        d->findChild<QButtonGroup *>("optPort")->button(0)->click();
        d->findChild<QPushButton *>("cmdOK")->click();
    });
    w.findChild<QAction *>(QStringLiteral("mnuConnected"))->trigger();
}
