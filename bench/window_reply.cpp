// How long a window takes to show a reply, by the reply's size: an error message of growing
// length in the status line, and an onboard form of growing field count. A service of this
// program's own (a thread on a temporary UNIX socket) answers at once, so the time measured is the
// window's: from the request to the moment the reply shows, the client's reading included.
//
// Usage: window_reply [--repeat N] [--only error|fields [--size KiB|fields]]
// (offscreen unless QT_QPA_PLATFORM says otherwise)
// Prints one line per case: what, how big, the milliseconds (the smallest of N runs).
#include <tessarix/client.h>
#include <tessarix/log.h>
#include <tessarix/widgets.h>

#include "dialogs/onboarddialog.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// What the service answers to onboard.read; printers.list always gives one connected printer.
std::mutex answerLock;
std::string onboardAnswer;  // the "result" or "error" member, as JSON text

std::string reply(const std::string& line) {
    Json::Value request;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(line.data(), line.data() + line.size(), &request, nullptr);
    const std::string id = std::to_string(request["id"].asInt64());
    if (request["method"].asString() == "printers.list")
        return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":[{"canPrint":true,"displayName":"Bench","key":"bench"}]})";
    std::lock_guard<std::mutex> hold(answerLock);
    return R"({"id":)" + id + R"(,"jsonrpc":"2.0",)" + onboardAnswer + "}";
}

void serveConnection(int fd) {
    std::string pending;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string out = reply(pending.substr(0, end)) + "\n";
            pending.erase(0, end + 1);
            for (std::size_t done = 0; done < out.size();) {
                const ssize_t w = ::write(fd, out.data() + done, out.size() - done);
                if (w <= 0) break;
                done += static_cast<std::size_t>(w);
            }
        }
    }
    ::close(fd);
}

int listenAt(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        std::perror("bench service");
        std::exit(2);
    }
    std::thread([fd] {
        for (;;) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            std::thread(serveConnection, client).detach();
        }
    }).detach();
    return fd;
}

std::string errorAnswer(std::size_t bytes) {
    Json::Value error;
    error["code"] = -32000;
    error["message"] = "refused: " + std::string(bytes, 'x');
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return "\"error\":" + Json::writeString(writer, error);
}

std::string fieldsAnswer(int count) {
    std::string fields = "\"result\":{\"fields\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) fields += ',';
        const std::string name = "value" + std::to_string(i);
        fields += i % 2 == 0 ? R"({"name":")" + name + R"(","label":"Value )" + std::to_string(i) +
                                   R"(","type":"integer","min":0,"max":1000,"value":)" + std::to_string(i % 1000) + "}"
                             : R"({"name":")" + name + R"(","label":"Value )" + std::to_string(i) +
                                   R"(","type":"boolean","value":true})";
    }
    return fields + "]}";
}

// Opens the onboard window and waits until shown says the reply is there; the milliseconds.
template <class Shown>
double timeWindow(tessarix::TessarixQt& service, Shown shown) {
    QElapsedTimer clock;
    clock.start();
    auto* window = new tessarix::dialogs::OnboardDialog(service, service.printers().front());
    window->show();
    const bool ok = QTest::qWaitFor([&] { return shown(window); }, 120000);
    // What the reply changed is laid out and painted too.
    QApplication::processEvents();
    QApplication::processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    window->close();
    QApplication::processEvents();
    return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int repeat = 3;
    const char* only = nullptr;  // "error" or "fields": that series alone
    long size = 0;               // with only: that one size (KiB or fields)
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
        if (std::strcmp(argv[i], "--size") == 0) size = std::atol(argv[i + 1]);
    }
    auto wanted = [&](const char* series, long n) {
        return (!only || std::strcmp(only, series) == 0) && (size == 0 || size == n);
    };
    QApplication application(argc, argv);
    tessarix::Tessarix::initialize();
    QTemporaryDir dir;
    // The windows log every failure in full; that is part of their work, but not for the screen.
    tessarix::Log::setGlobalLog(tessarix::createOnDiskLog(dir.filePath(QStringLiteral("bench.log")).toStdString()),
                                tessarix::Log::FlushEveryRecord);
    const std::string path = dir.filePath(QStringLiteral("bench.socket")).toStdString();
    listenAt(path);
    tessarix::TessarixQt service(nullptr);
    const std::unique_ptr<tessarix::Address> address = tessarix::Address::parse("unix:" + path);
    service.connectTo(address.get());

    auto run = [&](const char* what, const std::string& size, const std::string& answer, auto shown) {
        {
            std::lock_guard<std::mutex> hold(answerLock);
            onboardAnswer = answer;
        }
        double best = -1;
        for (int i = 0; i < repeat; ++i) {
            const double ms = timeWindow(service, shown);
            if (best < 0 || (ms >= 0 && ms < best)) best = ms;
        }
        std::printf("%-14s %12s %10.1f ms\n", what, size.c_str(), best);
        std::fflush(stdout);
    };
    auto statusShown = [](QWidget* window) {
        auto* status = window->findChild<QLabel*>(QStringLiteral("status"));
        return status && status->property("severity").toString() == QLatin1String("error");
    };
    for (long kib : {1L, 64L, 1024L, 4096L, 16384L, 60000L, size})
        if (wanted("error", kib) && kib > 0)
            run("error message", std::to_string(kib) + " KiB", errorAnswer(static_cast<std::size_t>(kib) * 1024), statusShown);
    for (long count : {10L, 100L, 500L, 512L, 513L, 1000L, 5000L, size}) {
        if (!wanted("fields", count) || count <= 0) continue;
        const QString last = QStringLiteral("field_value%1").arg(count - 1);
        run("onboard fields", std::to_string(count), fieldsAnswer(static_cast<int>(count)), [last, statusShown](QWidget* window) {
            // Shown: the last field is there, or (past the limit) the refusal.
            return window->findChild<QWidget*>(last) != nullptr || statusShown(window);
        });
    }
    return 0;
}
