// The race database on loopback, in one run against a throwaway server: two stations, each a
// journal with its own forwarder in this process, starts at a race's pace; the office's
// `startclock starts --race-db URI --follow` as a real process; the forwarders' cost while
// connected and idle; and the catch-up after an outage with 1,000 starts waiting. Run by hand
// (see bench/README.md).
//
// A start's commit is taken when the journal says so (Journal::startAdded, which is also what
// pokes the forwarder, as in the programs). It is in the race database when a connection of
// this program that LISTENs on the starts' channel is told, then reads the rows changed since
// its last reading; the office's figure is when its printed line is read from its output.
#include "journal.h"
#include "pgcluster.h"
#include "racedbaddress.h"
#include "racedbforwarder.h"
#include "racedbschema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <libpq-fe.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// One clock for every thread: milliseconds since the run began.
QElapsedTimer g_clock;
double NowMs() {
    return g_clock.nsecsElapsed() / 1e6;
}

using StartKey = std::pair<std::string, int>; // station, start number
using Times = std::map<StartKey, double>;

// Every thread that records a time keeps its own map under a lock; the first time of a start
// counts.
struct Recorded {
    std::mutex lock;
    Times times;
    void note(const std::string &station, int number, double ms) {
        std::lock_guard<std::mutex> hold(lock);
        times.emplace(StartKey{station, number}, ms);
    }
    Times copy() {
        std::lock_guard<std::mutex> hold(lock);
        return times;
    }
    int countOf(const std::string &station) {
        std::lock_guard<std::mutex> hold(lock);
        int n = 0;
        for (const auto &[key, ms] : times)
            n += key.first == station;
        return n;
    }
};

struct Spread {
    int count = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Spread SpreadOf(std::vector<double> values) {
    Spread s;
    s.count = int(values.size());
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.median = values[values.size() / 2];
    s.p99 = values[std::max<std::size_t>(1, (values.size() * 99 + 99) / 100) - 1];
    s.max = values.back();
    return s;
}

// Serves events until `done` holds or `timeoutMs` passed, sleeping between looks.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer since;
    since.start();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || since.elapsed() > timeoutMs)
            loop.quit();
    });
    look.start(10);
    if (!done())
        loop.exec();
    return done();
}

void Serve(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A connection of its own that LISTENs on the starts' channel and, at each notice, reads the
// rows changed since its last reading: the time a row is seen is the notice's arrival. Waits
// in poll() on a thread of its own; ends when told or when the connection fails.
class Watcher {
public:
    explicit Watcher(const QByteArray &conninfo)
        : m_conninfo(conninfo) {}
    ~Watcher() { stop(); }

    bool start(QString &why) {
        m_conn = PQconnectdb(m_conninfo.constData());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            why = QString::fromUtf8(PQerrorMessage(m_conn));
            return false;
        }
        PGresult *listen = PQexec(m_conn, "LISTEN startclock_starts");
        const bool ok = PQresultStatus(listen) == PGRES_COMMAND_OK;
        PQclear(listen);
        if (!ok) {
            why = QString::fromUtf8(PQerrorMessage(m_conn));
            return false;
        }
        m_thread = std::thread([this] { run(); });
        return true;
    }
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_conn)
            PQfinish(m_conn);
        m_conn = nullptr;
    }
    Recorded seen;

private:
    void run() {
        pollfd socket{PQsocket(m_conn), POLLIN, 0};
        while (!m_stop) {
            if (::poll(&socket, 1, 100) <= 0)
                continue;
            const double at = NowMs();
            if (PQconsumeInput(m_conn) == 0)
                return;
            bool told = false;
            while (PGnotify *notice = PQnotifies(m_conn)) {
                told = true;
                PQfreemem(notice);
            }
            if (told && !readChanged(at))
                return;
        }
    }
    bool readChanged(double at) {
        const QByteArray last = QByteArray::number(m_lastChanged);
        const char *values[] = {last.constData()};
        PGresult *rows = PQexecParams(m_conn,
                                      "SELECT station, start_number, changed FROM starts WHERE "
                                      "changed > $1::bigint ORDER BY changed",
                                      1, nullptr, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(rows) == PGRES_TUPLES_OK;
        for (int row = 0; ok && row < PQntuples(rows); ++row) {
            seen.note(PQgetvalue(rows, row, 0), std::atoi(PQgetvalue(rows, row, 1)), at);
            m_lastChanged = std::max(m_lastChanged, std::atoll(PQgetvalue(rows, row, 2)));
        }
        PQclear(rows);
        return ok;
    }

    QByteArray m_conninfo;
    PGconn *m_conn = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    long long m_lastChanged = 0;
};

// The office: `startclock starts --race-db URI --follow` as its own process, its output read on
// a thread of this program as it comes; each printed start is timed when its line is read.
class Office {
public:
    ~Office() { stop(); }

    bool start(const QString &program, const QString &uri) {
        int out[2];
        if (::pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        const QByteArray path = program.toLocal8Bit();
        const QByteArray race = uri.toUtf8();
        const char *argv[] = {path.constData(), "starts",   "--race-db",
                              race.constData(), "--follow", nullptr};
        const int failed = ::posix_spawn(&m_pid, path.constData(), &actions, nullptr,
                                         const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (failed != 0) {
            ::close(out[0]);
            return false;
        }
        m_out = out[0];
        m_thread = std::thread([this] { run(); });
        return true;
    }
    void stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_thread.joinable())
            m_thread.join();
        if (m_out >= 0)
            ::close(m_out);
        m_out = -1;
    }
    pid_t pid() const { return m_pid; }
    bool headerSeen() const { return m_header; }
    Recorded printed;

private:
    void run() {
        QByteArray pending;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(m_out, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;
            const double at = NowMs();
            pending.append(buffer, got);
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                const QList<QByteArray> fields = line.split(',');
                if (line.startsWith("station,")) {
                    m_header = true;
                } else if (fields.size() > 2) {
                    printed.note(fields.at(0).toStdString(), fields.at(2).toInt(), at);
                }
            }
        }
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::thread m_thread;
    std::atomic<bool> m_header{false};
};

// A station: its journal and its forwarder, wired as the programs wire them; each commit of a
// start is timed as the journal tells it, before the forwarder is poked.
struct Station {
    std::string name;
    QString path;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<RaceDbForwarder> forwarder;
    int nextNumber = 1;
    bool timing = true;

    bool open(const QString &folder, const RaceDbAddress &address, Recorded &committed) {
        path = QDir(folder).filePath(QString::fromStdString(name) + QStringLiteral(".sqlite"));
        journal = std::make_unique<Journal>();
        if (!journal->open(path)) {
            std::fprintf(stderr, "journal %s: %s\n", qPrintable(path),
                         qPrintable(journal->problem()));
            return false;
        }
        forwarder = std::make_unique<RaceDbForwarder>(address, journal->path());
        QObject::connect(journal.get(), &Journal::startAdded, journal.get(),
                         [this, &committed](const JournalStart &start) {
                             if (timing)
                                 committed.note(name, start.startNumber, NowMs());
                         });
        QObject::connect(journal.get(), &Journal::startAdded, forwarder.get(),
                         &RaceDbForwarder::poke);
        QObject::connect(journal.get(), &Journal::startChanged, forwarder.get(),
                         &RaceDbForwarder::poke);
        QObject::connect(forwarder.get(), &RaceDbForwarder::problem, forwarder.get(),
                         [this](const QString &why) {
                             std::fprintf(stderr, "%s: race database: %s\n", name.c_str(),
                                          qPrintable(why));
                         });
        forwarder->start();
        return true;
    }
    void addStart() {
        const QDateTime now = QDateTime::currentDateTime();
        const int number = nextNumber++;
        journal->addStart(now.toMSecsSinceEpoch(),
                          {number, now.toString(QStringLiteral("HH:mm:ss.zzz")).left(11), {}, {}},
                          StartSource{QStringLiteral("/dev/ttyUSB0"), false});
    }
};

// Wake-ups (voluntary and involuntary context switches) and CPU time of threads, from
// /proc/PID/task/*: the threads whose name starts with `prefix`, or every thread.
struct ThreadCost {
    long long switches = 0;
    double cpuMs = 0;
    int threads = 0;
};

ThreadCost CostOf(pid_t pid, const QByteArray &prefix) {
    ThreadCost cost;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(prefix))
            continue;
        ++cost.threads;
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:") ||
                    line.startsWith("nonvoluntary_ctxt_switches:"))
                    cost.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
        // Time on the CPU in nanoseconds, the scheduler's own count.
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            cost.cpuMs += schedstat.readAll().split(' ').value(0).toLongLong() / 1e6;
    }
    return cost;
}

struct IdleFigures {
    double seconds = 0;
    ThreadCost forwarders;
    ThreadCost office;
};

IdleFigures MeasureIdle(pid_t office, int seconds) {
    const QByteArray forwarderThreads("race-db-forward"); // the name, as the system cuts it
    IdleFigures f;
    const ThreadCost before = CostOf(::getpid(), forwarderThreads);
    const ThreadCost officeBefore = CostOf(office, {});
    QElapsedTimer timer;
    timer.start();
    Serve(seconds * 1000);
    f.seconds = timer.nsecsElapsed() / 1e9;
    const ThreadCost after = CostOf(::getpid(), forwarderThreads);
    const ThreadCost officeAfter = CostOf(office, {});
    f.forwarders = {after.switches - before.switches, after.cpuMs - before.cpuMs, after.threads};
    f.office = {officeAfter.switches - officeBefore.switches,
                officeAfter.cpuMs - officeBefore.cpuMs, officeAfter.threads};
    return f;
}

void PrintIdle(const char *when, const IdleFigures &f) {
    std::printf("idle %s, %.1f s: forwarders (%d threads) %lld wake-ups, %.2f ms CPU; office "
                "(%d threads) %lld wake-ups, %.2f ms CPU\n",
                when, f.seconds, f.forwarders.threads, f.forwarders.switches, f.forwarders.cpuMs,
                f.office.threads, f.office.switches, f.office.cpuMs);
}

// Latencies from one map of times to another, for the starts both hold.
std::vector<double> Between(const Times &from, const Times &to, int *missing) {
    std::vector<double> ms;
    *missing = 0;
    for (const auto &[key, at] : from) {
        const auto found = to.find(key);
        if (found == to.end())
            ++*missing;
        else
            ms.push_back(found->second - at);
    }
    return ms;
}

int CountRows(PGconn *conn, const std::string &station) {
    const char *values[] = {station.c_str()};
    PGresult *rows = PQexecParams(conn, "SELECT count(*) FROM starts WHERE station = $1", 1,
                                  nullptr, values, nullptr, nullptr, 0);
    const int n = PQresultStatus(rows) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(rows, 0, 0)) : -1;
    PQclear(rows);
    return n;
}

int ArgOr(const QStringList &args, const QString &name, int fallback) {
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv) {
    g_clock.start();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int loadSeconds = ArgOr(args, QStringLiteral("--seconds"), 30);
    const int perSecond = ArgOr(args, QStringLiteral("--rate"), 10); // at each station
    const int idleSeconds = ArgOr(args, QStringLiteral("--idle-seconds"), 10);
    const int waitingStarts = ArgOr(args, QStringLiteral("--outage-starts"), 1000);
    // How long the server stays down at the least in each outage, in seconds: the forwarder's
    // pause between attempts has grown by then.
    std::vector<int> holds{0, 10, 30};
    if (const qsizetype at = args.indexOf(QStringLiteral("--outage-holds"));
        at > 0 && at + 1 < args.size()) {
        holds.clear();
        for (const QString &hold : args.at(at + 1).split(QLatin1Char(',')))
            holds.push_back(hold.toInt());
    }

    PgCluster cluster;
    if (!cluster.create()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(cluster.why()));
        return 1;
    }
    // Every role logs in over TCP on loopback with a password that libpq finds in a file of
    // this run's own (the office's process inherits where).
    QTemporaryDir home;
    const QString passFile = home.filePath(QStringLiteral("pgpass"));
    {
        QFile file(passFile);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("127.0.0.1:%1:*:*:bench\n").arg(cluster.port()).toUtf8());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    qputenv("PGPASSFILE", passFile.toLocal8Bit());
    qunsetenv("PGPASSWORD");
    const std::vector<std::string> names{"line_a", "line_b"};
    {
        QString why;
        QSqlDatabase owner = RaceDbAddress::parse(cluster.socketUri(PgCluster::owner()), why)
                                 ->connection(QStringLiteral("owner"));
        bool ok = owner.open() && RaceDbSchema::init(owner, why);
        for (const std::string &name : names)
            ok = ok && RaceDbSchema::addStation(owner, QString::fromStdString(name), why);
        owner.close();
        if (!ok) {
            std::fprintf(stderr, "set-up: %s %s\n", qPrintable(why),
                         qPrintable(owner.lastError().text()));
            return 1;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("owner"));
    if (!cluster.sql(QStringLiteral("CREATE ROLE office LOGIN IN ROLE startclock_office; "
                                    "ALTER ROLE office PASSWORD 'bench'; "
                                    "ALTER ROLE line_a PASSWORD 'bench'; "
                                    "ALTER ROLE line_b PASSWORD 'bench'; "
                                    "ALTER ROLE %1 PASSWORD 'bench'")
                         .arg(PgCluster::owner()))) {
        std::fprintf(stderr, "roles: %s\n", qPrintable(cluster.why()));
        return 1;
    }
    const QByteArray conninfo = QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3")
                                    .arg(cluster.port())
                                    .arg(PgCluster::database(), PgCluster::owner())
                                    .toUtf8();

    Office office;
    if (!office.start(QStringLiteral(STARTCLOCK_PATH), cluster.tcpUri(QStringLiteral("office")))) {
        std::fprintf(stderr, "the office's startclock did not start\n");
        return 1;
    }
    Watcher watcher(conninfo);
    QString why;
    if (!watcher.start(why)) {
        std::fprintf(stderr, "watching connection: %s\n", qPrintable(why));
        return 1;
    }
    QTemporaryDir journals;
    Recorded committed;
    std::vector<std::unique_ptr<Station>> stations;
    for (const std::string &name : names) {
        auto station = std::make_unique<Station>();
        station->name = name;
        const QString uri = cluster.tcpUri(QString::fromStdString(name));
        if (!station->open(journals.path(), *RaceDbAddress::parse(uri, why), committed))
            return 1;
        stations.push_back(std::move(station));
    }
    const auto allConnected = [&] {
        return std::all_of(stations.cbegin(), stations.cend(), [](const auto &s) {
            return s->forwarder->state() == QLatin1String("connected");
        });
    };
    if (!WaitUntil([&] { return allConnected() && office.headerSeen(); }, 20000)) {
        std::fprintf(stderr, "not connected: %s / %s, office %s\n",
                     qPrintable(stations[0]->forwarder->state()),
                     qPrintable(stations[1]->forwarder->state()),
                     office.headerSeen() ? "following" : "silent");
        return 1;
    }
    std::printf("server: PostgreSQL at 127.0.0.1:%u, every connection over TCP\n",
                unsigned(cluster.port()));
    // Settled: the connections' first work done.
    Serve(2000);
    if (idleSeconds > 0)
        PrintIdle("connected, before any start", MeasureIdle(office.pid(), idleSeconds));
    std::fflush(stdout);

    // A race: each station commits `perSecond` starts a second, the second station half a
    // period after the first.
    {
        const int period = 1000 / perSecond;
        std::vector<std::unique_ptr<QTimer>> pace;
        for (std::size_t n = 0; n < stations.size(); ++n) {
            auto timer = std::make_unique<QTimer>();
            timer->setTimerType(Qt::PreciseTimer);
            Station *station = stations[n].get();
            QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                             [station] { station->addStart(); });
            QTimer::singleShot(int(n) * period / int(stations.size()), timer.get(),
                               [timer = timer.get(), period] { timer->start(period); });
            pace.push_back(std::move(timer));
        }
        Serve(loadSeconds * 1000);
    }
    for (const auto &station : stations)
        station->journal->flush();
    const int made = stations[0]->nextNumber - 1 + stations[1]->nextNumber - 1;
    WaitUntil(
        [&] {
            return int(committed.copy().size()) == made &&
                   int(watcher.seen.copy().size()) == made &&
                   int(office.printed.copy().size()) == made;
        },
        15000);
    const Times commits = committed.copy();
    int notSeen = 0;
    int notPrinted = 0;
    const Spread visible = SpreadOf(Between(commits, watcher.seen.copy(), &notSeen));
    const Spread printed = SpreadOf(Between(commits, office.printed.copy(), &notPrinted));
    std::printf("\n%d starts in %d s, %d a second at each of %zu stations (%d committed)\n", made,
                loadSeconds, perSecond, stations.size(), int(commits.size()));
    std::printf("| from the station's commit to | starts | median | 99th percentile | max | "
                "missing |\n|---|---|---|---|---|---|\n");
    std::printf("| the row in the race database (LISTEN) | %d | %.1f ms | %.1f ms | %.1f ms | "
                "%d |\n",
                visible.count, visible.median, visible.p99, visible.max, notSeen);
    std::printf("| the office's printed line | %d | %.1f ms | %.1f ms | %.1f ms | %d |\n\n",
                printed.count, printed.median, printed.p99, printed.max, notPrinted);
    std::fflush(stdout);

    const double lastCommit =
        std::max_element(commits.cbegin(), commits.cend(), [](auto a, auto b) {
            return a.second < b.second;
        })->second;
    if (idleSeconds > 0) {
        PrintIdle("connected, just after the starts", MeasureIdle(office.pid(), idleSeconds));
        // The journal's watch looks at the log again for a minute after a change.
        Serve(int(std::max(0.0, lastCommit + 61000 - NowMs())));
        PrintIdle("connected, a minute after the last start",
                  MeasureIdle(office.pid(), idleSeconds));
    }
    std::fflush(stdout);
    watcher.stop();

    // Outages: the server stopped as a crash stops it, `waitingStarts` committed at the first
    // station meanwhile, the server started again; until every one is in the race database.
    Station &station = *stations[0];
    station.timing = false;
    std::printf("\n| outage | starts waiting | offline for | server start | all in the database "
                "after the start (after ready) | first batch in after ready | office printed all "
                "after ready |\n|---|---|---|---|---|---|---|\n");
    for (std::size_t outage = 1; outage <= holds.size(); ++outage) {
        PGconn *counter = PQconnectdb(conninfo.constData());
        const int before = CountRows(counter, station.name);
        PQfinish(counter);
        const int printedBefore = office.printed.countOf(station.name);
        const double stoppedAt = NowMs();
        if (!cluster.stopImmediately()) {
            std::fprintf(stderr, "stop: %s\n", qPrintable(cluster.why()));
            return 1;
        }
        WaitUntil([&] { return station.forwarder->state().startsWith(QLatin1String("offline")); },
                  10000);
        for (int n = 0; n < waitingStarts; ++n)
            station.addStart();
        station.journal->flush();
        Serve(int(std::max(0.0, stoppedAt + holds[outage - 1] * 1000 - NowMs())));
        if (!WaitUntil([&] { return station.forwarder->waiting() == waitingStarts; }, 30000))
            std::fprintf(stderr, "the forwarder counts %d waiting\n",
                         station.forwarder->waiting());
        // The first state told after the server's start is the first batch taken.
        double firstBatchAt = -1;
        double connectedAt = -1;
        const QMetaObject::Connection told = QObject::connect(
            station.forwarder.get(), &RaceDbForwarder::stateChanged, station.forwarder.get(),
            [&](const QString &state) {
                if (firstBatchAt < 0 && !state.startsWith(QLatin1String("offline")))
                    firstBatchAt = NowMs();
                if (state == QLatin1String("connected") && connectedAt < 0)
                    connectedAt = NowMs();
            });
        const double startAt = NowMs();
        if (!cluster.start()) {
            std::fprintf(stderr, "start: %s\n", qPrintable(cluster.why()));
            return 1;
        }
        const double upAt = NowMs();
        // Looked at every 10 ms over a connection of its own.
        counter = PQconnectdb(conninfo.constData());
        double allAt = -1;
        QElapsedTimer limit;
        limit.start();
        while (allAt < 0 && limit.elapsed() < 60000) {
            if (CountRows(counter, station.name) >= before + waitingStarts)
                allAt = NowMs();
            else
                Serve(10);
        }
        PQfinish(counter);
        WaitUntil([&] { return connectedAt >= 0; }, 10000);
        WaitUntil(
            [&] { return office.printed.countOf(station.name) >= printedBefore + waitingStarts; },
            20000);
        double officeAt = -1;
        for (const auto &[key, at] : office.printed.copy()) {
            if (key.first == station.name && key.second >= station.nextNumber - waitingStarts)
                officeAt = std::max(officeAt, at);
        }
        QObject::disconnect(told);
        const auto after = [upAt](double at) {
            return at < 0 ? -1.0 : at - upAt;
        };
        std::printf("| %zu | %d | %.1f s | %.0f ms | %.0f ms (%.0f ms) | %.0f ms | %.0f ms |\n",
                    outage, waitingStarts, (startAt - stoppedAt) / 1000, upAt - startAt,
                    allAt < 0 ? -1.0 : allAt - startAt, after(allAt), after(firstBatchAt),
                    after(officeAt));
        std::fflush(stdout);
    }
    office.stop();
    stations.clear();
    return 0;
}
