/*
 * Drives one Link through one request from the event loop. start begins the lookup or the first
 * attempt, connected sends the request, readable gathers the reply, and finish hands the outcome
 * to done. phase_ only moves forward and the slots check it first, so a signal that comes late or
 * twice has no effect. The single timer_ serves the connect wait and then the request wait.
 */
#include "client/asynccall.h"

#include <QLocalSocket>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace tessarix {

Json::Value AsyncReply::result() const {
    // A failure leaves no reply line to decode, so it is thrown first.
    if (!failure_.empty()) throw std::runtime_error(failure_);
    return link::result(reply_);
}

std::vector<Printer> AsyncReply::printers() const {
    if (!failure_.empty()) throw std::runtime_error(failure_);
    return link::printers(reply_);
}

AsyncCall::AsyncCall(const Address* address, const std::string& method, const Json::Value& params, Done done,
                     QObject* parent)
    : QObject(parent), params_(params), done_(std::move(done)), timer_(new QTimer(this)) {
    reply_.reply_.method = method;
    try {
        // notConnected throws into the catch below, so a null address leaves link_ null and start
        // ends the call.
        if (address == nullptr) link::notConnected();
        link_ = std::make_unique<Link>(*address, timeouts::fromEnvironment());
    } catch (const std::exception& e) {
        // Told from the event loop, as every other outcome.
        reply_.failure_ = e.what();
    }
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &AsyncCall::timedOut);
    // Failures that Qt reports inside connectToServer would otherwise reach done before the
    // caller holds the call.
    QTimer::singleShot(0, this, &AsyncCall::start);
}

AsyncCall::~AsyncCall() = default;

template <typename Step>
void AsyncCall::step(Step f) {
    // Qt calls the slots, and exceptions must not pass through its event loop; the Link reports
    // failures by throwing, so the slots use it inside a step.
    try {
        f();
    } catch (const std::exception& e) {
        finish(e.what());
    }
}

void AsyncCall::start() {
    if (phase_ != Phase::Starting) return;
    phase_ = Phase::Connecting;
    if (!link_) {
        finish(reply_.failure_);
        return;
    }
    // One wait for the lookup and all attempts together; it is not restarted between addresses.
    timer_->start(link_->waits().connectMs);
    if (link_->hostToLookUp().empty()) {
        step([this] { attempt(); });
        return;
    }
    lookingUp_ = true;
    lookup_ = HostLookup::start(link_->hostToLookUp(), [this] {
        // On the lookup's thread: the rest happens on the call's own.
        QMetaObject::invokeMethod(this, [this] { lookedUp(); }, Qt::QueuedConnection);
    });
}

void AsyncCall::lookedUp() {
    if (phase_ != Phase::Connecting || !lookingUp_) return;
    lookingUp_ = false;
    step([this] {
        link_->lookedUp(*lookup_);
        attempt();
    });
}

void AsyncCall::attempt() {
    QIODevice* next = link_->nextSocket();
    if (next == nullptr) link_->connectFailed(false);
    if (auto* socket = qobject_cast<QLocalSocket*>(next)) {
        connect(socket, &QLocalSocket::connected, this, &AsyncCall::connected);
        connect(socket, &QLocalSocket::errorOccurred, this, &AsyncCall::socketFailed);
        connect(socket, &QLocalSocket::disconnected, this, &AsyncCall::closed);
    } else {
        auto* tcp = static_cast<QTcpSocket*>(next);
        connect(tcp, &QTcpSocket::connected, this, &AsyncCall::connected);
        connect(tcp, &QTcpSocket::errorOccurred, this, &AsyncCall::socketFailed);
        connect(tcp, &QTcpSocket::disconnected, this, &AsyncCall::closed);
    }
    connect(next, &QIODevice::readyRead, this, &AsyncCall::readable);
    link_->startConnecting();
    // startConnecting may emit signals before it returns: a failure has then already moved on to
    // another socket or ended the call, and a connection has already reached connected. Only an
    // attempt that is still current and was connected without a signal is taken up here.
    if (phase_ == Phase::Connecting && link_->socket() == next && link_->isConnected()) connected();
}

void AsyncCall::connected() {
    if (phase_ != Phase::Connecting) return;
    step([this] {
        link_->connected();
        // Set before send, so that an error signalled during the write is handled as a broken
        // exchange and not by trying another address.
        phase_ = Phase::Exchanging;
        timer_->start(link_->waits().requestMs);
        link_->send(reply_.reply_.method, params_);
    });
}

void AsyncCall::readable() {
    if (phase_ != Phase::Exchanging) return;
    step([this] {
        if (link_->receive()) finish(std::string());
    });
}

void AsyncCall::closed() {
    if (phase_ == Phase::Connecting) {
        socketFailed();
        return;
    }
    if (phase_ != Phase::Exchanging) return;
    readable();  // The last bytes may have come with the close.
    if (phase_ != Phase::Exchanging) return;
    step([this] { link_->closedEarly(); });
}

void AsyncCall::socketFailed() {
    if (phase_ == Phase::Exchanging) {
        closed();
        return;
    }
    if (phase_ != Phase::Connecting) return;
    // The next address of the host may answer; the Link words the last failure.
    step([this] { attempt(); });
}

void AsyncCall::timedOut() {
    if (phase_ == Phase::Connecting)
        step([this] {
            // lookupTimedOut throws, so connectFailed runs only when the attempts had begun.
            if (lookingUp_) link_->lookupTimedOut();
            link_->connectFailed(true);
        });
    else if (phase_ == Phase::Exchanging)
        step([this] { link_->requestTimedOut(); });
}

void AsyncCall::finish(const std::string& failure) {
    if (phase_ == Phase::Finished) return;
    // Set before the rest, so a call back into this object during the close or from done finds it
    // finished.
    phase_ = Phase::Finished;
    timer_->stop();
    if (lookup_) lookup_->forget();
    if (link_ && link_->socket()) {
        // No more signals from it: whatever the service still sends is not ours.
        QObject::disconnect(link_->socket(), nullptr, this, nullptr);
        if (failure.empty()) reply_.reply_ = link_->takeReply();
        link_->socket()->close();
    }
    reply_.failure_ = failure;
    // done gets a reference to a member, so the reply lives only as long as the call.
    done_(reply_);
}

}  // namespace tessarix
