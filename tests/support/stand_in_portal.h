// A stand-in for the desktop's screen-sharing portal on a test's bus: it owns
// org.freedesktop.portal.Desktop and answers the ScreenCast calls as the portal does
// (requests answered with Response signals, one monitor stream, restore tokens), handing
// out connections to a private PipeWire server. It says no when told to, and counts how
// often it would have asked the user.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace halvex::test {

class StandInPortal : public QDBusVirtualObject {
    Q_OBJECT
public:
    // `connect` gives a new connection to the media server; `node` is the stream's node.
    StandInPortal(const QString& busAddress, std::function<int()> connect, uint32_t node);
    ~StandInPortal() override;

    // False when the bus could not be reached or the name was taken.
    bool registered() const { return registered_; }

    // The next Start is answered "the user said no" (1) instead of with a stream.
    void setRefuse(bool refuse) { refuse_ = refuse; }
    // Ends every open session, as a desktop does when the user stops sharing.
    void closeSessions();

    // Starts answered with a stream after asking the user (no known restore token came).
    int asked() const { return asked_; }
    // Starts answered with a stream without asking (a token it gave out came back).
    int restored() const { return restored_; }
    int refused() const { return refused_; }
    // Sessions closed by their client.
    int closedByClient() const { return closedByClient_; }
    // The restore token the last SelectSources carried; the tokens given out.
    QString lastTokenReceived() const { return lastToken_; }
    const QStringList& tokensGiven() const { return given_; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void respond(const QString& request, uint code, const QVariantMap& results);
    QString requestPath(const QDBusMessage& message, const QVariantMap& options) const;

    QString name_;
    QDBusConnection bus_;
    std::function<int()> connect_;
    uint32_t node_;
    bool registered_ = false;
    bool refuse_ = false;
    int asked_ = 0;
    int restored_ = 0;
    int refused_ = 0;
    int closedByClient_ = 0;
    QString lastToken_;
    QStringList given_;
    QStringList sessions_;
};

}  // namespace halvex::test
