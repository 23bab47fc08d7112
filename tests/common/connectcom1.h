#pragma once

#include "frmmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// Serial Port / Connected ...: "Com1" mapped to the device, then "CONNECT", as the operator
// does. Returns the port status the dialog showed ("> OK <" when the port opened).
inline QString ConnectCom1(frmMain &w, const QString &devicePath) {
    w.setComPortPath(1, devicePath);
    QString status;
    QTimer::singleShot(0, &w, [&status] {
        QWidget *d = QApplication::activeModalWidget();
        if (!d)
            return;
        d->findChild<QButtonGroup *>(QStringLiteral("optPort"))->button(0)->click();
        status = d->findChild<QLabel *>(QStringLiteral("lblPortStatus"))->text();
        d->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    w.findChild<QAction *>(QStringLiteral("mnuConnected"))->trigger();
    return status;
}
