// Loading and saving the priority settings of the largest question file the program can use:
// MaximumQuestion 997, entries 1 to 998 of 1023 characters each (about 1 MiB), with valid
// settings, so that the load shows no message. The save writes what a drill changes: the
// last question added and the status string (two keys), or every setting.
//
// The profile service keeps a file's parse only once the file has stood still for a moment
// (50 ms), so the benchmarks that load let the file rest before each load, outside the
// measured time, as a file does before a user opens it. Reading another file first makes
// every load start from the file on disk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "bench/entry_text.h"
#include "platform/files/profile.h"
#include "platform/files/profile_testing.h"
#include "platform/windows/testseam.h"
#include "questionfile/format.h"
#include "questionfile/openfile.h"
#include "questionfile/settings.h"

namespace {

namespace fs = std::filesystem;
using recallix::OpenFile;
using recallix::PrioritySettings;

constexpr int kMaximumQuestion = 997;
using recallix::bench::EntryText;
using recallix::bench::kEntryLength;
// What the profile service needs to notice that a file has stood still, with room to spare.
constexpr auto kRest = std::chrono::milliseconds(60);

// The two states a save alternates between: a question added to the priority list, or the
// options changed as well.
constexpr PrioritySettings kAdded{1, 0, 0, 1, 3, 50, 3};
constexpr PrioritySettings kEverythingChanged{0, 1, 1, 5, 9, 30, 7};

fs::path g_directory;

// The status string as the program keeps it after a load: 1023 characters.
std::string StatusText(const PrioritySettings& s) {
  std::string status(recallix::kStatusPositions - 1, recallix::kStatusPlain);
  status[static_cast<std::size_t>(s.LastQuestionAdded)] = recallix::kStatusOnList;
  return status;
}

// The whole file as it must stand after a save of `s`: the service changes values in place.
std::string FileText(const PrioritySettings& s) {
  std::string out = "[RECALLIX]\nMaximumQuestion=997\n";
  for (int n = 1; n <= kMaximumQuestion + 1; ++n) {
    out += std::to_string(n) + "=" + EntryText(n) + "\n";
  }
  for (const recallix::SettingField& f : recallix::kSettingFields) {
    out += std::string(f.key) + "=" + recallix::RightAlignedText(s.*f.field).c_str() + "\n";
  }
  out += std::string(recallix::kPriorityListKey) + "=" + StatusText(s) + "\n";
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets the state a save writes: the settings in force and the status string that goes with
// them.
void Commit(const PrioritySettings& s) {
  OpenFile().CommittedSettings = s;
  std::memset(OpenFile().StatusString, 0, recallix::kStatusPositions);
  const std::string status = StatusText(s);
  std::memcpy(OpenFile().StatusString, status.data(), status.size());
}

// A question file holding `s`, opened as the drill opens it, rested so that it may be cached.
fs::path OpenQuestionFile(benchmark::State& state, const char* name, const PrioritySettings& s) {
  const fs::path path = g_directory / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << FileText(s);
  OpenFile() = {};
  const std::string text = path.string();
  if (text.size() >= recallix::kFileNameSize) {
    state.SkipWithError("the temporary directory's name is too long for a question file name");
    return path;
  }
  std::strcpy(OpenFile().QuestionFileName, text.c_str());
  OpenFile().FileUsable = 1;
  std::this_thread::sleep_for(kRest);
  // As the load leaves it: the file as the drill has seen it, so that a save writes onto the
  // content it knows rather than merging onto a file changed elsewhere.
  OpenFile().LoadedSettings = s;
  Commit(s);
  recallix::MarkFileSeen(win::GetProfileVersion(text.c_str()));
  return path;
}

// Reading another file makes the service drop the parse of the question file.
void ForgetQuestionFile(benchmark::State& state) {
  char value[8];
  const std::string other = (g_directory / "other.ini").string();
  win::GetPrivateProfileString("other", "key", "", value, sizeof value, other.c_str());
  if (std::strcmp(value, "1") != 0) state.SkipWithError("the other file cannot be read");
}

void CheckOutcome(benchmark::State& state, const win::testing::Seam& seam, const fs::path& path,
                  const PrioritySettings& saved) {
  if (!seam.Messages().empty() || !seam.Failures().empty()) {
    state.SkipWithError("a message box came up");
  } else if (OpenFile().FileUsable != 1) {
    state.SkipWithError("the file was refused");
  } else if (ReadFile(path) != FileText(saved)) {
    state.SkipWithError("the file does not hold the settings saved");
  }
}

void BM_Load(benchmark::State& state) {
  win::testing::Seam seam;
  const fs::path path = OpenQuestionFile(state, "load.rcq", recallix::DefaultPrioritySettings);
  for (auto _ : state) {
    state.PauseTiming();
    ForgetQuestionFile(state);
    OpenFile().CommittedSettings = kEverythingChanged;
    state.ResumeTiming();
    recallix::LoadPrioritySettings();
  }
  if (OpenFile().CommittedSettings != recallix::DefaultPrioritySettings) {
    state.SkipWithError("the settings loaded are wrong");
  }
  CheckOutcome(state, seam, path, recallix::DefaultPrioritySettings);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Arg 0: a question added to the list (LastQuestionAdded and PriorityList change);
// arg 1: every setting changes as well.
void BM_Save(benchmark::State& state) {
  win::testing::Seam seam;
  const PrioritySettings changed = state.range(0) == 0 ? kAdded : kEverythingChanged;
  const fs::path path = OpenQuestionFile(state, "save.rcq", recallix::DefaultPrioritySettings);
  PrioritySettings saved = recallix::DefaultPrioritySettings;
  for (auto _ : state) {
    state.PauseTiming();
    saved = saved == changed ? recallix::DefaultPrioritySettings : changed;
    Commit(saved);
    state.ResumeTiming();
    recallix::SavePrioritySettings();
  }
  CheckOutcome(state, seam, path, saved);
}
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->ArgName("everything")->Unit(benchmark::kMillisecond);

// The save before each next question of a drill (SaveDrillChanges). Arg 0: the answer put a
// question on the list, so the save writes LastQuestionAdded and PriorityList; arg 1: the
// answer changed nothing, so the save only finds that out.
void BM_SaveDrillChanges(benchmark::State& state) {
  win::testing::Seam seam;
  const bool changed = state.range(0) == 0;
  const fs::path path = OpenQuestionFile(state, "drill.rcq", recallix::DefaultPrioritySettings);
  PrioritySettings saved = recallix::DefaultPrioritySettings;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      saved = saved == kAdded ? recallix::DefaultPrioritySettings : kAdded;
      Commit(saved);
      state.ResumeTiming();
    }
    recallix::SaveDrillChanges();
  }
  CheckOutcome(state, seam, path, saved);
}
BENCHMARK(BM_SaveDrillChanges)->Arg(0)->Arg(1)->ArgName("unchanged")->Unit(benchmark::kMillisecond);

// The load of a file that holds no settings yet: the first-time settings are written, then
// read back. The file is made anew before each round.
void BM_LoadNewFile(benchmark::State& state) {
  win::testing::Seam seam;
  const fs::path path = g_directory / "new.rcq";
  std::string text = FileText(recallix::DefaultPrioritySettings);
  const std::string withoutSettings = text.substr(0, text.find(recallix::kNoPriorityKey));
  if (text.compare(withoutSettings.size(), std::strlen(recallix::kNoPriorityKey),
                   recallix::kNoPriorityKey) != 0) {
    state.SkipWithError("the settings do not follow the entries");
  }
  OpenQuestionFile(state, "new.rcq", recallix::DefaultPrioritySettings);
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << withoutSettings;
    std::this_thread::sleep_for(kRest);
    ForgetQuestionFile(state);
    seam.Clear();
    OpenFile().FileUsable = 1;
    state.ResumeTiming();
    recallix::LoadPrioritySettings();
  }
  // The one message is the notice of the first-time settings.
  if (seam.Messages().size() != 1 || OpenFile().FileUsable != 1 ||
      OpenFile().CommittedSettings != recallix::DefaultPrioritySettings) {
    state.SkipWithError("the first-time settings were not written and loaded");
  }
}
BENCHMARK(BM_LoadNewFile)->Unit(benchmark::kMillisecond);

// What one File | Open costs beside the drill itself: the load, then the save of a question
// added to the list.
void BM_LoadAndSave(benchmark::State& state) {
  win::testing::Seam seam;
  const fs::path path = OpenQuestionFile(state, "loadsave.rcq", recallix::DefaultPrioritySettings);
  PrioritySettings saved = recallix::DefaultPrioritySettings;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(kRest);
    ForgetQuestionFile(state);
    const PrioritySettings next = saved == kAdded ? recallix::DefaultPrioritySettings : kAdded;
    state.ResumeTiming();
    recallix::LoadPrioritySettings();
    state.PauseTiming();
    if (OpenFile().CommittedSettings != saved) state.SkipWithError("the settings loaded are wrong");
    saved = next;
    Commit(saved);
    state.ResumeTiming();
    recallix::SavePrioritySettings();
  }
  CheckOutcome(state, seam, path, saved);
}
BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  win::testing::InitTestApplication(argc, argv);
  std::string pattern = (fs::temp_directory_path() / "recallix-bench-loadsave.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  g_directory = pattern;
  // The files are made here an instant before they are saved; the wait for a file that
  // another program may still be writing is not what these figures are about.
  win::profile_detail::SetWriteSettleTimeForTesting(0);
  std::ofstream(g_directory / "other.ini") << "[other]\nkey=1\n";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code error;
  fs::remove_all(g_directory, error);
  return 0;
}
