#pragma once

#include "serialfacility.h"

#include <array>

class QSerialPort;

// The serial facility over QSerialPort: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control. A port that fails while open is closed at the first failure: QSerialPort itself
// would repeat the error on every event loop pass and stay open.
class QSerialFacility : public SerialFacility {
    Q_OBJECT

public:
    explicit QSerialFacility(QObject *parent = nullptr);
    ~QSerialFacility() override;

    void setPortNumber(int portNumber) override;
    int portNumber() const override { return m_portNumber; }
    void setPortPath(int portNumber, const QString &devicePath) override;
    void setPortBinding(int portNumber, const DeviceBinding &binding) override;
    QString deviceName(int portNumber) const override;

    int open() override;
    int close() override;
    bool isOpen() const override;
    int write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void setReadingHeld(bool held) override;

private:
    void portErrorOccurred(int qtError);
    void closeLostPort();

    QSerialPort *m_port;
    // Released from a hold: the next reading takes what waits in the line first.
    bool m_takeGathered = false;
    // Taking it: the port's own readyRead is not passed on from inside the reading.
    bool m_taking = false;
    int m_portNumber = 1;
    std::array<DeviceBinding, 4> m_bindings;
    bool m_lost = false;
};
