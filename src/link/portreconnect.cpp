#include "portreconnect.h"

#include "devicewatch.h"
#include "serialdevices.h"
#include "serialfacility.h"

#include <QTimer>

namespace {
// 25 ms, then twice as long each time: some 3 s in all, most of the tries in the first moments.
constexpr int FirstRetryMs = 25;
constexpr int Retries = 7;
} // namespace

PortReconnect::PortReconnect(SerialFacility &facility, QObject *parent)
    : QObject(parent)
    , m_facility(facility)
    , m_watch(new DeviceWatch(this))
    , m_retry(new QTimer(this)) {
    m_retry->setSingleShot(true);
    connect(m_watch, &DeviceWatch::changed, this, &PortReconnect::deviceChanged);
    connect(m_retry, &QTimer::timeout, this, &PortReconnect::tryOpen);
}

PortReconnect::~PortReconnect() = default;

void PortReconnect::start(int portNumber) {
    m_portNumber = portNumber;
    m_retriesLeft = 0;
    m_retry->stop();
    const QString device = m_facility.deviceName(portNumber);
    // A pseudo-terminal's number goes to the next program that asks for one: a new line under
    // the same name is someone else's, never the clock coming back.
    if (device.startsWith(QLatin1String("/dev/pts/")))
        return;
    // The name the binding gives: a device that comes back with its serial number under
    // another name shows in the same folder (/dev, /dev/serial/by-id) or beside it.
    m_watch->start({device});
}

void PortReconnect::stop() {
    m_watch->stop();
    m_retry->stop();
    m_portNumber = 0;
}

bool PortReconnect::isWatching() const {
    return m_watch->isActive();
}

void PortReconnect::deviceChanged() {
    m_retriesLeft = Retries;
    m_retryMs = FirstRetryMs;
    m_retry->stop();
    tryOpen();
}

void PortReconnect::tryOpen() {
    // Opened or another port chosen meanwhile: the operator has taken over.
    if (m_facility.isOpen() || m_facility.portNumber() != m_portNumber) {
        stop();
        return;
    }
    if (!DevicePresent(m_facility.deviceName(m_portNumber)))
        return;
    if (m_facility.open() == SerialError::None) {
        stop();
        emit reopened();
        return;
    }
    if (m_retriesLeft-- > 0) {
        m_retry->start(m_retryMs);
        m_retryMs *= 2;
    }
}
