#pragma once

#include "boundserialfacility.h"

class QSerialPort;

// The serial facility over QSerialPort: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control. A port that fails while open is closed at the first failure: QSerialPort itself
// would repeat the error on every event loop pass and stay open.
class QSerialFacility : public BoundSerialFacility {
    Q_OBJECT

public:
    explicit QSerialFacility(QObject *parent = nullptr);
    ~QSerialFacility() override;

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
    bool m_lost = false;
};
