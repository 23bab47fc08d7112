// sendall_bench [RUNS]
// Times "Send parameters to Clock" through the real main window and a pseudo-terminal whose
// far end answers every frame with ACK as soon as its ETX arrives, and times seven pauses'
// worth of bare 1 ms sleeps (7 x 50) on the same machine in the same run.
#include "clockparameters.h"
#include "clocksession.h"
#include "commandframe.h"
#include "connectcom1.h"
#include "frmmain.h"
#include "pauseaftercommand.h"
#include "ptyclock.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The clock: ACK for every ETX, from the event loop, so it answers during the pauses.
void AnswerAtOnce(PtyClock &clock, QObject *context) {
    auto *notifier = new QSocketNotifier(clock.fd(), QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [&clock] {
        char buffer[256];
        const ssize_t n = ::read(clock.fd(), buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == ETX)
                clock.write(QByteArray(1, 0x06));
        }
    });
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;

    PtyClock clock;
    ClockSession session;
    frmMain window(session);
    ConnectCom1(window, clock.slavePath());
    if (!window.isPortOpen()) {
        std::fprintf(stderr, "could not open the pseudo-terminal\n");
        return 1;
    }
    AnswerAtOnce(clock, &window);
    QAction *send = window.findChild<QAction *>(QStringLiteral("mnuSaveParams"));

    const int pauses = 7; // eight commands, a pause after all but "PS"
    std::vector<double> sequence, sleeps;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        send->trigger();
        sequence.push_back(double(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();

        timer.restart();
        for (int i = 0; i < pauses * CommandPauseRounds; ++i)
            QThread::msleep(1);
        sleeps.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double floor = pauses * CommandPauseRounds * 1.0;
    std::printf("send-all (default, %d runs): median %.1f ms, min %.1f ms, max %.1f ms\n", runs,
                Median(sequence), *std::min_element(sequence.begin(), sequence.end()),
                *std::max_element(sequence.begin(), sequence.end()));
    std::printf("7 x 50 sleeps of 1 ms:       median %.1f ms (floor %.0f ms)\n", Median(sleeps),
                floor);
    std::printf("send-all / sleeps: %.3f\n", Median(sequence) / Median(sleeps));
    return 0;
}
