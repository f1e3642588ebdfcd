// Cost of laying out the launcher's help, against the floor of writing the finished text at once.
//
// The printer makes one writer call per part, piece, newline and space of indentation; the null
// writer shows what the layout itself costs, and the fwrite of the same pre-formatted lines to a
// null stream shows what any way of printing the help must pay anyway.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "option/option.h"
#include "standalone/optiontable.h"

namespace {

using option::PrintUsageImplementation::IStringWriter;

option::ArgVerdict acceptAnything(const option::Occurrence&, bool) { return option::NoArgument; }

struct LauncherTable {
    option::Spec rows[tessarix::optionTableRows];
    LauncherTable() {
        tessarix::fillOptionTable(rows, {acceptAnything, acceptAnything, acceptAnything,
                                         acceptAnything});
    }
};

struct NullWriter : IStringWriter {
    long bytes = 0;
    long calls = 0;
    void write(const char*, int byteCount) override {
        bytes += byteCount;
        ++calls;
    }
};

struct StringWriter : IStringWriter {
    std::string text;
    void write(const char* bytes, int byteCount) override { text.append(bytes, byteCount); }
};

struct FileWriter : IStringWriter {
    std::FILE* file;
    explicit FileWriter(std::FILE* file) : file(file) {}
    void write(const char* bytes, int byteCount) override {
        std::fwrite(bytes, 1, static_cast<std::size_t>(byteCount), file);
    }
};

std::string formattedHelp(const LauncherTable& table) {
    StringWriter writer;
    option::writeUsage(writer, table.rows, 80, 50, 75);
    return writer.text;
}

void layoutIntoNullWriter(benchmark::State& state) {
    const LauncherTable table;
    const long helpBytes = static_cast<long>(formattedHelp(table).size());
    NullWriter writer;
    for (auto _ : state) {
        option::writeUsage(writer, table.rows, 80, 50, 75);
        benchmark::DoNotOptimize(writer.bytes);
    }
    state.SetBytesProcessed(state.iterations() * helpBytes);
    state.counters["writerCalls"] =
        benchmark::Counter(static_cast<double>(writer.calls) / state.iterations());
}
BENCHMARK(layoutIntoNullWriter);

void layoutIntoDevNull(benchmark::State& state) {
    const LauncherTable table;
    const long helpBytes = static_cast<long>(formattedHelp(table).size());
    std::FILE* devNull = std::fopen("/dev/null", "w");
    if (devNull == nullptr) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    FileWriter writer(devNull);
    for (auto _ : state) option::writeUsage(writer, table.rows, 80, 50, 75);
    std::fclose(devNull);
    state.SetBytesProcessed(state.iterations() * helpBytes);
}
BENCHMARK(layoutIntoDevNull);

void preformattedFwrite(benchmark::State& state) {
    const std::string help = formattedHelp(LauncherTable());
    std::FILE* devNull = std::fopen("/dev/null", "w");
    if (devNull == nullptr) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::fwrite(help.data(), 1, help.size(), devNull));
    }
    std::fclose(devNull);
    state.SetBytesProcessed(state.iterations() * static_cast<long>(help.size()));
}
BENCHMARK(preformattedFwrite);

}  // namespace

BENCHMARK_MAIN();
