// Entry point of the benchmarks that show windows: the offscreen application of the test seam,
// then Google Benchmark.
#include <benchmark/benchmark.h>

#include "platform/windows/testseam.h"

int main(int argc, char** argv) {
  win::testing::InitTestApplication(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
