// The first open of the largest question file the program can use, as the main window runs
// it: MaximumQuestion 997, entries 1 to 998 of 1023 characters each (about 1 MiB), no settings
// yet. Timed from OK on ".RCQ File Initialization" to the first question dialog coming up: the
// first-time settings written, the load, the main window's standing with the review's outlook
// of the file, the first pick and the question laid out. Offscreen.
//
// The file has rested for longer than the profile service's 50 ms before each open, as a
// user's file has; the write's own settle wait is off, since the file is made an instant
// before the open.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/mainwindow.h"
#include "bench/entry_text.h"
#include "drill/drillloop.h"
#include "platform/files/profile_testing.h"
#include "platform/windows/owl.h"
#include "platform/windows/testseam.h"
#include "questionfile/openfile.h"
#include "resources/resources.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class BenchApplication : public win::TApplication {
 public:
  BenchApplication() : TApplication("Recallix", recallix::Instance()) {}
  void InitMainWindow() override {}
};

void WriteDeck(const fs::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "[RECALLIX]\nMaximumQuestion=997\n";
  for (int n = 1; n <= 998; ++n) out << n << '=' << recallix::bench::EntryText(n) << '\n';
}

void BM_FirstOpen(benchmark::State& state) {
  BenchApplication app;
  recallix::MainWindow window(nullptr, "Recallix Main Window");
  window.Create();
  window.Show(win::SW_SHOWNORMAL);
  const fs::path directory = fs::temp_directory_path() / "recallix-bench-open";
  fs::create_directories(directory);
  const fs::path path = directory / "deck.rcq";
  win::profile_detail::SetWriteSettleTimeForTesting(0);
  win::testing::Seam seam;
  bool asked = true;
  for (auto _ : state) {
    fs::remove(path);
    WriteDeck(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Clock::time_point ok, question;
    seam.Expect([&ok](win::testing::Modal& m) {
      ok = Clock::now();
      m.PressEnter();
    });
    seam.Expect([&question](win::testing::Modal& m) {
      question = Clock::now();
      m.PressEscape();
    });
    seam.Expect([](win::testing::Modal& m) { m.PressEscape(); });
    recallix::MainWindow::DrillQuestionFileAt(window, path.c_str());
    asked = asked && question > ok;
    state.SetIterationTime(std::chrono::duration<double>(question - ok).count());
  }
  win::profile_detail::SetWriteSettleTimeForTesting(-1);
  if (!seam.Failures().empty() || seam.Pending() != 0 || !asked) {
    state.SkipWithError("the open did not go from the first-time message to a question");
  }
  fs::remove_all(directory);
}
BENCHMARK(BM_FirstOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  win::testing::InitTestApplication(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
