// The launcher's command line parsed as the launcher parses it: its own option table with its own
// checks (the machine check decodes and converts the number with Qt), both passes, and the
// arrays sized and allocated as the launcher does; against glibc getopt_long on the same line
// (option_parser_getopt.cpp). option_parser_bench.cpp times the engine alone, with checks that
// only look at the bytes.
#include "allocationcount.h"
#include "fixediterations.h"
#include "option/option.h"
#include "standalone/optiontable.h"
#include "standalone/standalone.h"

#include <benchmark/benchmark.h>

#include <vector>

// The launcher's vector with the program name skipped; shared with the getopt_long benchmark.
const char* optionBenchCommandLine[] = {"-s",      "unix:/tmp/t.sock", "-m", "a0", "--log-level=info",
                                        "--print", "model.stl",        nullptr};
extern const int optionBenchCommandLineCount = 7;

namespace {

// The first steps of tessarix::parseArguments, which itself goes on to act on the options.
void launcherParse(benchmark::State& state) {
    char** const vector = const_cast<char**>(optionBenchCommandLine);
    const int count = optionBenchCommandLineCount;
    const long before = allocation::count();
    for (auto _ : state) {
        option::Spec table[tessarix::optionTableRows];
        tessarix::fillOptionTable(table, {checkNoArgument, checkRequiredArgument, checkLogLevel,
                                          checkMachineArgument});
        option::Stats stats;
        stats.measure(false, table, count, vector, 0, false);
        std::vector<option::Occurrence> options(stats.optionsMax);
        std::vector<option::Occurrence> buffer(stats.bufferMax);
        option::Parser parse;
        parse.collect(false, table, count, vector, options.data(), buffer.data(), 0, false, -1);
        if (parse.failed) {
            state.SkipWithError("the launcher refused the benchmark's command line");
            break;
        }
        benchmark::DoNotOptimize(parse);
        benchmark::DoNotOptimize(options.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(allocation::count() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(launcherParse)->Apply(fixedIterations);

}  // namespace

BENCHMARK_MAIN();
