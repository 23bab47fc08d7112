#pragma once

#include <QObject>

class DeviceWatch;
class QTimer;
class SerialFacility;

// Brings back a port that was lost: watches for its device to be present again (under the same
// name, or with the same serial number) and opens it. Nothing runs while no port is lost.
class PortReconnect : public QObject {
    Q_OBJECT

public:
    PortReconnect(SerialFacility &facility, QObject *parent = nullptr);
    ~PortReconnect() override;

    // Waits for the device of port n to come back.
    void start(int portNumber);
    void stop();
    bool isWatching() const;

signals:
    // Port n is open again.
    void reopened();

private:
    void deviceChanged();
    void tryOpen();

    SerialFacility &m_facility;
    DeviceWatch *m_watch;
    // A device that is back but will not open yet (its permissions still being set): tried
    // again a few times, soon at first, then less often. Only after a change, never while no
    // device is there.
    QTimer *m_retry;
    int m_portNumber = 0;
    int m_retriesLeft = 0;
    int m_retryMs = 0;
};
