#include "qserialfacility.h"

#include "serialdevicecheck.h"

#include <QSerialPort>

#include <utility>

namespace {

// The largest amount held for the program between two reads. While the monitor is off nothing
// is read, so the port stops taking bytes from the system here instead of growing without end.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
// Held, the port's buffer takes one byte: with a full buffer QSerialPort stops watching the
// line, so what comes after waits in the system's buffer and wakes nobody.
constexpr qint64 HeldBufferBytes = 1;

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
    : BoundSerialFacility(parent)
    , m_port(new QSerialPort(this)) {
    m_port->setObjectName(QStringLiteral("MSComm1"));
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setReadBufferSize(ReadBufferBytes);

    connect(m_port, &QSerialPort::readyRead, this, [this] {
        if (!m_taking)
            emit readyRead();
    });
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { portErrorOccurred(error); });
}

QSerialFacility::~QSerialFacility() = default;

int QSerialFacility::open() {
    if (m_lost) {
        // Lost and not yet closed by the event loop: the device is gone, close it here.
        m_lost = false;
        m_port->close();
        m_port->clearError();
    }
    if (m_port->isOpen())
        return SerialError::InUse;
    const QString name = deviceName(portNumber());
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
    m_takeGathered = false;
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
    // What gathered in the line during a hold is taken now, in one reading, rather than with
    // the port's next notification: a zero wait for data reads whatever the line holds.
    if (std::exchange(m_takeGathered, false)) {
        m_taking = true;
        if (!m_port->waitForReadyRead(0) && m_port->error() == QSerialPort::TimeoutError)
            m_port->clearError(); // nothing had come: no failure
        m_taking = false;
    }
    return m_port->readAll();
}

// Through the port's read buffer alone: a one-byte buffer is full after one byte, and a full
// buffer has the port stop watching the line until it is read. Released, the buffer is as
// large as before and the next reading takes what gathered.
void QSerialFacility::setReadingHeld(bool held) {
    m_port->setReadBufferSize(held ? HeldBufferBytes : ReadBufferBytes);
    m_takeGathered = !held;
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
