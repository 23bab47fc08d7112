#pragma once

#include <QObject>
#include <QTimer>

class QLabel;
class QPlainTextEdit;
class SerialFacility;

// For comparison only: the receive monitor as a timer that reads the port every millisecond,
// with the same filter and the same label and box updates as the program's own monitor.
class PollingMonitor : public QObject {
    Q_OBJECT

public:
    PollingMonitor(SerialFacility &port, QLabel &status, QPlainTextEdit &box);

    void start() { m_timer1.start(); }
    void stop() { m_timer1.stop(); }

signals:
    void ackShown();

private:
    void timer1Timeout();

    SerialFacility &m_port;
    QLabel &m_status;
    QPlainTextEdit &m_box;
    QTimer m_timer1;
};
