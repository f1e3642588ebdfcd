// Parsing the reply to "printers.list": Qt's JSON parser against JsonCpp's, on the real decoders.
#include "client/rpc.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds the line by hand, without a JSON library, and leaves off the closing newline; printer 8,
// for example, gets canPrint true (8 % 3 is 2), hall 1 and key vx2-8, and a count of 0 gives an
// empty result array.
std::string listReply(int printers) {
    std::string line = R"({"jsonrpc":"2.0","id":1,"result":[)";
    for (int i = 0; i < printers; ++i) {
        if (i > 0) line += ',';
        const std::string n = std::to_string(i);
        line += "{\"canPrint\":" + std::string(i % 3 == 0 ? "false" : "true") +
                ",\"displayName\":\"Vandrel X2 number " + n + " (hall " + std::to_string(i % 7) +
                ")\",\"key\":\"vx2-" + n + "\"}";
    }
    return line + "]}";
}

// Both decoders go through this one loop, so their figures differ only by the decoder passed in.
template <typename Decode>
void run(benchmark::State& state, Decode decode) {
    const std::string line = listReply(static_cast<int>(state.range(0)));
    // The line is built before the loop and so is not timed; the 1 equals the id that listReply
    // writes.
    for (auto _ : state) benchmark::DoNotOptimize(decode(line.data(), line.size(), 1));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
    // Items are printers, which makes the rates comparable between list sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PrinterList_Qt(benchmark::State& state) { run(state, tessarix::rpc::decodePrinterList); }
void BM_PrinterList_JsonCpp(benchmark::State& state) {
    run(state, tessarix::rpc::decodePrinterListWithJsonCpp);
}
void BM_CheckLine(benchmark::State& state) {
    const std::string line = listReply(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(tessarix::rpc::checkLine(line.data(), line.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

// Keep these sizes equal to the JsonCpp row's, or the results no longer pair up.
BENCHMARK(BM_PrinterList_Qt)->Arg(1)->Arg(200)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrinterList_JsonCpp)->Arg(1)->Arg(200)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckLine)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
