/*
 * Polls the serial port every millisecond with a precise timer and runs each non-empty read
 * through the receive filter. After filtering, it sets the status label to an ACK or NACK banner,
 * appends the filtered text to the box and emits ackShown after an ACK. The start and stop methods
 * in the header control the timer.
 */
#include "pollingmonitor.h"

#include "labelcolour.h"
#include "receivefilter.h"
#include "serialfacility.h"

#include <QLabel>
#include <QPlainTextEdit>

PollingMonitor::PollingMonitor(SerialFacility &port, QLabel &status, QPlainTextEdit &box)
    : m_port(port)
    , m_status(status)
    , m_box(box) {
    m_timer1.setInterval(1);
    m_timer1.setTimerType(Qt::PreciseTimer);
    connect(&m_timer1, &QTimer::timeout, this, &PollingMonitor::timer1Timeout);
}

void PollingMonitor::timer1Timeout() {
    const QByteArray chunk = m_port.readAll();
    if (chunk.isEmpty())
        return;
    const FilteredChunk filtered = FilterReceivedChunk(chunk);
    if (filtered.ack) {
        m_status.setText(QStringLiteral(" >> ACK <<"));
        SetLabelBackColour(&m_status, StatusColour::Ack);
    }
    // When one chunk holds both an ACK and a NAK, this runs second, so the label ends on NACK
    // while ackShown still fires below.
    if (filtered.nak) {
        m_status.setText(QStringLiteral(" >> NACK <<"));
        SetLabelBackColour(&m_status, StatusColour::Nack);
    }
    m_box.insertPlainText(filtered.text);
    m_box.ensureCursorVisible();
    if (filtered.ack)
        emit ackShown();
}
