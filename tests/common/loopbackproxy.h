#pragma once

// A TCP proxy on a free loopback port in front of a server's port, for network faults a real
// connection meets: a link that stops carrying anything (stall), one that carries the client's
// words but loses the server's answers from the first COMMIT after an insert of starts on (the
// server has committed, the client never hears it), and one that is cut. It lives on the test's
// thread and works while that thread runs its event loop.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class LoopbackProxy : public QObject {
public:
    enum Mode { Forward, Stall, HoldAnswersAfterCommit };

    explicit LoopbackProxy(quint16 serverPort)
        : m_serverPort(serverPort) {
        m_listener.listen(QHostAddress::LocalHost, 0);
        connect(&m_listener, &QTcpServer::newConnection, this, &LoopbackProxy::accept);
    }
    ~LoopbackProxy() override { cut(); }

    quint16 port() const { return m_listener.serverPort(); }
    void setMode(Mode mode) {
        m_mode = mode;
        if (mode == Forward)
            for (Pair &pair : m_pairs)
                pass(pair);
    }
    // Every connection closed at once, as a pulled cable ends in a reset; new ones are accepted
    // and forwarded as the mode says.
    void cut() {
        for (Pair &pair : m_pairs) {
            if (pair.client)
                pair.client->abort();
            if (pair.server)
                pair.server->abort();
        }
        m_pairs.clear();
    }
    int connections() const { return m_accepted; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray toServer;
        QByteArray toClient;
        bool inserted = false;
        bool holding = false;
    };

    void accept() {
        while (QTcpSocket *client = m_listener.nextPendingConnection()) {
            ++m_accepted;
            auto *server = new QTcpSocket(client);
            server->connectToHost(QHostAddress::LocalHost, m_serverPort);
            m_pairs.append(Pair{client, server, {}, {}, false, false});
            const auto read = [this, client] {
                for (Pair &pair : m_pairs)
                    if (pair.client == client) {
                        pair.toServer += pair.client->readAll();
                        pair.toClient += pair.server->readAll();
                        pass(pair);
                    }
            };
            connect(client, &QTcpSocket::readyRead, this, read);
            connect(server, &QTcpSocket::readyRead, this, read);
            connect(server, &QTcpSocket::connected, this, read);
            connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
            connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    }

    void pass(Pair &pair) {
        if (!pair.client || !pair.server || m_mode == Stall)
            return;
        if (pair.server->state() == QAbstractSocket::ConnectedState && !pair.toServer.isEmpty()) {
            if (m_mode == HoldAnswersAfterCommit) {
                pair.inserted =
                    pair.inserted || pair.toServer.contains("INSERT INTO public.starts");
                pair.holding = pair.holding || (pair.inserted && pair.toServer.contains("COMMIT"));
            }
            pair.server->write(pair.toServer);
            pair.toServer.clear();
        }
        if (pair.holding && m_mode == HoldAnswersAfterCommit)
            return;
        if (!pair.toClient.isEmpty()) {
            pair.client->write(pair.toClient);
            pair.toClient.clear();
        }
    }

    QTcpServer m_listener;
    quint16 m_serverPort;
    Mode m_mode = Forward;
    QList<Pair> m_pairs;
    int m_accepted = 0;
};
