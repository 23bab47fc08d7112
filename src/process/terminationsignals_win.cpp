#include "terminationsignals.h"

#include <QCoreApplication>

#include <windows.h>

namespace {

// Runs on a thread of the system's own: the quit is handed to the event loop's thread.
BOOL WINAPI ConsoleControl(DWORD) {
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

void QuitOnTerminationSignals() {
    SetConsoleCtrlHandler(ConsoleControl, TRUE);
}

void IgnoreBrokenPipe() {}

void WhenReaderGoes(int, QObject *, const std::function<void()> &) {}
