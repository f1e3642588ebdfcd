// One request as a window sends it: an AsyncCall of "printers.list" against the stand-in service
// with one printer, run from the event loop (connect, the trust checks, the request, the reply
// line, its decoding, the close), beside a raw QLocalSocket that connects to the same service,
// sends the same request line, reads the reply line and closes. The difference is what the
// client adds.
#include "fixediterations.h"
#include "simprocess.h"

#include "client/asynccall.h"

#include <tessarix/client.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const char* const onePrinter =
    R"json([{"key":"vx2-000000","displayName":"Vandrel X2 number 0 (hall 0)","canPrint":true}])json";

// One stand-in service for the whole run, on a socket in a temporary directory.
struct Service {
    QTemporaryDir directory;
    std::unique_ptr<testing_sim::SimProcess> process;
    std::string path;

    Service() {
        path = testing_sim::socketPath(directory);
        const QString printers = testing_sim::writeFile(directory, "printers.json", onePrinter);
        process = std::make_unique<testing_sim::SimProcess>(QStringList{
            "--listen", QString::fromStdString("unix:" + path), "--printers", printers});
    }
};

Service& service() {
    static Service instance;
    return instance;
}

void serviceCall(benchmark::State& state) {
    Service& sim = service();
    if (!sim.process->listening()) {
        state.SkipWithError("the stand-in service did not start");
        return;
    }
    const std::unique_ptr<tessarix::Address> address = tessarix::Address::parse("unix:" + sim.path);
    const Json::Value none;
    QEventLoop loop;
    for (auto _ : state) {
        std::string failure;
        tessarix::AsyncCall call(address.get(), "printers.list", none, [&](const tessarix::AsyncReply& reply) {
            try {
                benchmark::DoNotOptimize(reply.printers());
            } catch (const std::exception& error) {
                failure = error.what();
            }
            loop.quit();
        });
        loop.exec();
        // A failure (a service too slow to answer on a busy machine) ends this benchmark with
        // its reason instead of the whole run.
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
}
BENCHMARK(serviceCall)->Apply(fixedIterations);

// The same bytes as the client's request on a connection of their own; the reply is read up to
// its newline.
void rawLocalSocket(benchmark::State& state) {
    Service& sim = service();
    if (!sim.process->listening()) {
        state.SkipWithError("the stand-in service did not start");
        return;
    }
    const QByteArray request = R"({"id":1,"jsonrpc":"2.0","method":"printers.list"})"
                               "\n";
    QByteArray reply;
    for (auto _ : state) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(sim.path));
        if (!socket.waitForConnected(3000)) {
            state.SkipWithError("cannot connect to the stand-in service");
            return;
        }
        socket.write(request);
        while (socket.bytesToWrite() > 0) socket.waitForBytesWritten(3000);
        reply.clear();
        while (!reply.endsWith('\n')) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(3000)) break;
            reply += socket.readAll();
        }
        benchmark::DoNotOptimize(reply.data());
        socket.close();
    }
}
BENCHMARK(rawLocalSocket)->Apply(fixedIterations);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    tessarix::Tessarix::initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
