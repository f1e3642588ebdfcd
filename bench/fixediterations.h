// Instruction counts need runs of a known length: with BENCH_ITERATIONS set, every benchmark that
// applies this runs exactly that many iterations, so scripts/bench can take two runs under
// callgrind and divide their difference by the difference of the counts.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

inline void fixedIterations(benchmark::internal::Benchmark* benchmark) {
    if (const char* count = std::getenv("BENCH_ITERATIONS")) {
        const long long iterations = std::atoll(count);
        if (iterations > 0) benchmark->Iterations(iterations);
    }
}
