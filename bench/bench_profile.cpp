// The profile file service beside Qt's QSettings (INI format) on a full question file:
// 997 questions and their answers of 1023 characters each, plus the settings.
//
// Both sides see the file as it is on disk at every call: a new QSettings is made for each
// read, and each write is followed by sync().
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/entry_text.h"
#include "platform/files/profile.h"
#include "platform/files/profile_testing.h"

namespace {

constexpr const char* kSection = "RECALLIX";
constexpr const char* kKey = "501";
constexpr int kEntries = 1994;
using recallix::bench::EntryText;
using recallix::bench::kEntryLength;

std::string g_dir;

const std::string& QuestionFile() {
  static const std::string content = [] {
    std::string out = "[RECALLIX]\n";
    for (int n = 1; n <= kEntries; ++n) {
      out += std::to_string(n) + "=" + EntryText(n) + "\n";
    }
    out += "MaximumQuestion=997\nNoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\n";
    out += "HighRange=  3\nFrequency= 50\nLastQuestionAdded=  1\n";
    out += "PriorityList=" + std::string(1024, '0') + "\n";
    return out;
  }();
  return content;
}

// A fresh copy of the question file that has stood still long enough to be cached.
std::string FreshFile(const char* name) {
  const std::string path = g_dir + "/" + name;
  const std::string& content = QuestionFile();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 ||
      ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
    std::abort();
  }
  ::close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return path;
}

// Gives the file a new modification time, as a save in an editor would.
void Touch(const std::string& path, long& second) {
  const timespec times[2] = {{second, 0}, {second, 0}};
  ++second;
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) std::abort();
}

void CheckEntry(benchmark::State& state, const std::string& text) {
  if (text.size() != kEntryLength) state.SkipWithError("the entry read back is wrong");
}

void BM_ProfileReadFirst(benchmark::State& state) {
  const std::string path = FreshFile("first.rcq");
  char buffer[1024];
  long second = 1'000'000'000;
  for (auto _ : state) {
    state.PauseTiming();
    Touch(path, second);
    state.ResumeTiming();
    const win::UINT n =
        win::GetPrivateProfileString(kSection, kKey, "!", buffer, sizeof buffer, path.c_str());
    benchmark::DoNotOptimize(n);
  }
  CheckEntry(state, buffer);
}

void BM_QSettingsReadFirst(benchmark::State& state) {
  const QString path = QString::fromStdString(FreshFile("first.ini"));
  const std::string pathBytes = path.toStdString();
  long second = 1'000'000'000;
  QString value;
  for (auto _ : state) {
    state.PauseTiming();
    Touch(pathBytes, second);
    state.ResumeTiming();
    QSettings settings(path, QSettings::IniFormat);
    value = settings.value("RECALLIX/501").toString();
    benchmark::DoNotOptimize(value);
  }
  CheckEntry(state, value.toStdString());
}

void BM_ProfileReadRepeated(benchmark::State& state) {
  const std::string path = FreshFile("repeated.rcq");
  char buffer[1024];
  for (auto _ : state) {
    const win::UINT n =
        win::GetPrivateProfileString(kSection, kKey, "!", buffer, sizeof buffer, path.c_str());
    benchmark::DoNotOptimize(n);
  }
  CheckEntry(state, buffer);
}

void BM_QSettingsReadRepeated(benchmark::State& state) {
  const QString path = QString::fromStdString(FreshFile("repeated.ini"));
  QString value;
  for (auto _ : state) {
    QSettings settings(path, QSettings::IniFormat);
    value = settings.value("RECALLIX/501").toString();
    benchmark::DoNotOptimize(value);
  }
  CheckEntry(state, value.toStdString());
}

// Both writers alternate between two texts, so that every write changes the file.
void BM_ProfileWrite(benchmark::State& state) {
  const std::string path = FreshFile("write.rcq");
  const std::string texts[2] = {EntryText(1), EntryText(2)};
  int i = 0;
  for (auto _ : state) {
    if (win::WritePrivateProfileString(kSection, kKey, texts[i ^= 1].c_str(), path.c_str()) != 1) {
      state.SkipWithError("write failed");
      break;
    }
  }
}

void BM_QSettingsWrite(benchmark::State& state) {
  const QString path = QString::fromStdString(FreshFile("write.ini"));
  const QString texts[2] = {QString::fromStdString(EntryText(1)),
                            QString::fromStdString(EntryText(2))};
  QSettings settings(path, QSettings::IniFormat);
  int i = 0;
  for (auto _ : state) {
    settings.setValue("RECALLIX/501", texts[i ^= 1]);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
      state.SkipWithError("sync failed");
      break;
    }
  }
}

// The eight settings of a drill's save, alternating between two sets of values so that each
// round changes all of them: one edit (one replace of the file) against eight single writes.
std::vector<win::ProfileKeyValue> EightSettings(int round) {
  const char* a = round % 2 == 0 ? "  0" : "  1";
  const char* b = round % 2 == 0 ? " 40" : " 60";
  return {
      {"NoPriority", a},        {"UseList", a},
      {"UseRange", a},          {"LowRange", a},
      {"HighRange", b},         {"Frequency", b},
      {"LastQuestionAdded", b}, {"PriorityList", std::string(1024, round % 2 == 0 ? '1' : '0')}};
}

void BM_ProfileEditEightKeys(benchmark::State& state) {
  const std::string path = FreshFile("edit.rcq");
  const win::ProfilePlace place = win::GetProfilePlace(path.c_str());
  int round = 0;
  for (auto _ : state) {
    const auto keys = EightSettings(round++);
    const win::ProfileEdit edit = [&keys](const win::ProfileContent&) { return keys; };
    if (win::EditPrivateProfileSection(kSection, path.c_str(), place, edit, {}, nullptr) != 1) {
      state.SkipWithError("edit failed");
      break;
    }
  }
}

void BM_ProfileEightWrites(benchmark::State& state) {
  const std::string path = FreshFile("eight.rcq");
  int round = 0;
  for (auto _ : state) {
    for (const win::ProfileKeyValue& kv : EightSettings(round)) {
      if (win::WritePrivateProfileString(kSection, kv.key.c_str(), kv.value.c_str(),
                                         path.c_str()) != 1) {
        state.SkipWithError("write failed");
        break;
      }
    }
    ++round;
  }
}

// The version of a file read before (the merging save asks for it before it writes).
void BM_ProfileVersionRepeated(benchmark::State& state) {
  const std::string path = FreshFile("version.rcq");
  win::GetProfileVersion(path.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(win::GetProfileVersion(path.c_str()));
}

BENCHMARK(BM_ProfileReadFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QSettingsReadFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileReadRepeated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QSettingsReadRepeated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QSettingsWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileEditEightKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileEightWrites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileVersionRepeated)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/recallix_bench_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  g_dir = pattern;
  // The files are made here an instant before they are written; the wait for a file that
  // another program may still be writing is not what these figures are about.
  win::profile_detail::SetWriteSettleTimeForTesting(0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(g_dir, ignored);
  return 0;
}
