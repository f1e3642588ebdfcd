/*
 * Connects a Link and exchanges requests by blocking waits. Connecting and exchanging each start
 * one clock, and each wait inside gets only what is left of that step's limit, so several
 * addresses or partial reads do not add up to more. Failures leave as the exceptions that the Link
 * throws.
 */
#include "client/connection.h"

#include <QElapsedTimer>
#include <QAbstractSocket>
#include <QIODevice>
#include <QLocalSocket>

#include <algorithm>

namespace tessarix {

namespace {

// What is left of a wait of ms that began at clock's start.
int left(const QElapsedTimer& clock, int ms) {
    // Kept at 0 or above, because Qt takes -1 as no limit: 450 ms into a wait of 300 gives 0, not
    // -150.
    return static_cast<int>(std::max<qint64>(0, ms - clock.elapsed()));
}

bool waitForConnected(QIODevice& socket, int ms) {
    if (auto* local = qobject_cast<QLocalSocket*>(&socket)) return local->waitForConnected(ms);
    return static_cast<QAbstractSocket&>(socket).waitForConnected(ms);
}

}  // namespace

Connection::Connection(const Address& address, timeouts::Waits waits) : link_(address, waits) {
    // The lookup counts against the connect wait: Qt's own would wait as long as the resolver.
    QElapsedTimer clock;
    clock.start();
    const int wait = link_.waits().connectMs;
    if (!link_.hostToLookUp().empty()) {
        const auto lookup = HostLookup::start(link_.hostToLookUp());
        if (!lookup->wait(wait)) link_.lookupTimedOut();
        link_.lookedUp(*lookup);
    }
    while (QIODevice* socket = link_.nextSocket()) {
        link_.startConnecting();
        // The connection may stand already when startConnecting returns; otherwise waiting starts
        // only while time is left.
        if (link_.isConnected() || (left(clock, wait) > 0 && waitForConnected(*socket, left(clock, wait)))) {
            link_.connected();
            return;
        }
        if (left(clock, wait) == 0) link_.connectFailed(true);
        // The next address of the host may answer.
    }
    link_.connectFailed(false);
}

Connection::~Connection() = default;

ReplyLine Connection::exchange(const std::string& method, const Json::Value& params) {
    QElapsedTimer clock;
    clock.start();
    const int wait = link_.waits().requestMs;
    link_.send(method, params);
    QIODevice& socket = *link_.socket();
    while (link_.sending()) {
        if (!link_.isConnected()) link_.closedEarly();
        if (left(clock, wait) == 0 || !socket.waitForBytesWritten(left(clock, wait)))
            if (link_.sending()) link_.requestTimedOut();
    }
    while (!link_.receive()) {
        if (!link_.isConnected()) link_.closedEarly();
        if (left(clock, wait) == 0 || !socket.waitForReadyRead(left(clock, wait))) {
            // The wait also ends when the service closes. Going round again lets receive take the
            // last bytes, which may complete the line, before closedEarly is thrown.
            if (socket.bytesAvailable() > 0 || !link_.isConnected()) continue;
            link_.requestTimedOut();
        }
    }
    return link_.takeReply();
}

}  // namespace tessarix
