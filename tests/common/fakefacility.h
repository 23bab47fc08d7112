#pragma once

#include "serialfacility.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

// A port the test scripts, for the builds and suites that have no pseudo-terminal: what the
// clock sends arrives from the event loop as a real port's bytes do, every write is kept, and
// the clock can answer each frame by itself. Openings and writes can be refused with a chosen
// number, and the device can go away (lost) and come back.
class FakeFacility : public SerialFacility {
public:
    // How the clock answers each whole frame written (STX ... ETX in one write).
    enum class Answer { Nothing, Ack, Nak };

    explicit FakeFacility(QObject *parent = nullptr)
        : SerialFacility(parent) {}

    void setPortNumber(int portNumber) override { m_portNumber = portNumber; }
    int portNumber() const override { return m_portNumber; }
    void setPortPath(int portNumber, const QString &devicePath) override {
        m_paths.insert(portNumber, devicePath);
    }
    QString deviceName(int portNumber) const override { return m_paths.value(portNumber); }

    int open() override {
        if (m_open)
            return SerialError::InUse;
        if (m_portNumber < 1 || m_portNumber > 4 || !m_present)
            return SerialError::NoSuchPort;
        if (const int refused = m_openRefusals.value(m_portNumber, m_openRefusals.value(0)))
            return refused;
        m_open = true;
        ++m_openings;
        m_inbox.clear();
        return SerialError::None;
    }
    int close() override {
        if (!m_open)
            return SerialError::NotOpen;
        m_open = false;
        m_held = false;
        return SerialError::None;
    }
    bool isOpen() const override { return m_open; }

    int write(const QByteArray &bytes) override {
        if (!m_open)
            return SerialError::NotOpen;
        if (m_writeRefusal != SerialError::None)
            return m_writeRefusal;
        m_written += bytes;
        const bool frame = bytes.size() >= 3 && bytes.front() == '\x02' && bytes.back() == '\x03';
        if (frame) {
            m_frames << bytes;
            if (m_answer != Answer::Nothing) {
                const QByteArray answer(1, m_answer == Answer::Ack ? '\x06' : '\x15');
                const int opening = m_openings;
                QTimer::singleShot(m_answerDelayMs, this, [this, answer, opening] {
                    // Only to the opening it was written on: a clock gone meanwhile says nothing.
                    if (m_open && m_openings == opening)
                        arrive(answer);
                });
            }
            if (m_onFrame)
                m_onFrame(bytes);
        }
        return SerialError::None;
    }

    QByteArray readAll() override {
        QByteArray bytes;
        bytes.swap(m_inbox);
        return bytes;
    }
    void setReadingHeld(bool held) override {
        const bool released = m_held && !held;
        m_held = held;
        // What gathered is reported once the hold ends, as a real port's buffer would.
        if (released && !m_inbox.isEmpty())
            QTimer::singleShot(0, this, [this] { reportArrival(); });
    }

    // The script.
    // The clock sends these bytes: taken in now, reported (readyRead) from the event loop.
    void arrive(const QByteArray &bytes) {
        QTimer::singleShot(0, this, [this, bytes] {
            if (!m_open)
                return;
            m_inbox += bytes;
            reportArrival();
        });
    }
    // Each whole frame written is answered this long after the write (0: from the event loop).
    void setAnswer(Answer answer, int delayMs = 0) {
        m_answer = answer;
        m_answerDelayMs = delayMs;
    }
    // Called with each whole frame as it is written, for a clock of the test's own making
    // (answering some frames otherwise, hanging up after one).
    void setFrameHandler(std::function<void(const QByteArray &frame)> handler) {
        m_onFrame = std::move(handler);
    }
    // Openings of Com n (0: of every Com) fail with this number; None lets them succeed again.
    void refuseOpen(int errorNumber, int portNumber = 0) {
        m_openRefusals.insert(portNumber, errorNumber);
    }
    // Every write fails with this number, the port staying open; None accepts them again.
    void refuseWrites(int errorNumber) { m_writeRefusal = errorNumber; }
    // The device goes away: an open port is lost (from the event loop, once) and counts as
    // closed; no opening succeeds until plugBack().
    void unplug(int errorNumber = SerialError::DeviceLost) {
        m_present = false;
        if (!m_open)
            return;
        QTimer::singleShot(0, this, [this, errorNumber] {
            if (!m_open)
                return;
            m_open = false;
            m_held = false;
            m_inbox.clear();
            emit lost(errorNumber);
        });
    }
    void plugBack() { m_present = true; }

    // What the program did.
    QByteArray written() const { return m_written; }
    // Each whole frame written, in order.
    QList<QByteArray> frames() const { return m_frames; }
    bool isReadingHeld() const { return m_held; }
    // Received bytes the program has not read yet.
    QByteArray unread() const { return m_inbox; }

private:
    void reportArrival() {
        if (m_open && !m_held && !m_inbox.isEmpty())
            emit readyRead();
    }

    int m_portNumber = 1;
    QHash<int, QString> m_paths;
    QHash<int, int> m_openRefusals;
    int m_writeRefusal = SerialError::None;
    bool m_open = false;
    bool m_present = true;
    bool m_held = false;
    int m_openings = 0;
    QByteArray m_inbox;
    QByteArray m_written;
    QList<QByteArray> m_frames;
    Answer m_answer = Answer::Nothing;
    int m_answerDelayMs = 0;
    std::function<void(const QByteArray &)> m_onFrame;
};
