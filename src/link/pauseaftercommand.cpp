/*
 * Paces commands with short sleeps, serving events between them so the program keeps responding.
 */
#include "pauseaftercommand.h"

#include <QCoreApplication>
#include <QThread>

void PauseAfterCommand() {
    for (int round = 0; round < CommandPauseRounds; ++round) {
        QThread::msleep(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
