// One request on an open connection: Tessarix::call("printers.list") against the stand-in service
// with one printer, beside a raw QLocalSocket that sends the same request line to the same
// service and reads the reply line. The difference is what the client adds: encoding, the
// checks of the reply, JsonCpp's parse and the bookkeeping of the connection.
#include "fixediterations.h"
#include "simprocess.h"

#include <tessarix/client.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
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
    // A failure (a service too slow to answer on a busy machine) ends this benchmark with its
    // reason instead of the whole run.
    try {
        tessarix::Tessarix client;
        const std::unique_ptr<tessarix::Address> address =
            tessarix::Address::parse("unix:" + sim.path);
        client.connectTo(address.get());
        const Json::Value none;
        for (auto _ : state) benchmark::DoNotOptimize(client.call("printers.list", none));
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(serviceCall)->Apply(fixedIterations);

// The same bytes as the client's request, with a fixed id; the reply is read up to its newline.
void rawLocalSocket(benchmark::State& state) {
    Service& sim = service();
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(sim.path));
    if (!sim.process->listening() || !socket.waitForConnected(3000)) {
        state.SkipWithError("cannot connect to the stand-in service");
        return;
    }
    const QByteArray request = R"({"id":1,"jsonrpc":"2.0","method":"printers.list"})"
                               "\n";
    QByteArray reply;
    for (auto _ : state) {
        socket.write(request);
        while (socket.bytesToWrite() > 0) socket.waitForBytesWritten(3000);
        reply.clear();
        while (!reply.endsWith('\n')) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(3000)) break;
            reply += socket.readAll();
        }
        benchmark::DoNotOptimize(reply.data());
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
