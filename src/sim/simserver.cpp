#include "sim/simserver.h"

#include "client/addresses.h"
#include "sim/dispatch.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

namespace sim {

namespace {

// A request line longer than this is not a request; the connection is dropped.
constexpr int maxRequestBytes = 32 * 1024 * 1024;

bool isSocketFile(const std::string& path, bool& exists) {
    struct stat info {};
    exists = ::lstat(path.c_str(), &info) == 0;
    return exists && S_ISSOCK(info.st_mode);
}

}  // namespace

Fault parseFault(const std::string& text) {
    Fault fault;
    if (text == "silent") fault.kind = Fault::Silent;
    else if (text == "garbage") fault.kind = Fault::Garbage;
    else if (text == "close") fault.kind = Fault::Close;
    else if (text == "error") fault.kind = Fault::Error;
    else if (text.compare(0, 5, "slow:") == 0) {
        const std::string ms = text.substr(5);
        char* end = nullptr;
        const long value = std::strtol(ms.c_str(), &end, 10);
        if (ms.empty() || *end != '\0' || value < 0 || value > 3600 * 1000)
            throw std::invalid_argument("bad delay in '" + text + "'; expected slow:<milliseconds>");
        fault.kind = Fault::Slow;
        fault.delayMs = static_cast<int>(value);
    } else {
        throw std::invalid_argument("unknown fault '" + text +
                                    "'; expected silent, garbage, close, error or slow:<ms>");
    }
    return fault;
}

SimServer::SimServer(State& state, const MethodTable& table, Fault fault, QObject* parent)
    : QObject(parent), state_(state), table_(table), fault_(fault) {}

SimServer::~SimServer() { close(); }

std::string SimServer::listen(const tessarix::Address& address) {
    if (const auto* local = dynamic_cast<const tessarix::UnixAddress*>(&address)) {
        const std::string path =
            QFileInfo(QString::fromStdString(local->path())).absoluteFilePath().toStdString();
        bool exists = false;
        if (isSocketFile(path, exists)) {
            QLocalSocket probe;
            probe.connectToServer(QString::fromStdString(path));
            if (probe.waitForConnected(1000))
                throw std::runtime_error("another service is already listening on " + address.text());
            // Left behind by a service that is gone: ours now.
            QLocalServer::removeServer(QString::fromStdString(path));
        } else if (exists) {
            throw std::runtime_error(path + " exists and is not a socket; not replacing it");
        }
        local_ = std::make_unique<QLocalServer>();
        local_->setMaxPendingConnections(128);
        if (!local_->listen(QString::fromStdString(path)))
            throw std::runtime_error("cannot listen on " + address.text() + ": " +
                                     local_->errorString().toStdString());
        socketPath_ = path;
        connect(local_.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = local_->nextPendingConnection()) accept(s);
        });
        return address.text();
    }
    const auto& tcp = dynamic_cast<const tessarix::TcpAddress&>(address);
    QHostAddress host;
    if (!host.setAddress(QString::fromStdString(tcp.host()))) {
        const QHostInfo info = QHostInfo::fromName(QString::fromStdString(tcp.host()));
        if (info.addresses().isEmpty())
            throw std::runtime_error("cannot listen on " + address.text() + ": host not found");
        host = info.addresses().first();
    }
    tcp_ = std::make_unique<QTcpServer>();
    tcp_->setMaxPendingConnections(128);
    if (!tcp_->listen(host, tcp.port()))
        throw std::runtime_error("cannot listen on " + address.text() + ": " +
                                 tcp_->errorString().toStdString());
    connect(tcp_.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = tcp_->nextPendingConnection()) accept(s);
    });
    return tessarix::TcpAddress(tcp.host(), tcp_->serverPort()).text();
}

void SimServer::close() {
    if (local_) {
        local_->close();
        local_.reset();
    }
    if (!socketPath_.empty()) {
        bool exists = false;
        if (isSocketFile(socketPath_, exists)) QLocalServer::removeServer(QString::fromStdString(socketPath_));
        socketPath_.clear();
    }
    tcp_.reset();
}

void SimServer::accept(QIODevice* socket) {
    buffers_[socket];
    connect(socket, &QIODevice::readyRead, this, [this, socket] { readFrom(socket); });
    auto forget = [this, socket] {
        buffers_.erase(socket);
        socket->deleteLater();
    };
    if (auto* local = qobject_cast<QLocalSocket*>(socket))
        connect(local, &QLocalSocket::disconnected, this, forget);
    else
        connect(static_cast<QTcpSocket*>(socket), &QTcpSocket::disconnected, this, forget);
}

void SimServer::readFrom(QIODevice* socket) {
    const auto found = buffers_.find(socket);
    if (found == buffers_.end()) return;
    QByteArray& buffer = found->second;
    buffer.append(socket->readAll());
    int start = 0;
    for (int newline; (newline = buffer.indexOf('\n', start)) >= 0; start = newline + 1) {
        answer(socket, buffer.mid(start, newline - start).toStdString());
        if (buffers_.find(socket) == buffers_.end()) return;  // Closed while answering.
    }
    buffer.remove(0, start);
    if (buffer.size() > maxRequestBytes) {
        buffer.clear();
        socket->close();
    }
}

void SimServer::answer(QIODevice* socket, const std::string& line) {
    if (line.empty() || fault_.kind == Fault::Silent) return;
    if (fault_.kind == Fault::Garbage) {
        socket->write("this is not JSON-RPC at all\n");
        return;
    }
    std::optional<std::string> reply;
    if (fault_.kind == Fault::Error) {
        Json::Value data(Json::objectValue);
        data["fault"] = "error";
        data["detail"] = "the stand-in service was started to fail every request";
        reply = errorReply(line, -32000, "Simulated failure of the print service", data);
    } else {
        reply = handleRequest(state_, table_, line);
    }
    if (!reply) return;
    if (fault_.kind == Fault::Close) {
        socket->write(reply->data(), static_cast<qint64>(reply->size() / 2));
        if (auto* local = qobject_cast<QLocalSocket*>(socket)) local->disconnectFromServer();
        else static_cast<QTcpSocket*>(socket)->disconnectFromHost();
        return;
    }
    reply->push_back('\n');
    if (fault_.kind == Fault::Slow) {
        QPointer<QIODevice> target(socket);
        QTimer::singleShot(fault_.delayMs, this, [target, text = std::move(*reply)] {
            if (target) target->write(text.data(), static_cast<qint64>(text.size()));
        });
        return;
    }
    socket->write(reply->data(), static_cast<qint64>(reply->size()));
}

}  // namespace sim
