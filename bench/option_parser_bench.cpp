// The option engine's sizing and collecting passes together, against glibc getopt_long parsing
// the same command line with an equivalent option set (option_parser_getopt.cpp: its header's
// struct option cannot share a file with namespace option). Each benchmark also reports how many
// operator new calls its loop made per iteration; the engine's goal is none.
#include "allocationcount.h"
#include "fixediterations.h"
#include "option/option.h"
#include "standalone/optiontable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

// The launcher's vector with the program name skipped; shared with the getopt_long benchmark.
const char* optionBenchCommandLine[] = {"-s",      "unix:/tmp/t.sock", "-m", "a0", "--log-level=info",
                                        "--print", "model.stl",        nullptr};
extern const int optionBenchCommandLineCount = 7;

namespace {

using option::Occurrence;

bool empty(const char* arg) { return arg == nullptr || arg[0] == '\0'; }

bool same(const char* a, const char* b) {
    while (*a == *b && *a != '\0') {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Checks with the launcher's verdicts, silent, so that only parsing is timed.
option::ArgVerdict checkNoArgument(const Occurrence&, bool) { return option::NoArgument; }

option::ArgVerdict checkRequiredArgument(const Occurrence& o, bool) {
    return empty(o.arg) ? option::Rejected : option::Accepted;
}

option::ArgVerdict checkLogLevel(const Occurrence& o, bool) {
    if (empty(o.arg)) return option::Rejected;
    return same(o.arg, "error") || same(o.arg, "info") || same(o.arg, "spam") ? option::Accepted
                                                                              : option::Rejected;
}

option::ArgVerdict checkMachine(const Occurrence& o, bool) {
    if (empty(o.arg)) return option::Rejected;
    const char* p = o.arg[0] == 'a' ? o.arg + 1 : o.arg;
    if (*p == '\0') return option::Rejected;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return option::Rejected;
    }
    return option::Accepted;
}

struct Table {
    option::Spec rows[tessarix::optionTableRows];
    Table() {
        tessarix::fillOptionTable(rows, tessarix::OptionChecks{checkNoArgument, checkRequiredArgument,
                                                               checkLogLevel, checkMachine});
    }
};

constexpr int commandLineCount = optionBenchCommandLineCount;
const char** const commandLine = optionBenchCommandLine;

void optionEngine(benchmark::State& state) {
    static const Table table;
    const long before = allocation::count();
    for (auto _ : state) {
        option::Stats stats;
        stats.measure(false, table.rows, commandLineCount, commandLine);
        // The arrays live on the stack, as large as the sizing pass asks for this line.
        Occurrence byIndex[7];
        Occurrence buffer[5];
        if (stats.optionsMax > 7 || stats.bufferMax > 5) {
            state.SkipWithError("arrays too small");
            break;
        }
        option::Parser parser;
        parser.collect(false, table.rows, commandLineCount, commandLine, byIndex, buffer);
        benchmark::DoNotOptimize(parser);
        benchmark::DoNotOptimize(byIndex);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(allocation::count() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(optionEngine)->Apply(fixedIterations);

}  // namespace

BENCHMARK_MAIN();
