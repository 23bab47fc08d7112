#pragma once

// A refused permission shows only for a user the system may refuse: root opens a device
// whatever its mode. Run as root, a test row starts this test program once more for the same
// row as the unprivileged user "nobody" and takes its verdict.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <unistd.h>

// Whether the row must hand itself over (the caller then returns at once).
inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}

// The current row, run again as "nobody". Empty when it passed; otherwise what went wrong, or
// "SKIP: ..." when there is no way here to change user.
// `globalTag`: the row of the suite's global column the current row runs in, if it has one.
inline QString RunCurrentRowUnprivileged(const QString &globalTag = QString()) {
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    // A row of a suite run over a global column is named "global:local".
    QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (!globalTag.isEmpty())
        tag = globalTag + QLatin1Char(':') + tag;
    // 65534 is "nobody" (and its group) on the usual Linux systems.
    QString program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    QStringList arguments{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                          QStringLiteral("--clear-groups"), QStringLiteral("--")};
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        arguments = {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--")};
    }
    if (program.isEmpty())
        return QStringLiteral("SKIP: neither setpriv nor runuser here to drop root");
    // A build under a private folder (root's home) is out of an unprivileged user's reach.
    const QString self = QCoreApplication::applicationFilePath();
    for (QFileInfo on(self); !on.isRoot(); on = QFileInfo(on.absolutePath())) {
        if (!on.permission(QFile::ExeOther))
            return QStringLiteral("SKIP: %1 is closed to other users").arg(on.filePath());
    }
    arguments << self << function + QLatin1Char(':') + tag;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    if (!child.waitForFinished(30000))
        return QStringLiteral("the unprivileged run did not finish: ") + child.errorString();
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QStringLiteral("the unprivileged run failed:\n") + output;
    // "PASS   : TestClass::function(tag)": the row ran and passed, not skipped.
    const QString passed = QStringLiteral("::%1(%2)").arg(function, tag);
    bool rowPassed = false;
    for (const QString &line : output.split(QLatin1Char('\n')))
        rowPassed =
            rowPassed || (line.startsWith(QLatin1String("PASS   : ")) && line.endsWith(passed));
    if (!rowPassed)
        return QStringLiteral("the unprivileged run did not run the row:\n") + output;
    return {};
}

// In a data-driven test: as root, runs this row as "nobody" and returns from the test.
#define RUN_ROW_UNPRIVILEGED_IF_ROOT() RUN_ROW_UNPRIVILEGED_IF_ROOT_IN(QString())
#define RUN_ROW_UNPRIVILEGED_IF_ROOT_IN(globalTag)                                                \
    do {                                                                                          \
        if (RunningAsRoot()) {                                                                    \
            const QString failure = RunCurrentRowUnprivileged(globalTag);                         \
            if (failure.startsWith(QLatin1String("SKIP: ")))                                      \
                QSKIP(qPrintable(failure.mid(6)));                                                \
            QVERIFY2(failure.isEmpty(), qPrintable(failure));                                     \
            return;                                                                               \
        }                                                                                         \
    } while (false)
