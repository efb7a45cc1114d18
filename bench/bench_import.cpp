// Importing a deck package of 20,000 notes (the zstd-compressed collection of a current Anki
// export, HTML in every field, a cloze note in every tenth) into question files: reading the
// zip, decompressing, querying SQLite, HTML to text, laying out and writing 45 files whole
// (22,000 questions: each cloze note gives two).
// The same deck as tab-separated text, for comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "import/importer.h"
#include "import/readers.h"
#include "tests/anki_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kNotes = 20000;

// A fresh directory for one benchmark, removed afterwards.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "recallix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<recallix::testing::NoteFields> Notes() {
  std::vector<recallix::testing::NoteFields> notes;
  notes.reserve(kNotes);
  for (int i = 0; i < kNotes; ++i) {
    const std::string n = std::to_string(i);
    if (i % 10 == 0) {
      notes.push_back({"The {{c1::word " + n + "}} means {{c2::meaning " + n + "::hint}}", ""});
    } else {
      notes.push_back({"<div><b>word " + n + "</b></div>",
                       "meaning " + n + "<br>an example sentence &amp; a note &eacute;t&eacute;"});
    }
  }
  return notes;
}

void Import(benchmark::State& state, const fs::path& input, const fs::path& dir) {
  recallix::import::ImportOptions options;
  options.input = input.string();
  options.output = (dir / "deck.rcq").string();
  options.force = true;
  std::size_t questions = 0;
  for (auto _ : state) {
    const recallix::import::ImportResult result = recallix::import::RunImport(options);
    if (result.status != 0) state.SkipWithError(result.message.c_str());
    questions = result.questions;
  }
  state.counters["questions"] = static_cast<double>(questions);
}

void BM_ImportAnkiPackage(benchmark::State& state) {
  Scratch dir;
  const fs::path input = dir.Path() / "deck.apkg";
  recallix::testing::WriteZip(
      input.string(), {{"collection.anki21b",
                        recallix::testing::Zstd(recallix::testing::MakeCollection(Notes()))}});
  Import(state, input, dir.Path());
}
BENCHMARK(BM_ImportAnkiPackage)->Unit(benchmark::kMillisecond);

void BM_ImportTabSeparated(benchmark::State& state) {
  Scratch dir;
  std::string text = "#separator:tab\n#html:true\n";
  for (const auto& note : Notes()) text += note[0] + "\t" + note[1] + "\n";
  const fs::path input = dir.Path() / "deck.txt";
  std::ofstream(input, std::ios::binary) << text;
  Import(state, input, dir.Path());
}
BENCHMARK(BM_ImportTabSeparated)->Unit(benchmark::kMillisecond);

}  // namespace

// One note of N clozes made into its N cards, as the package reader does: the note read once,
// each card rendered up to the bytes a card keeps. The time per cloze stays the same as N
// grows (each card costs what it keeps, not the whole note).
void BM_ClozesOfOneNote(benchmark::State& state) {
  const int clozes = static_cast<int>(state.range(0));
  std::string note;
  for (int n = 1; n <= clozes; ++n)
    note += "{{c" + std::to_string(n) + "::word " + std::to_string(n) + "}} ";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const recallix::import::ClozeText cloze(note);
    for (int number : cloze.Numbers())
      bytes += cloze.Render(number, recallix::import::kKeptTextBytes).size();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * clozes);
}
BENCHMARK(BM_ClozesOfOneNote)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
