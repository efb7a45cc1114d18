// The next-question path: from "Next Question" to the next question dialog laid out and shown,
// on a question file of 997 questions and answers of 1023 characters, offscreen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "drill/drilldialogs.h"
#include "drill/selection.h"
#include "platform/files/profile.h"
#include "platform/windows/owl.h"
#include "platform/windows/testseam.h"
#include "questionfile/format.h"
#include "questionfile/openfile.h"
#include "resources/resources.h"

namespace {

// Keeps a TApplication alive while the benchmark makes its windows: BM_NextQuestion declares it
// first, so it is destroyed last.
class BenchApplication : public win::TApplication {
 public:
  BenchApplication() : TApplication("Recallix", recallix::Instance()) {}
  // Empty because BM_NextQuestion makes its own main window and passes it to ShowQuestion as the
  // parent.
  void InitMainWindow() override {}
};

// Odd entries hold questions and the next even entry the answer, so question 997 needs entry 998.
// The stream closes on return, so the file is complete before it is read.
std::filesystem::path MakeQuestionFile() {
  const auto path = std::filesystem::temp_directory_path() / "recallix-bench-drill.rcq";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "[RECALLIX]\nMaximumQuestion=997\n";
  for (int n = 1; n <= 998; ++n) out << n << '=' << std::string(1023, n % 2 ? 'q' : 'a') << '\n';
  out << "NoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\nHighRange=  3\n"
         "Frequency= 50\nLastQuestionAdded=  1\nPriorityList="
      << std::string(1023, '0') << '\n';
  return path;
}

// A key missing from the file gives "!" instead of a text.
void ReadEntry(int n, char* target) {
  win::GetPrivateProfileString(
      recallix::kSection, recallix::EntryKey(static_cast<std::int16_t>(n)).c_str(), "!", target,
      recallix::kEntryTextSize, recallix::OpenFile().QuestionFileName);
}

void BM_NextQuestion(benchmark::State& state) {
  BenchApplication app;
  win::TWindow main(nullptr, "Recallix");
  main.Create();
  main.Show(win::SW_SHOWNORMAL);
  const auto path = MakeQuestionFile();
  recallix::OpenFileState& file = recallix::OpenFile();
  // Drops what an earlier call left in this shared state; the zeros also end StatusString after
  // the 1023 characters set below.
  file = {};
  std::strcpy(file.QuestionFileName, path.c_str());
  file.MaximumQuestion = 997;
  std::memset(file.StatusString, '0', 1023);
  win::testing::Seam seam;
  for (auto _ : state) {
    // Registered before ShowQuestion, which waits in its modal dialog until this handler presses
    // Enter.
    seam.Expect([](win::testing::Modal& m) { m.PressEnter(); });
    recallix::PickQuestion();
    ReadEntry(file.CurrentEntry, file.QuestionText);
    ReadEntry(file.CurrentEntry + 1, file.AnswerText);
    recallix::ShowQuestion(file.QuestionText, &main);
  }
  // LastDialogResult is looked at once, so it tells only of the last round's dialog.
  if (!seam.Failures().empty() || file.LastDialogResult != 1) state.SkipWithError("dialog failed");
  std::filesystem::remove(path);
}
BENCHMARK(BM_NextQuestion)->Unit(benchmark::kMillisecond);

}  // namespace
