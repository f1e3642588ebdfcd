// Cost of laying out the launcher's help, against the floor of writing the finished text at once.
//
// The printer makes one writer call per part, piece, newline and space of indentation; the null
// writer shows what the layout itself costs, and the fwrite of the same pre-formatted lines to a
// null stream shows what any way of printing the help must pay anyway. Between them, the launcher's
// own path: the help collected by the C stream writer and handed on in one fwrite.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "fixediterations.h"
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

// Discards everything: keeping a count here would chain every call to the one before it through
// memory, a cost of the benchmark's own that no real writer has.
struct NullWriter : IStringWriter {
    void write(const char*, int) override {}
};

struct CountingWriter : IStringWriter {
    long calls = 0;
    void write(const char*, int) override { ++calls; }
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
    CountingWriter counter;
    option::writeUsage(counter, table.rows, 80, 50, 75);
    NullWriter writer;
    for (auto _ : state) {
        option::writeUsage(writer, table.rows, 80, 50, 75);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * helpBytes);
    state.counters["writerCalls"] = benchmark::Counter(static_cast<double>(counter.calls));
}
BENCHMARK(layoutIntoNullWriter)->Apply(fixedIterations);

// Runs body(stream) once per iteration on an open /dev/null, counting the help's bytes.
template <typename Body>
void onDevNull(benchmark::State& state, Body body) {
    const long helpBytes = static_cast<long>(formattedHelp(LauncherTable()).size());
    std::FILE* devNull = std::fopen("/dev/null", "w");
    if (devNull == nullptr) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    for (auto _ : state) body(devNull);
    std::fclose(devNull);
    state.SetBytesProcessed(state.iterations() * helpBytes);
}

// One fwrite per writer call.
void layoutIntoDevNull(benchmark::State& state) {
    const LauncherTable table;
    onDevNull(state, [&table](std::FILE* stream) {
        FileWriter writer(stream);
        option::writeUsage(writer, table.rows, 80, 50, 75);
    });
}
BENCHMARK(layoutIntoDevNull)->Apply(fixedIterations);

// The launcher's own path: the writer that collects the help and hands it to the C stream.
void launcherWriterToDevNull(benchmark::State& state) {
    const LauncherTable table;
    onDevNull(state, [&table](std::FILE* stream) {
        option::PrintUsageImplementation::CStreamWriter writer(stream);
        option::writeUsage(writer, table.rows, 80, 50, 75);
        writer.flush();
    });
}
BENCHMARK(launcherWriterToDevNull)->Apply(fixedIterations);

// The floor: the finished text in one fwrite.
void preformattedFwrite(benchmark::State& state) {
    const std::string help = formattedHelp(LauncherTable());
    onDevNull(state, [&help](std::FILE* stream) {
        benchmark::DoNotOptimize(std::fwrite(help.data(), 1, help.size(), stream));
    });
}
BENCHMARK(preformattedFwrite)->Apply(fixedIterations);

}  // namespace

BENCHMARK_MAIN();
