#include "qserialfacility.h"

#include "serialdevicecheck.h"

#include <QSerialPort>
#include <QSocketNotifier>

#include <cerrno>
#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The largest amount held for the program between two reads. While the monitor is off nothing
// is read, so the port stops taking bytes from the system here instead of growing without end.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
// Held, the port stops watching the line. Should its watch come on again meanwhile, it takes
// one byte and then stops, as it does with a full buffer.
constexpr qint64 HeldBufferBytes = 1;
// A rest gathers a few bytes; a bunch this size or less is read at once either way.
constexpr int HeldReadBytes = 4096;

int ErrorNumber(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::NoError:
        return SerialError::None;
    case QSerialPort::DeviceNotFoundError:
        return SerialError::NoSuchPort;
    // Qt reports a lock file held by another program, exclusive access (EBUSY) and refused
    // permission alike; open() tells the refused permission apart.
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
        return SerialError::InUse;
    case QSerialPort::NotOpenError:
        return SerialError::NotOpen;
    case QSerialPort::ReadError:
        return SerialError::ReadFailed;
    case QSerialPort::WriteError:
        return SerialError::WriteFailed;
    case QSerialPort::ResourceError:
        return SerialError::DeviceLost;
    case QSerialPort::UnsupportedOperationError:
        return SerialError::SettingRefused;
    case QSerialPort::TimeoutError:
        return SerialError::TimedOut;
    default:
        return SerialError::Unknown;
    }
}

bool IsLossOfOpenPort(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
           error == QSerialPort::ResourceError;
}

} // namespace

QSerialFacility::QSerialFacility(QObject *parent)
    : SerialFacility(parent)
    , m_port(new QSerialPort(this)) {
    m_port->setObjectName(QStringLiteral("MSComm1"));
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setReadBufferSize(ReadBufferBytes);

    connect(m_port, &QSerialPort::readyRead, this, &SerialFacility::readyRead);
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { portErrorOccurred(error); });
}

QSerialFacility::~QSerialFacility() = default;

void QSerialFacility::setPortNumber(int portNumber) {
    m_portNumber = portNumber;
}

void QSerialFacility::setPortPath(int portNumber, const QString &devicePath) {
    setPortBinding(portNumber, {devicePath, {}});
}

void QSerialFacility::setPortBinding(int portNumber, const DeviceBinding &binding) {
    if (portNumber >= 1 && portNumber <= static_cast<int>(m_bindings.size()))
        m_bindings[portNumber - 1] = binding;
}

QString QSerialFacility::deviceName(int portNumber) const {
    if (portNumber < 1 || portNumber > static_cast<int>(m_bindings.size()))
        return {};
    const DeviceBinding &binding = m_bindings[portNumber - 1];
    if (binding.isDefault())
        return DefaultPortName(portNumber);
    // The device list is read only when the bound name has gone.
    if (binding.serialNumber.isEmpty() || DevicePresent(binding.path))
        return binding.path;
    return BoundDevice(binding, PresentSerialDevices());
}

int QSerialFacility::open() {
    if (m_lost) {
        // Lost and not yet closed by the event loop: the device is gone, close it here.
        m_lost = false;
        m_port->close();
        m_port->clearError();
    }
    if (m_port->isOpen())
        return SerialError::InUse;
    const QString name = deviceName(m_portNumber);
    if (name.isEmpty())
        return SerialError::NoSuchPort;
    // The device itself, not the name it goes by: QSerialPort locks the name it is given, and a
    // link to a device held elsewhere must find it in use.
    QString device;
    if (const int refused = CheckSerialDevice(name, &device); refused != SerialError::None)
        return refused;
    // By name, not through QSerialPortInfo: pseudo-terminals are not among the listed ports.
    m_port->setPortName(device);
    m_port->clearError();
    m_port->setReadBufferSize(ReadBufferBytes); // a hold ends with the port it was for
    m_held = false;
    m_heldBytes.clear();
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = m_port->error();
        m_port->clearError();
        // Refused by the system or held by another program: Qt calls both a permission error.
        if (error == QSerialPort::PermissionError && DeviceAccessRefused(device))
            return SerialError::AccessRefused;
        // An I/O error at the opening itself comes from a device node with no line behind it
        // (a /dev/ttyS node without a UART): nothing was lost, there is no such port.
        if (error == QSerialPort::ResourceError)
            return SerialError::NoSuchPort;
        const int number = ErrorNumber(error);
        return number == SerialError::None ? SerialError::Unknown : number;
    }
    return SerialError::None;
}

int QSerialFacility::close() {
    if (!m_port->isOpen())
        return SerialError::NotOpen;
    // A lost port is closed already as far as the program is concerned.
    const bool wasLost = m_lost;
    m_lost = false;
    m_port->close();
    m_port->clearError();
    return wasLost ? SerialError::NotOpen : SerialError::None;
}

bool QSerialFacility::isOpen() const {
    return m_port->isOpen() && !m_lost;
}

int QSerialFacility::write(const QByteArray &bytes) {
    if (!isOpen())
        return SerialError::NotOpen;
    const qint64 taken = m_port->write(bytes);
    if (taken != bytes.size())
        return SerialError::WriteFailed;
    // Hand the bytes to the system now rather than on the next event loop pass.
    m_port->flush();
    return m_lost ? SerialError::DeviceLost : SerialError::None;
}

QByteArray QSerialFacility::readAll() {
    if (!isOpen())
        return {};
    // The reading that begins a hold empties the port, so what was read while held comes
    // before anything the port has taken since.
    QByteArray bytes = std::exchange(m_heldBytes, {});
    if (!m_held)
        bytes += m_port->readAll();
    else if (m_port->bytesAvailable() > 0) // reading on would have the port watch the line again
        bytes += m_port->read(m_port->bytesAvailable());
    return bytes;
}

QSocketNotifier *QSerialFacility::readNotifier() {
    if (!m_readNotifier) {
        const auto notifiers = m_port->findChildren<QSocketNotifier *>();
        for (QSocketNotifier *notifier : notifiers) {
            if (notifier->type() == QSocketNotifier::Read)
                m_readNotifier = notifier;
        }
    }
    return m_readNotifier;
}

// QSerialPort stops reading by itself only with a full buffer, which takes a byte arriving (and
// a wake-up) first; its read notifier, switched off here, stops it at once. Without one (a
// platform where the port watches otherwise), a one-byte buffer stops it after a byte.
// Releasing sets the buffer size back, which has the port switch its watch on again and read
// what gathered.
void QSerialFacility::setReadingHeld(bool held) {
    m_held = held;
    if (!held) {
        m_port->setReadBufferSize(ReadBufferBytes);
        return;
    }
    if (QSocketNotifier *notifier = readNotifier())
        notifier->setEnabled(false);
    else
        m_port->setReadBufferSize(HeldBufferBytes);
}

// Reads the line itself: any read through the port has it watch the line again.
bool QSerialFacility::readHeld() {
#ifdef Q_OS_UNIX
    if (!isOpen() || !m_held || !m_readNotifier || m_readNotifier->isEnabled())
        return false;
    char bytes[HeldReadBytes];
    ssize_t count;
    do {
        count = ::read(m_port->handle(), bytes, sizeof bytes);
    } while (count < 0 && errno == EINTR);
    // Nothing yet, or the line failed: the port finds out once it watches again.
    if (count <= 0)
        return false;
    m_heldBytes.append(bytes, count);
    emit readyRead();
    return true;
#else
    return false;
#endif
}

void QSerialFacility::portErrorOccurred(int qtError) {
    const auto error = static_cast<QSerialPort::SerialPortError>(qtError);
    // Pseudo-terminals refuse modem-line and some setting calls; those leave the port usable.
    if (!IsLossOfOpenPort(error) || !m_port->isOpen() || m_lost)
        return;
    m_lost = true;
    // Closed from the event loop, not from inside the port's own notification.
    QMetaObject::invokeMethod(this, &QSerialFacility::closeLostPort, Qt::QueuedConnection);
    emit lost(ErrorNumber(error));
}

void QSerialFacility::closeLostPort() {
    // Opened again in the meantime: the new opening closed the lost one already.
    if (!m_lost)
        return;
    m_port->close();
    m_port->clearError();
}
