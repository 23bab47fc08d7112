#include "posixserialfacility.h"

#include "deviceholder.h"
#include "serialdevicecheck.h"

#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace {

// The most held for the program between two reads. While the monitor is off nothing is taken,
// so the line stops being read here instead of the buffer growing without end.
constexpr qsizetype ReadBufferBytes = 1024 * 1024;
// One read takes at most this much; a flood is read in pieces of it.
constexpr qsizetype ReadChunkBytes = 64 * 1024;

// The reasons a system call gives for a line that has gone: adapter pulled, the far end of a
// pseudo-terminal closed, a device node whose driver has let go of it.
bool IsLineGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE || error == EBADF;
}

int OpenError(int error, const QString &device) {
    switch (error) {
    case EACCES:
    case EPERM:
        // Refused to this user, or held in exclusive use by another program (refused as a
        // permission to all but the system's administrator).
        return DeviceAccessRefused(device) ? SerialError::AccessRefused : SerialError::InUse;
    case EBUSY:
        return SerialError::InUse;
    // An I/O error at the opening comes from a device node with no line behind it (a /dev/ttyS
    // node without a UART): there is no such port.
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
    case ENOTDIR:
    case ENAMETOOLONG:
        return SerialError::NoSuchPort;
    default:
        return SerialError::Unknown;
    }
}

// 9600 baud, 8 data bits, no parity, one stop bit, no flow control, raw bytes both ways. A read
// asks for at least one byte, so that with the descriptor non-blocking an empty line answers
// EAGAIN and only a line that hung up answers end of file.
void SetClockLine(termios &tio) {
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
#ifdef CRTSCTS
    tio.c_cflag &= ~tcflag_t(CRTSCTS);
#endif
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
}

// The first lock folder this user may write in; empty when there is none.
QString LockFolder() {
    const QStringList folders = SerialLockFolders();
    for (const QString &folder : folders) {
        if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
            return folder;
    }
    return {};
}

} // namespace

PosixSerialFacility::PosixSerialFacility(QObject *parent)
    : BoundSerialFacility(parent) {}

PosixSerialFacility::~PosixSerialFacility() {
    close();
}

int PosixSerialFacility::open() {
    if (m_fd >= 0)
        return SerialError::InUse;
    const QString name = deviceName(portNumber());
    if (name.isEmpty())
        return SerialError::NoSuchPort;
    // The device itself, not the name it goes by: a link to a device held elsewhere must find
    // it in use, and the lock file is named after the device.
    QString device;
    if (const int refused = CheckSerialDevice(name, &device); refused != SerialError::None)
        return refused;

    std::unique_ptr<QLockFile> lock;
    if (const QString folder = LockFolder(); !folder.isEmpty()) {
        lock = std::make_unique<QLockFile>(folder + SerialLockName(device));
        if (!lock->tryLock(0))
            return SerialError::InUse;
    }

    const QByteArray path = QFile::encodeName(device);
    int fd = -1;
    do {
        fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return OpenError(errno, device);

    // Exclusive use: a second opening, by this program or another, is refused by the system.
    ::ioctl(fd, TIOCEXCL);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EIO ? SerialError::NoSuchPort : SerialError::SettingRefused;
    }
    m_savedSettings = QByteArray(reinterpret_cast<const char *>(&tio), sizeof tio);
    SetClockLine(tio);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EIO ? SerialError::NoSuchPort : SerialError::SettingRefused;
    }

    m_fd = fd;
    m_lock = std::move(lock);
    m_received.clear();
    m_pendingWrite.clear();
    m_held = false;
    m_takeGathered = false;
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PosixSerialFacility::readable);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PosixSerialFacility::writable);
    return SerialError::None;
}

int PosixSerialFacility::close() {
    if (m_fd < 0)
        return SerialError::NotOpen;
    // The line as it was found.
    if (m_savedSettings.size() == static_cast<qsizetype>(sizeof(termios))) {
        termios tio{};
        std::memcpy(&tio, m_savedSettings.constData(), sizeof tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    release();
    return SerialError::None;
}

bool PosixSerialFacility::isOpen() const {
    return m_fd >= 0;
}

int PosixSerialFacility::write(const QByteArray &bytes) {
    if (m_fd < 0)
        return SerialError::NotOpen;
    m_pendingWrite.append(bytes);
    return writePending();
}

// Hands the line what it will take now; the rest when it has room again.
int PosixSerialFacility::writePending() {
    while (!m_pendingWrite.isEmpty()) {
        const ssize_t n =
            ::write(m_fd, m_pendingWrite.constData(), static_cast<size_t>(m_pendingWrite.size()));
        if (n > 0) {
            m_pendingWrite.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return SerialError::None;
        }
        const int error = n < 0 ? errno : EIO;
        m_pendingWrite.clear();
        if (IsLineGone(error)) {
            portLost(SerialError::DeviceLost);
            return SerialError::DeviceLost;
        }
        return SerialError::WriteFailed;
    }
    m_writeNotifier->setEnabled(false);
    return SerialError::None;
}

void PosixSerialFacility::writable() {
    if (m_fd >= 0 && writePending() == SerialError::WriteFailed)
        m_writeNotifier->setEnabled(false);
}

QByteArray PosixSerialFacility::readAll() {
    if (m_fd < 0)
        return {};
    // Released from a hold, or not watched (held, or the buffer full): what waits in the line
    // is taken now. A failure found here is reported by the watch, which sees the line
    // readable again.
    if (std::exchange(m_takeGathered, false) || !m_readNotifier->isEnabled())
        drainLine();
    watchReading();
    return std::exchange(m_received, QByteArray());
}

// One read for each time the line hands something over; one more only when the read was full.
void PosixSerialFacility::readable() {
    if (m_fd < 0)
        return;
    const qsizetype before = m_received.size();
    errno = 0;
    if (!readOnce()) {
        if (IsLineGone(errno) || errno == 0)
            portLost(SerialError::DeviceLost);
        else
            portLost(SerialError::ReadFailed);
        return;
    }
    if (m_received.size() == before)
        return;
    watchReading();
    emit readyRead();
}

bool PosixSerialFacility::readOnce() {
    const qsizetype room = qMin(ReadChunkBytes, ReadBufferBytes - m_received.size());
    if (room <= 0)
        return true;
    const qsizetype before = m_received.size();
    m_received.resize(before + room);
    ssize_t n;
    do {
        n = ::read(m_fd, m_received.data() + before, static_cast<size_t>(room));
    } while (n < 0 && errno == EINTR);
    m_received.resize(before + qMax<ssize_t>(n, 0));
    if (n > 0)
        return true;
    // Nothing waiting: no failure.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    if (n < 0)
        return false;
    // End of file: a line that hung up, as the system confirms (errno 0 then).
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        errno = 0;
        return false;
    }
    return true;
}

// The line is watched unless held, or unless the buffer is full (then nothing is taken until
// the program reads).
void PosixSerialFacility::watchReading() {
    if (m_readNotifier)
        m_readNotifier->setEnabled(!m_held && m_received.size() < ReadBufferBytes);
}

// Read straight from the line with its watch left off: holding on costs nothing.
QByteArray PosixSerialFacility::takeGathered() {
    if (m_fd < 0)
        return {};
    if (!m_held)
        return readAll();
    drainLine();
    return std::exchange(m_received, QByteArray());
}

// Reads until the line holds no more (a read that is not full) or the buffer is full.
void PosixSerialFacility::drainLine() {
    while (m_received.size() < ReadBufferBytes) {
        const qsizetype before = m_received.size();
        if (!readOnce() || m_received.size() - before < ReadChunkBytes)
            break;
    }
}

void PosixSerialFacility::setReadingHeld(bool held) {
    if (m_held && !held)
        m_takeGathered = true;
    m_held = held;
    watchReading();
}

void PosixSerialFacility::portLost(int errorNumber) {
    if (m_fd < 0)
        return;
    release();
    emit lost(errorNumber);
}

void PosixSerialFacility::release() {
    for (QSocketNotifier *notifier : {m_readNotifier, m_writeNotifier}) {
        if (!notifier)
            continue;
        // Possibly from inside its own notification.
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    // Exclusive use ends with the closing: the terminal keeps the mark while its other side
    // stays open (a pseudo-terminal's), and would refuse this program's next opening.
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_lock.reset();
    m_received.clear();
    m_pendingWrite.clear();
    m_held = false;
    m_takeGathered = false;
}
