// The stand-in service's hot paths: one printers.list request on a large set of printers (from
// the reply kept ready; rebuilding it, as when the printers change; and the former way, a JsonCpp
// value copied and written on every request), and a long request line arriving in socket-sized
// pieces (linear now, against the former search from the start on every read).
#include "fixediterations.h"
#include "sim/dispatch.h"
#include "sim/linebuffer.h"
#include "sim/simserver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Printers as scripts/bench-list makes them: one in three an archetype.
sim::State stateWith(int printers) {
    std::string file = "[";
    for (int i = 0; i < printers; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "vx2-%06d", i);
        const std::string n = std::to_string(i);
        file += std::string(i ? "," : "") + "{\"key\":\"" + key + "\",\"displayName\":\"Vandrel X2 number " + n +
                " (hall " + std::to_string(i % 7) + ")\",\"canPrint\":" + (i % 3 ? "true" : "false") + "}";
    }
    sim::State state;
    state.setPrinters(sim::readPrinters(file + "]"));
    sim::addDialogState(state);  // as tessarix-sim does: the list must leave this state out
    return state;
}

const char* const listRequest = R"({"jsonrpc":"2.0","id":1,"method":"printers.list"})";

void listRequests(benchmark::State& bench, bool keepReady) {
    sim::State state = stateWith(static_cast<int>(bench.range(0)));
    sim::MethodTable table;
    sim::addPrinterMethods(table);
    std::size_t bytes = 0;
    if (keepReady) table.at("printers.list").answer(state, Json::Value());  // as tessarix-sim does at start
    for (auto _ : bench) {
        if (!keepReady) state.printerList.reset();
        const auto reply = sim::handleRequest(state, table, listRequest);
        bytes = reply->size();
        benchmark::DoNotOptimize(reply->data());
    }
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_PrintersList(benchmark::State& bench) { listRequests(bench, true); }
void BM_PrintersListRebuilt(benchmark::State& bench) { listRequests(bench, false); }

// What the service did before on every request: copy three members of each printer into a new
// JsonCpp value and write the whole reply with JsonCpp.
[[gnu::noinline]] std::string formerListReply(const sim::State& state) {
    Json::Value list(Json::arrayValue);
    list.resize(state.printers.size());
    Json::ArrayIndex i = 0;
    for (const Json::Value& printer : state.printers) {
        Json::Value& entry = list[i++];
        entry["key"] = printer["key"];
        entry["displayName"] = printer["displayName"];
        entry["canPrint"] = printer["canPrint"];
    }
    Json::Value reply(Json::objectValue);
    reply["jsonrpc"] = "2.0";
    reply["id"] = 1;
    reply["result"].swap(list);
    return sim::writeCompact(reply);
}

void BM_PrintersListFormer(benchmark::State& bench) {
    const sim::State state = stateWith(static_cast<int>(bench.range(0)));
    for (auto _ : bench) {
        const std::string reply = formerListReply(state);
        benchmark::DoNotOptimize(reply.data());
    }
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

constexpr std::size_t readSize = 64 * 1024;

// One request line of range(0) bytes, arriving readSize bytes at a time.
std::string longLine(benchmark::State& bench) {
    std::string line(static_cast<std::size_t>(bench.range(0)) - 1, ' ');
    return line + '\n';
}

void BM_RequestLine(benchmark::State& bench) {
    const std::string line = longLine(bench);
    for (auto _ : bench) {
        sim::LineBuffer buffer(sim::maxRequestBytes);
        std::string_view taken;
        for (std::size_t at = 0; at < line.size(); at += readSize) {
            buffer.append(line.data() + at, std::min(readSize, line.size() - at));
            if (buffer.next(taken) == sim::LineBuffer::Next::Line) benchmark::DoNotOptimize(taken.data());
        }
    }
    bench.SetBytesProcessed(bench.iterations() * bench.range(0));
    bench.SetComplexityN(bench.range(0));
}

// What the service did before: append each read and search the whole buffer again.
void BM_RequestLineRescanning(benchmark::State& bench) {
    const std::string line = longLine(bench);
    for (auto _ : bench) {
        std::string buffer;
        for (std::size_t at = 0; at < line.size(); at += readSize) {
            buffer.append(line.data() + at, std::min(readSize, line.size() - at));
            const void* end = std::memchr(buffer.data(), '\n', buffer.size());
            benchmark::DoNotOptimize(end);
        }
    }
    bench.SetBytesProcessed(bench.iterations() * bench.range(0));
    bench.SetComplexityN(bench.range(0));
}

BENCHMARK(BM_PrintersList)->Arg(1)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Apply(fixedIterations);
BENCHMARK(BM_PrintersListRebuilt)->Arg(1)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintersListFormer)->Arg(1)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Apply(fixedIterations);
BENCHMARK(BM_RequestLine)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 8 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RequestLineRescanning)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 8 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNSquared);

}  // namespace

BENCHMARK_MAIN();
