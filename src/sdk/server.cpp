#include "sdk/server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/trace.h"

namespace halvex::sdk {

namespace {

void note(const std::string& text) {
    trace::line(trace::Category::Lighting, "sdk: " + text);
}

std::string peerOf(const QTcpSocket* socket) {
    return socket->peerAddress().toString().toStdString() + ":" +
           std::to_string(socket->peerPort());
}

}  // namespace

Server::Server(SessionHost& host, QObject* parent) : QObject(parent), host_(host) {}

Server::~Server() {
    close();
}

bool Server::listen(const QString& address, uint16_t port, QString& error) {
    close();
    QHostAddress host;
    if (!host.setAddress(address)) {
        error = QStringLiteral("\"%1\" is not a numeric address").arg(address.left(64));
        return false;
    }
    listener_ = new QTcpServer(this);
    listener_->setMaxPendingConnections(static_cast<int>(kMaxClients));
    connect(listener_, &QTcpServer::newConnection, this, &Server::accept);
    if (!listener_->listen(host, port)) {
        error = listener_->errorString();
        delete listener_;
        listener_ = nullptr;
        return false;
    }
    note("listening on " + address.toStdString() + ":" + std::to_string(this->port()));
    return true;
}

void Server::close() {
    while (!clients_.empty()) {
        drop(clients_.begin()->first, "the server stops");
    }
    if (listener_) {
        listener_->close();
        delete listener_;
        listener_ = nullptr;
        note("stopped");
    }
}

bool Server::listening() const {
    return listener_ && listener_->isListening();
}

uint16_t Server::port() const {
    return listening() ? listener_->serverPort() : 0;
}

QString Server::address() const {
    return listening() ? listener_->serverAddress().toString() : QString();
}

void Server::accept() {
    while (QTcpSocket* socket = listener_ ? listener_->nextPendingConnection() : nullptr) {
        socket->setParent(this);
        if (clients_.size() >= kMaxClients) {
            note("a client from " + peerOf(socket) +
                 " turned away: " + std::to_string(kMaxClients) + " are connected");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // What has come waits in the kernel until the last was taken.
        socket->setReadBufferSize(static_cast<qint64>(chunk_.size()));
        Client& client = clients_[socket];
        client.socket = socket;
        client.session = std::make_unique<Session>(host_, nextId_++);
        note("client " + std::to_string(client.session->id()) + " connected from " +
             peerOf(socket));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (clients_.count(socket)) {
                drop(socket, "the client closed the connection");
            }
        });
        read(socket);  // what came with the connection
    }
}

void Server::read(QTcpSocket* socket) {
    const auto it = clients_.find(socket);
    if (it == clients_.end()) {
        return;
    }
    Client& client = it->second;
    while (socket->bytesAvailable() > 0) {
        const qint64 got = socket->read(reinterpret_cast<char*>(chunk_.data()),
                                        static_cast<qint64>(chunk_.size()));
        if (got <= 0) {
            break;
        }
        out_.clear();
        const bool ok = client.session->receive(
            std::span<const uint8_t>(chunk_.data(), static_cast<size_t>(got)), out_);
        send(client);
        if (!ok) {
            drop(socket, client.session->error());
            return;
        }
        if (socket->bytesToWrite() > kMaxUnsent) {
            drop(socket, "the client does not read its answers");
            return;
        }
    }
}

void Server::send(Client& client) {
    if (!out_.empty()) {
        client.socket->write(reinterpret_cast<const char*>(out_.data()),
                             static_cast<qint64>(out_.size()));
    }
}

void Server::controllersChanged() {
    for (auto it = clients_.begin(); it != clients_.end();) {
        Client& client = (it++)->second;
        out_.clear();
        client.session->controllersChanged(out_);
        send(client);
    }
}

void Server::drop(QTcpSocket* socket, const std::string& why) {
    const auto it = clients_.find(socket);
    if (it == clients_.end()) {
        return;
    }
    const SessionHost::SessionId id = it->second.session->id();
    note("client " + std::to_string(id) + " disconnected: " + why);
    clients_.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    host_.clientLeft(id);
}

}  // namespace halvex::sdk
