#include "client/asynccall.h"

#include "client/addresses.h"
#include "client/connection.h"
#include "client/localfailure.h"
#include "client/rpc.h"

#include <tessarix/jsonrpcexception.h>

#include <QFileInfo>
#include <QLocalSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace tessarix {
namespace {

std::int64_t nextId() {
    static std::int64_t id = 0;
    return ++id;
}

bool isConnected(const QIODevice* device) {
    if (const auto* local = qobject_cast<const QLocalSocket*>(device))
        return local->state() == QLocalSocket::ConnectedState;
    return static_cast<const QAbstractSocket*>(device)->state() == QAbstractSocket::ConnectedState;
}

std::string tcpFailure(const QTcpSocket& socket, const std::string& host) {
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError: return "connection refused (is the print service running?)";
    case QAbstractSocket::HostNotFoundError: return "host not found (" + host + ")";
    default: return "cannot connect (" + socket.errorString().toStdString() + ")";
    }
}

}  // namespace

void AsyncReply::malformed(const std::exception& e) const {
    throw std::runtime_error("Print service at " + address_ + ": bad reply to " + method_ + ": " + e.what());
}

Json::Value AsyncReply::result() const {
    if (!failure_.empty()) throw std::runtime_error(failure_);
    try {
        return rpc::decodeReply(line_.constData(), static_cast<std::size_t>(line_.size()), id_);
    } catch (const rpc::ProtocolError& e) {
        malformed(e);
    }
}

std::vector<Printer> AsyncReply::printers() const {
    if (!failure_.empty()) throw std::runtime_error(failure_);
    try {
        return rpc::decodePrinterList(line_.constData(), static_cast<std::size_t>(line_.size()), id_);
    } catch (const rpc::ProtocolError& e) {
        malformed(e);
    }
}

AsyncCall::AsyncCall(const std::string& address, const std::string& method, const Json::Value& params, Done done,
                     QObject* parent)
    : QObject(parent),
      done_(std::move(done)),
      connectMs_(timeouts::fromEnvironment(timeouts::connectMs)),
      requestMs_(timeouts::fromEnvironment(timeouts::requestMs)),
      timer_(new QTimer(this)) {
    reply_.address_ = address;
    reply_.method_ = method;
    reply_.id_ = nextId();
    request_ = rpc::encodeRequest(reply_.id_, method, params);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &AsyncCall::timedOut);
    // Failures that Qt reports inside connectToServer would otherwise reach done before the
    // caller holds the call.
    QTimer::singleShot(0, this, &AsyncCall::start);
}

AsyncCall::~AsyncCall() = default;

void AsyncCall::start() {
    if (phase_ != Phase::Starting) return;
    phase_ = Phase::Connecting;
    std::unique_ptr<Address> address;
    try {
        address = Address::parse(reply_.address_);
    } catch (const std::exception& e) {
        // Not the service's fault: the text is the whole story, as the launcher printed it.
        phase_ = Phase::Finished;
        reply_.failure_ = e.what();
        done_(reply_);
        return;
    }
    timer_->start(connectMs_);
    if (const auto* local = dynamic_cast<const UnixAddress*>(address.get())) {
        // Relative paths mean the working directory (Qt would take them relative to its temp dir).
        const QString path = QFileInfo(QString::fromStdString(local->path())).absoluteFilePath();
        if (static_cast<std::size_t>(path.toLocal8Bit().size()) > address::maxSocketPathBytes()) {
            finish("the absolute socket path is longer than the system allows");
            return;
        }
        auto* socket = new QLocalSocket(this);
        socket_ = socket;
        connect(socket, &QLocalSocket::connected, this, &AsyncCall::connected);
        connect(socket, &QLocalSocket::errorOccurred, this, &AsyncCall::socketFailed);
        connect(socket, &QLocalSocket::readyRead, this, &AsyncCall::readable);
        connect(socket, &QLocalSocket::disconnected, this, &AsyncCall::closed);
        socket->connectToServer(path, QIODevice::ReadWrite);
    } else if (const auto* tcp = dynamic_cast<const TcpAddress*>(address.get())) {
        auto* socket = new QTcpSocket(this);
        socket_ = socket;
        connect(socket, &QTcpSocket::connected, this, &AsyncCall::connected);
        connect(socket, &QTcpSocket::errorOccurred, this, &AsyncCall::socketFailed);
        connect(socket, &QTcpSocket::readyRead, this, &AsyncCall::readable);
        connect(socket, &QTcpSocket::disconnected, this, &AsyncCall::closed);
        socket->connectToHost(QString::fromStdString(tcp->host()), tcp->port(), QIODevice::ReadWrite);
    } else {
        finish("unsupported kind of address");
        return;
    }
    if (phase_ == Phase::Connecting && isConnected(socket_)) connected();
}

void AsyncCall::connected() {
    if (phase_ != Phase::Connecting) return;
    phase_ = Phase::Exchanging;
    if (auto* tcp = qobject_cast<QTcpSocket*>(socket_)) tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    timer_->start(requestMs_);
    const auto size = static_cast<qint64>(request_.size());
    if (socket_->write(request_.data(), size) != size)
        finish("cannot send the request " + reply_.method_ + " (" + socket_->errorString().toStdString() + ")");
}

void AsyncCall::readable() {
    if (phase_ != Phase::Exchanging) return;
    QByteArray& line = reply_.line_;
    const int searched = line.size();
    line += socket_->read(static_cast<qint64>(rpc::maxReplyBytes) + 1 - line.size());
    const int newline = line.indexOf('\n', searched);
    if (newline >= 0) {
        // One reply per request: whatever follows the line is not ours and is dropped.
        line.truncate(newline);
        finish(std::string());
    } else if (static_cast<std::size_t>(line.size()) > rpc::maxReplyBytes) {
        finish("the reply to " + reply_.method_ + " is larger than " + std::to_string(rpc::maxReplyBytes >> 20) +
               " MiB");
    }
}

void AsyncCall::closed() {
    if (phase_ == Phase::Connecting) {
        socketFailed();
        return;
    }
    if (phase_ != Phase::Exchanging) return;
    readable();  // The last bytes may have come with the close.
    if (phase_ != Phase::Exchanging) return;
    finish(reply_.line_.isEmpty()
               ? "the service closed the connection without answering " + reply_.method_
               : "the service closed the connection in the middle of the reply to " + reply_.method_);
}

void AsyncCall::socketFailed() {
    if (phase_ == Phase::Exchanging) {
        closed();
        return;
    }
    if (phase_ != Phase::Connecting) return;
    if (auto* local = qobject_cast<QLocalSocket*>(socket_)) {
        const LocalFailure failure = classifyLocalFailure(local->error());
        finish(describeLocalFailure(failure, failure == LocalFailure::TimedOut
                                                 ? "after " + std::to_string(connectMs_) + " ms"
                                                 : local->errorString().toStdString()));
    } else {
        auto* tcp = static_cast<QTcpSocket*>(socket_);
        finish(tcpFailure(*tcp, tcp->peerName().toStdString()));
    }
}

void AsyncCall::timedOut() {
    if (phase_ == Phase::Connecting) {
        if (qobject_cast<QLocalSocket*>(socket_))
            finish(describeLocalFailure(LocalFailure::TimedOut, "after " + std::to_string(connectMs_) + " ms"));
        else
            finish("no connection within " + std::to_string(connectMs_) + " ms");
    } else if (phase_ == Phase::Exchanging) {
        finish(socket_->bytesToWrite() > 0
                   ? "could not send the request " + reply_.method_ + " within " + std::to_string(requestMs_) + " ms"
                   : "no reply to " + reply_.method_ + " within " + std::to_string(requestMs_) + " ms");
    }
}

void AsyncCall::finish(const std::string& cause) {
    if (phase_ == Phase::Finished) return;
    phase_ = Phase::Finished;
    timer_->stop();
    if (socket_) {
        // No more signals from it: whatever the service still sends is not ours.
        QObject::disconnect(socket_, nullptr, this, nullptr);
        socket_->close();
    }
    if (!cause.empty()) {
        reply_.failure_ = "Print service at " + reply_.address_ + ": " + cause;
        reply_.line_.clear();
    }
    done_(reply_);
}

}  // namespace tessarix
