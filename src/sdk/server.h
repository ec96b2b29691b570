// The SDK server's sockets, on the thread that owns it (the program's event loop): it
// listens on one address and port, takes at most kMaxClients clients at a time and runs
// a Session for each. A client whose packets break the rules, or that does not read what
// it is sent, is disconnected; the others go on.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sdk/session.h"

class QTcpServer;
class QTcpSocket;

namespace halvex::sdk {

class Server : public QObject {
    Q_OBJECT
public:
    // Bytes waiting to be sent to a client that does not read, before it is cut off.
    static constexpr qint64 kMaxUnsent = 4 * 1024 * 1024;

    explicit Server(SessionHost& host, QObject* parent = nullptr);
    ~Server() override;

    // Listens on `address` (numeric, IPv4 or IPv6) and `port` (0: one the system picks).
    // False, with what went wrong in `error`, when it cannot.
    bool listen(const QString& address, uint16_t port, QString& error);
    // Stops listening and closes every connection.
    void close();
    bool listening() const;
    uint16_t port() const;
    QString address() const;
    size_t clientCount() const { return clients_.size(); }

    // The host's controllers changed: every client hears of it.
    void controllersChanged();

private:
    struct Client {
        QTcpSocket* socket = nullptr;  // a child of this server
        std::unique_ptr<Session> session;
    };

    void accept();
    void read(QTcpSocket* socket);
    void send(Client& client);
    // Closes the connection; `why` goes to the trace.
    void drop(QTcpSocket* socket, const std::string& why);

    SessionHost& host_;
    QTcpServer* listener_ = nullptr;  // a child
    std::map<QTcpSocket*, Client> clients_;
    SessionHost::SessionId nextId_ = 1;
    std::array<uint8_t, 16 * 1024> chunk_{};  // what one read takes
    std::vector<uint8_t> out_;                // what one read gives back
};

}  // namespace halvex::sdk
