// Arbitrary bytes as one request line to the stand-in service: it must answer without a crash or
// a sanitizer report, and whatever it answers must be one line of strict JSON in UTF-8, which a
// later "sim.state" must be too.
#include "sim/dispatch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void mustBeStrictJson(const std::optional<std::string>& reply) {
    if (reply && (!sim::json::check(*reply).empty() || reply->find('\n') != std::string::npos)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static sim::State state;
    static sim::MethodTable table;
    if (table.empty()) {
        state.setPrinters(sim::samplePrinters());
        sim::addPrinterMethods(table);
        sim::addDialogMethods(table);
        sim::addDialogState(state);
    }
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (line.find('\n') != std::string_view::npos) return 0;  // one line is one request
    mustBeStrictJson(sim::handleRequest(state, table, line));
    mustBeStrictJson(sim::handleRequest(state, table, R"({"jsonrpc":"2.0","method":"sim.state","id":1})"));
    return 0;
}
