// glibc getopt_long on the option engine's benchmark line, with the launcher's options: the
// yardstick for option_parser_bench.cpp, in the same binary.
#include "allocationcount.h"
#include "fixediterations.h"

#include <benchmark/benchmark.h>
#include <getopt.h>

extern const char* optionBenchCommandLine[];
extern const int optionBenchCommandLineCount;

namespace {

void getoptLong(benchmark::State& state) {
    static const struct option longOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"log-level", required_argument, nullptr, 'L'},
        {"socket", required_argument, nullptr, 's'},
        {"machine", required_argument, nullptr, 'm'},
        {"list", no_argument, nullptr, 'l'},
        {"control-panel", no_argument, nullptr, 'C'},
        {"print", no_argument, nullptr, 'p'},
        {"make-gcode", no_argument, nullptr, 'G'},
        {"direct-controls", no_argument, nullptr, 'D'},
        {"upload-firmware", no_argument, nullptr, 'U'},
        {"onboard-preferences", no_argument, nullptr, 'O'},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long wants the program name in front and a writable vector.
    const int count = optionBenchCommandLineCount;
    char* argv[16];
    char name[] = "tessarix-ui";
    argv[0] = name;
    for (int i = 0; i <= count; ++i) argv[i + 1] = const_cast<char*>(optionBenchCommandLine[i]);

    const long before = allocation::count();
    opterr = 0;
    for (auto _ : state) {
        optind = 0;  // a full restart, as a fresh process would see it
        const char* socket = nullptr;
        const char* machine = nullptr;
        const char* logLevel = nullptr;
        int action = -1;
        bool help = false;
        int c;
        // '+': stop at the first non-option, as the launcher's settings do.
        while ((c = getopt_long(count + 1, argv, "+hs:m:lp", longOptions, nullptr)) != -1) {
            switch (c) {
                case 'h': help = true; break;
                case 's': socket = optarg; break;
                case 'm': machine = optarg; break;
                case 'L': logLevel = optarg; break;
                case '?': break;
                default: action = c; break;
            }
        }
        benchmark::DoNotOptimize(socket);
        benchmark::DoNotOptimize(machine);
        benchmark::DoNotOptimize(logLevel);
        benchmark::DoNotOptimize(action);
        benchmark::DoNotOptimize(help);
        benchmark::DoNotOptimize(optind);
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(allocation::count() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(getoptLong)->Apply(fixedIterations);

}  // namespace
