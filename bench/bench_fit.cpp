// The fit of FSRS-6's weights to a simulated student's year of about 2,800 items, beside the
// reference optimizer's fit of the same histories, run by node (the reference's own time
// around its call, as its oracle script measures it; the benchmark's iterations are node
// runs). The reference is the one the fit's test installs: run `ctest -R fit_oracle_install`
// once in the build folder first.
#include <benchmark/benchmark.h>

#include <charconv>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fit/fit.h"
#include "review/fsrs.h"
#include "tests/fit_students.h"

namespace {

using namespace recallix;

const std::vector<fit::History>& Histories() {
  static const std::vector<fit::History> histories =
      testing::SimulateHistories({testing::kForgetfulStudent, 7, 360, 365, 10});
  return histories;
}

void BM_Fit(benchmark::State& state) {
  const fit::Weights defaults = review::Parameters{}.w;
  std::size_t items = 0;
  for (auto _ : state) {
    const auto result = fit::Fit(Histories(), defaults);
    benchmark::DoNotOptimize(result);
    items = result ? result->items : 0;
  }
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_Fit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceFit(benchmark::State& state) {
  const std::filesystem::path table =
      std::filesystem::temp_directory_path() / ("recallix_bench_fit_" + std::to_string(getpid()));
  std::ofstream(table) << testing::OracleTable(Histories());
  if (!std::filesystem::exists(RECALLIX_BINDING_MODULE)) {
    state.SkipWithError("the reference is not installed: ctest -R fit_oracle_install");
    return;
  }
  const std::string command = std::string(RECALLIX_NODE) + " " + RECALLIX_FIT_ORACLE + " " +
                              table.string() + " " + RECALLIX_BINDING_MODULE + " --fit";
  for (auto _ : state) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
      ::pclose(pipe);
    }
    // "fitted W0,...,W20 SECONDS"
    const std::size_t line = output.find("fitted ");
    const std::size_t space = output.find(' ', output.find(' ', line) + 1);
    double seconds = -1;
    if (line != std::string::npos && space != std::string::npos) {
      const char* begin = output.data() + space + 1;
      std::from_chars(begin, output.data() + output.find('\n', space), seconds);
    }
    if (seconds < 0) {
      state.SkipWithError("the reference printed no fit");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove(table);
}
BENCHMARK(BM_ReferenceFit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
