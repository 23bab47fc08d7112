#pragma once

// A throwaway PostgreSQL cluster for a suite: its own temporary folder, a Unix socket in it and
// a free loopback TCP port. The server refuses to run as root, so a suite run by root runs
// initdb, postgres and pg_ctl as nobody, on a folder nobody owns. Start it once per suite
// (initTestCase) and let it go at the end; stop() and start() in between for fault tests.
//
// Local socket connections are trusted; TCP connections (127.0.0.1) need a password.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

class PgCluster {
public:
    // The cluster's superuser, who owns the database `race`.
    static QString owner() { return QStringLiteral("racedb_owner"); }
    static QString database() { return QStringLiteral("race"); }

    ~PgCluster() {
        if (m_running)
            run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                                           QStringLiteral("immediate"), QStringLiteral("stop")});
    }

    // Makes and starts the cluster and creates the database; false with why() on failure.
    bool create() {
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        m_bin = serverBin();
        if (m_bin.isEmpty())
            return fail(QStringLiteral("no PostgreSQL server under /usr/lib/postgresql"));
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(qPrintable(m_dir.path()), nobody->pw_uid, nobody->pw_gid) != 0)
                return fail(QStringLiteral("cannot hand the folder to nobody"));
            m_asNobody = true;
        }
        m_port = freeLoopbackPort();
        if (m_port == 0)
            return fail(QStringLiteral("no free loopback port"));
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), owner(),
                  QStringLiteral("--auth-local=trust"),
                  QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("--no-sync"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")}))
            return false;
        // Written by the server's user: appended through it.
        const QString settings = QStringLiteral("listen_addresses = '127.0.0.1'\nport = %1\n"
                                                "unix_socket_directories = '%2'\nfsync = off\n"
                                                "log_min_messages = warning\n")
                                     .arg(m_port)
                                     .arg(m_dir.path());
        QFile conf(dataDir() + QStringLiteral("/postgresql.auto.conf"));
        if (!conf.open(QIODevice::Append) || conf.write(settings.toUtf8()) < 0)
            return fail(QStringLiteral("cannot write the server's settings"));
        conf.close();
        if (!start())
            return false;
        return run(QStringLiteral("psql"),
                   {QStringLiteral("-h"), socketDir(), QStringLiteral("-p"),
                    QString::number(m_port), QStringLiteral("-U"), owner(), QStringLiteral("-d"),
                    QStringLiteral("postgres"), QStringLiteral("-v"),
                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                    QStringLiteral("CREATE DATABASE race")});
    }

    bool start() {
        m_running = run(QStringLiteral("pg_ctl"),
                        {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"), logPath(),
                         QStringLiteral("-w"), QStringLiteral("start")});
        return m_running;
    }
    // As a crash would: no checkpoint, every connection cut.
    bool stopImmediately() {
        m_running = false;
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                    QStringLiteral("immediate"), QStringLiteral("stop")});
    }

    // SQL as the superuser through psql; true when every statement ran.
    bool sql(const QString &statements, QString *out = nullptr) {
        return run(QStringLiteral("psql"),
                   {QStringLiteral("-h"), socketDir(), QStringLiteral("-p"),
                    QString::number(m_port), QStringLiteral("-U"), owner(), QStringLiteral("-d"),
                    database(), QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                    QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                    QStringLiteral("-c"), statements},
                   out);
    }

    // A connection URI for `user` over the Unix socket (trusted) or over TCP (password).
    QString socketUri(const QString &user) const {
        // Put together by hand: the encoded folder holds %2F, which arg() would take for a
        // place of its own.
        return QStringLiteral("postgresql://") + user + QLatin1Char('@') +
               QString::fromLatin1(QUrl::toPercentEncoding(socketDir())) + QLatin1Char(':') +
               QString::number(m_port) + QLatin1Char('/') + database();
    }
    QString tcpUri(const QString &user) const {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
            .arg(user)
            .arg(m_port)
            .arg(database());
    }

    QString socketDir() const { return m_dir.path(); }
    quint16 port() const { return m_port; }
    QString why() const { return m_why; }
    QString log() const {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    static QString serverBin() {
        QVersionNumber newest;
        QString bin;
        const QDir root(QStringLiteral("/usr/lib/postgresql"));
        for (const QString &version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QVersionNumber number = QVersionNumber::fromString(version);
            const QString candidate = root.filePath(version + QStringLiteral("/bin"));
            if (number > newest && QFile::exists(candidate + QStringLiteral("/postgres"))) {
                newest = number;
                bin = candidate;
            }
        }
        return bin;
    }
    // A port the system hands out as free; the server binds it a moment later.
    static quint16 freeLoopbackPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        quint16 port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }
    QString dataDir() const { return m_dir.path() + QStringLiteral("/data"); }
    QString logPath() const { return m_dir.path() + QStringLiteral("/server.log"); }

    bool fail(const QString &why) {
        m_why = why;
        return false;
    }

    bool run(const QString &program, const QStringList &arguments, QString *out = nullptr) {
        QProcess process;
        QString path = m_bin + QLatin1Char('/') + program;
        QStringList args = arguments;
        if (m_asNobody) {
            args = QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                               QStringLiteral("--clear-groups"), path} +
                   args;
            path = QStringLiteral("setpriv");
        }
        // The server's tools look for nothing of the caller's: no service file, no password.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"PGPASSFILE", "PGPASSWORD", "PGSERVICE", "PGHOST", "PGPORT",
                                 "PGUSER", "PGDATABASE", "PGSERVICEFILE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(path, args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            return fail(
                QStringLiteral("%1 failed: %2 %3")
                    .arg(program, QString::fromLocal8Bit(process.readAllStandardError()), log()));
        }
        if (out)
            *out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return true;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/pgXXXXXX")};
    QString m_bin;
    QString m_why;
    quint16 m_port = 0;
    bool m_asNobody = false;
    bool m_running = false;
};
