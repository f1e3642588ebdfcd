// Arbitrary bytes as one reply line: the decoders must get through them without a crash or a
// sanitizer report, the printer-list decoder must give what Qt's parser alone gives, and the Qt
// and JsonCpp decoders must read the same printers where both accept the line.
#include "client/rpc.h"

#include <tessarix/jsonrpcexception.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// 0: accepted, 1: the service's error, 2: malformed.
template <typename F>
int outcome(F decode) {
    try {
        decode();
        return 0;
    } catch (const JsonRpcException&) {
        return 1;
    } catch (const tessarix::rpc::ProtocolError&) {
        return 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    outcome([&] { tessarix::rpc::decodeReply(text, size, 1); });
    std::vector<tessarix::Printer> fast, qt, strict;
    const int fastOutcome = outcome([&] { fast = tessarix::rpc::decodePrinterList(text, size, 1); });
    // The direct reader of the usual shape may only ever agree with Qt's parser.
    const int qtOutcome = outcome([&] { qt = tessarix::rpc::decodePrinterListWithQt(text, size, 1); });
    if (fastOutcome != qtOutcome || fast.size() != qt.size()) std::abort();
    for (std::size_t i = 0; i < fast.size(); ++i)
        if (!(fast[i].key() == qt[i].key()) || fast[i].displayName() != qt[i].displayName() ||
            fast[i].canPrint() != qt[i].canPrint())
            std::abort();
    const int strictOutcome =
        outcome([&] { strict = tessarix::rpc::decodePrinterListWithJsonCpp(text, size, 1); });
    // Where both decoders accept a list they must read the same printers.
    if (fastOutcome == 0 && strictOutcome == 0) {
        if (fast.size() != strict.size()) std::abort();
        for (std::size_t i = 0; i < fast.size(); ++i)
            if (fast[i].key() == strict[i].key() && fast[i].displayName() == strict[i].displayName() &&
                fast[i].canPrint() == strict[i].canPrint())
                continue;
            else
                std::abort();
    }
    return 0;
}
