#include "terminationsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A signal handler may do almost nothing; it writes one byte to a pipe whose read end the
// event loop watches (the self-pipe trick).
int g_signalPipe[2] = {-1, -1};

void SignalHandler(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

void QuitOnTerminationSignals() {
    if (g_signalPipe[0] >= 0 || ::pipe(g_signalPipe) != 0)
        return;
    for (const int fd : g_signalPipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);

    auto *notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });

    struct sigaction action {};
    action.sa_handler = SignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void IgnoreBrokenPipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

void WhenReaderGoes(int fd, QObject *context, const std::function<void()> &gone) {
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    // Only a pipe's writing end: there a poll reports nothing to read, ever, and an error once
    // no reader is left. A terminal, a file or a pipe open both ways would report input, again
    // and again.
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode) || flags < 0 ||
        (flags & O_ACCMODE) != O_WRONLY)
        return;
    // A read notifier is woken by the error too.
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd, gone] {
        pollfd look{fd, 0, 0};
        if (::poll(&look, 1, 0) != 1 || (look.revents & (POLLERR | POLLHUP)) == 0)
            return;
        notifier->setEnabled(false);
        notifier->deleteLater();
        gone();
    });
}
