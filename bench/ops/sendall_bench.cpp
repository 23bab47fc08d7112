// sendall_bench [RUNS]
// Times "Send parameters to Clock" from its first frame written to its "PS" written, through the
// real main window and a pseudo-terminal whose far end answers every frame with ACK as soon as
// its ETX arrives. Beside it, in the same run: the same eight frames sent as the program once
// did, pausing in 50 rounds of (sleep 1 ms, serve events), and seven pauses' worth of bare
// 1 ms sleeps (7 x 50), the floor.
#include "clockparameters.h"
#include "clocksession.h"
#include "commandframe.h"
#include "connectcom1.h"
#include "frmmain.h"
#include "ptyclock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Pauses = 7; // eight commands, a pause after all but "PS"
constexpr int PauseRounds = 50;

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

// The pause the program once made between commands, events served inside it.
void NestedPause() {
    for (int round = 0; round < PauseRounds; ++round) {
        QThread::msleep(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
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

    // First frame written to "PS" written.
    QElapsedTimer sinceFirst;
    double firstToLastMs = 0;
    QObject::connect(&session, &ClockSession::commandWritten, &window,
                     [&](const CommandResult &result) {
                         if (!sinceFirst.isValid())
                             sinceFirst.start();
                         if (result.command == QLatin1String("PS"))
                             firstToLastMs = double(sinceFirst.nsecsElapsed()) / 1e6;
                     });

    std::vector<double> sequence, nested, sleeps;
    for (int run = 0; run < runs; ++run) {
        QEventLoop loop;
        QObject::connect(&session, &ClockSession::sendAllEnded, &loop, &QEventLoop::quit);
        sinceFirst.invalidate();
        send->trigger();
        loop.exec();
        sequence.push_back(firstToLastMs);

        sinceFirst.invalidate();
        const QStringList texts{"DR20", "DY05", "DG00", "TC30", "BS10", "BC05", "TP05", "PS"};
        for (qsizetype i = 0; i < texts.size(); ++i) {
            session.sendCommand(texts.at(i));
            if (i + 1 < texts.size())
                NestedPause();
        }
        nested.push_back(firstToLastMs);
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Pauses * PauseRounds; ++i)
            QThread::msleep(1);
        sleeps.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const auto print = [runs](const char *what, const std::vector<double> &v) {
        std::printf("%-34s (%d runs): median %.1f ms, min %.1f ms, max %.1f ms\n", what, runs,
                    Median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
    };
    print("send-all, first frame to PS", sequence);
    print("nested pauses, first frame to PS", nested);
    print("7 x 50 sleeps of 1 ms", sleeps);
    std::printf("send-all / sleeps: %.3f   nested pauses / sleeps: %.3f   (floor %d ms)\n",
                Median(sequence) / Median(sleeps), Median(nested) / Median(sleeps),
                Pauses * PauseRounds);
    return 0;
}
