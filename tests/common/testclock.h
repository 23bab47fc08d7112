#pragma once

// The clock a suite talks to, on either kind of port: the far side of a pseudo-terminal opened
// through the real QSerialPort where the build has them, or a scripted FakeFacility everywhere.
// A suite runs its cases once per kind (see TestClock::addKindRows) with the same steps.

#include "fakefacility.h"
#include "qserialfacility.h"

#ifdef STARTCLOCK_TEST_PTY
#include "ptyclock.h"
#endif

#include <QFile>
#include <QMetaType>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestClock {
public:
    enum class Kind { Pty, Fake };

    // A "port" column with a row for each kind this build has.
    static void addKindRows() {
        QTest::addColumn<TestClock::Kind>("port");
#ifdef STARTCLOCK_TEST_PTY
        QTest::newRow("pty") << Kind::Pty;
#endif
        QTest::newRow("fake") << Kind::Fake;
    }

    // For a suite whose subject is not the port: the real one where the build has it.
    static Kind realestKind() {
#ifdef STARTCLOCK_TEST_PTY
        return Kind::Pty;
#else
        return Kind::Fake;
#endif
    }

    explicit TestClock(Kind kind)
        : m_kind(kind) {
        plugBack();
    }
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;

    Kind kind() const {
        return m_kind;
    }
    bool isValid() const {
#ifdef STARTCLOCK_TEST_PTY
        if (m_kind == Kind::Pty)
            return m_pty && m_pty->isValid();
#endif
        return m_dir.isValid() && QFile::exists(m_devicePath);
    }

    // The port to build the session on, which takes it over: the real one for a
    // pseudo-terminal, else this clock's scripted port. Once per clock.
    SerialFacility *facility() {
        if (m_kind == Kind::Pty)
            return new QSerialFacility;
        m_fake = new FakeFacility;
        return m_fake;
    }
    // The scripted port (null for a pseudo-terminal), for what only it can do.
    FakeFacility *fake() const {
        return m_fake;
    }

    // The device to map a Com to. For the scripted port an empty file stands for the device
    // node, so that links to it and the wait for a lost device work as with a real one.
    QString devicePath() const {
        return m_devicePath;
    }

    // The clock sends these bytes.
    bool write(const QByteArray &bytes) {
#ifdef STARTCLOCK_TEST_PTY
        if (m_kind == Kind::Pty)
            return m_pty->write(bytes);
#endif
        if (!m_fake || !m_fake->isOpen())
            return false;
        m_fake->arrive(bytes);
        return true;
    }

    // What the program wrote since the last read, collected until `count` bytes came or the
    // time ran out.
    QByteArray read(qsizetype count, int timeoutMs = 2000) {
#ifdef STARTCLOCK_TEST_PTY
        if (m_kind == Kind::Pty)
            return m_pty->read(count, timeoutMs);
#endif
        const auto available = [this] {
            return m_fake ? m_fake->written().size() - m_readUpTo : 0;
        };
        (void)QTest::qWaitFor([&] { return available() >= count; }, timeoutMs);
        const QByteArray got = m_fake ? m_fake->written().mid(m_readUpTo, count) : QByteArray();
        m_readUpTo += got.size();
        return got;
    }

    // The clock goes away: the program's side sees the line hang up, the device is gone.
    void unplug() {
#ifdef STARTCLOCK_TEST_PTY
        if (m_kind == Kind::Pty) {
            m_pty.reset();
            return;
        }
#endif
        if (m_fake)
            m_fake->unplug();
        QFile::remove(m_devicePath);
    }
    // A clock is there again, under a new device path for a pseudo-terminal (its number is
    // the system's to give).
    void plugBack() {
#ifdef STARTCLOCK_TEST_PTY
        if (m_kind == Kind::Pty) {
            m_pty = std::make_unique<PtyClock>();
            m_devicePath = m_pty->slavePath();
            return;
        }
#endif
        m_devicePath = m_dir.filePath(QStringLiteral("clock-device"));
        QFile node(m_devicePath);
        node.open(QIODevice::WriteOnly);
        if (m_fake)
            m_fake->plugBack();
    }

private:
    Kind m_kind;
    QString m_devicePath;
#ifdef STARTCLOCK_TEST_PTY
    std::unique_ptr<PtyClock> m_pty;
#endif
    QTemporaryDir m_dir;
    QPointer<FakeFacility> m_fake;
    qsizetype m_readUpTo = 0;
};

Q_DECLARE_METATYPE(TestClock::Kind)
