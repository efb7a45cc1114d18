// Exporting a collection of 20,000 questions (41 question files in folders, a review state on
// every other question) into an Anki package and into CSV with the schedule: reading every
// file through the profile service, building the SQLite collection, zipping it, and writing
// the file whole.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "export/exporter.h"
#include "review/schedule.h"

namespace {

namespace fs = std::filesystem;

// Owns a temporary folder of question files for as long as one benchmark call needs it. The export
// is written into the same folder, so the destructor removes that too.
class Collection {
 public:
  Collection() {
    std::string pattern = (fs::temp_directory_path() / "recallix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    int made = 0;
    for (int f = 0; made < 20000; ++f) {
      // A full file holds 499 questions, entries 1 to 998, hence MaximumQuestion=997. Forty such
      // files make 19960 questions; the 41st takes the remaining 40 and says 79.
      const int count = std::min(499, 20000 - made);
      std::string file = "[RECALLIX]\nMaximumQuestion=" + std::to_string(2 * count - 1) + "\n";
      std::string review = "[RECALLIX REVIEW]\n";
      for (int q = 0; q < count; ++q, ++made) {
        const std::string question = "What is item " + std::to_string(made) + " of the collection?";
        // The comma, quotes, ampersand and angle brackets are characters that CSV or HTML must
        // quote or escape, so the export meets them in every answer.
        const std::string answer = "Item " + std::to_string(made) + ", \"quoted\" & <marked>";
        file += std::to_string(2 * q + 1) + "=" + question + "\n" + std::to_string(2 * q + 2) +
                "=" + answer + "\n";
        // Since q is even here, q % 30 runs 0, 2, up to 28, which spreads the times over four
        // weeks from the moment that Export passes as now.
        if (q % 2 == 0) {
          const recallix::review::MemoryState m{recallix::review::CardState::kReview,
                                                12.5, 5.25, 4, 1, 0, 1767600000 + 86400 * (q % 30),
                                                1767600000 - 86400 * 3};
          review += std::to_string(2 * q + 1) + "=" +
                    recallix::review::FormatStateLine(
                        {m, recallix::review::QuestionDigest(question, answer)}) + "\n";
        }
      }
      // Ten files share a folder: deck0 to deck9 lie in part0, deck40 in part4.
      const fs::path path = path_ / ("part" + std::to_string(f / 10)) / ("deck" + std::to_string(f) + ".rcq");
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << file << review;
    }
  }
  ~Collection() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

void Export(benchmark::State& state, const char* out, bool schedule) {
  // Built before the loop, so making the files is not timed.
  const Collection collection;
  recallix::exporter::ExportOptions options;
  options.inputs = {collection.Path().string()};
  options.output = (collection.Path() / out).string();
  options.schedule = schedule;
  // From the second round on, the output of the round before is already there.
  options.force = true;
  options.now = 1767600000;
  for (auto _ : state) {
    const auto result = recallix::exporter::RunExport(options);
    if (result.status != 0 || result.questions != 20000) state.SkipWithError(result.message.c_str());
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(options.output));
}

void BM_ExportCollectionToAnkiPackage(benchmark::State& state) { Export(state, "all.apkg", false); }
void BM_ExportCollectionToCsvWithSchedule(benchmark::State& state) { Export(state, "all.csv", true); }

BENCHMARK(BM_ExportCollectionToAnkiPackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCollectionToCsvWithSchedule)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
