// Counts every allocation through the global operator new of the binary it is linked into, so
// that a test or a benchmark can prove that a stretch of code allocates nothing.
#pragma once

namespace allocation {

// Allocations so far; compare two readings around the code under test.
long count();

}  // namespace allocation
