// The fit against the reference optimizer, run by node on the same review histories: its
// evaluation gives the same log loss and RMSE as ours, and our fitted weights do at least 90 %
// as well as the reference's own, by the reference's measure.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "anki_fixture.h"
#include "fit/fit.h"
#include "history/reviewlog.h"
#include "fit_students.h"
#include "program_run.h"
#include "review/fsrs.h"
#include "review/schedule.h"
#include "stats/fitting.h"

namespace recallix::fit {
namespace {

using recallix::testing::SimulateHistories;
using recallix::testing::Student;

const Weights kDefaults = review::Parameters{}.w;

double Number(const std::string& text) {
  double x = 0;
  std::from_chars(text.data(), text.data() + text.size(), x);
  return x;
}

struct Reference {
  Weights fitted{};
  double seconds = 0;
  std::map<std::string, Metrics> evaluated;  // by label
};

// Runs the reference on `histories`, evaluating each of `weights` (by label), and fitting its
// own when `fit` is set.
Reference RunReference(const std::vector<History>& histories,
                       const std::map<std::string, Weights>& weights, bool fit) {
  // A folder of each test's own: ctest runs them at once.
  const std::filesystem::path scratch =
      std::filesystem::path(RECALLIX_TEST_SCRATCH) / "fit" /
      ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::create_directories(scratch);
  std::string table = recallix::testing::OracleTable(histories);
  for (const auto& [label, w] : weights) table += "weights " + label + ' ' + review::FormatParameters(w) + '\n';
  std::ofstream(scratch / "histories.txt") << table;
  std::vector<std::string> args{RECALLIX_FIT_ORACLE, (scratch / "histories.txt").string(),
                                RECALLIX_BINDING_MODULE};
  if (fit) args.emplace_back("--fit");
  const recallix::testing::ProgramRun run = recallix::testing::RunProgram(RECALLIX_NODE, args, {}, scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  Reference out;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string kind, a, b, c;
    fields >> kind >> a >> b >> c;
    if (kind == "fitted") {
      std::istringstream list(a);
      std::size_t i = 0;
      for (std::string x; std::getline(list, x, ',') && i < kWeights;) out.fitted[i++] = Number(x);
      out.seconds = Number(b);
    } else if (kind == "evaluate") {
      out.evaluated[a] = {Number(b), Number(c)};
    }
  }
  return out;
}

struct Case {
  const char* name;
  Student student;
};

std::vector<Case> Cases() {
  return {
      {"forgetful", {recallix::testing::kForgetfulStudent, 7, 300, 365, 10}},
      {"steady", {recallix::testing::kSteadyStudent, 11, 300, 365, 10}},
      {"defaults", {kDefaults, 3, 300, 365, 10}},
  };
}

TEST(FitReferenceTest, EvaluationMatchesTheReference) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<History> histories = SimulateHistories(c.student);
    const Items items(histories);
    const std::map<std::string, Weights> weights{{"defaults", kDefaults},
                                                 {"student", c.student.memory}};
    const Reference reference = RunReference(histories, weights, false);
    for (const auto& [label, w] : weights) {
      SCOPED_TRACE(label);
      ASSERT_TRUE(reference.evaluated.contains(label));
      const Metrics ours = Evaluate(items, w);
      const Metrics theirs = reference.evaluated.at(label);
      EXPECT_NEAR(ours.logLoss, theirs.logLoss, 1e-5);
      EXPECT_NEAR(ours.rmse, theirs.rmse, 1e-5);
    }
  }
}

// Our fit of `histories`, and the reference's, measured by the reference's evaluation: ours
// at most the reference's log loss plus a tenth of the gap from the defaults' to it.
void ExpectTheBar(const std::string& name, const std::vector<History>& histories) {
  const std::optional<FitResult> ours = Fit(histories, kDefaults);
  ASSERT_TRUE(ours.has_value());
  EXPECT_EQ(review::FirstWeightOutOfRange(ours->weights), kWeights);
  const Reference reference =
      RunReference(histories, {{"defaults", kDefaults}, {"ours", ours->weights}}, true);
  const double defaults = reference.evaluated.at("defaults").logLoss;
  const double theirs = reference.evaluated.at("fitted").logLoss;
  const double mine = reference.evaluated.at("ours").logLoss;
  ::testing::Test::RecordProperty(name + "_log_loss", std::to_string(defaults) + " " +
                                                          std::to_string(theirs) + " " +
                                                          std::to_string(mine));
  std::cout << name << ": " << ours->items << " items, log loss defaults " << defaults
            << ", reference " << theirs << " (" << reference.seconds << " s), ours " << mine
            << "; ours by our measure " << ours->before.logLoss << " -> " << ours->after.logLoss
            << ", RMSE " << ours->before.rmse << " -> " << ours->after.rmse << '\n';
  EXPECT_LE(mine, theirs + (defaults - theirs) / 10);
  // What the fit reports of itself is what the reference measures.
  EXPECT_NEAR(ours->before.logLoss, defaults, 1e-4);
  EXPECT_NEAR(ours->after.logLoss, mine, 1e-4);
}

TEST(FitReferenceTest, FittedWeightsGainAtLeastNinetyPercentOfWhatTheReferenceGains) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ExpectTheBar(c.name, SimulateHistories(c.student));
  }
}

// The same on an Anki collection's log: a simulated student's grades as Anki's revlog (manual
// changes of the schedule among them, which are no grades), imported by recallix-import into
// the review log of a question file, and read back as recallix-stats reads it.
TEST(FitReferenceTest, AnImportedAnkiLogMeetsTheBarToo) {
  using recallix::testing::CardRow;
  using recallix::testing::RevlogRow;
  const recallix::testing::Student student{recallix::testing::kForgetfulStudent, 13, 300, 365, 10};
  const auto grades = recallix::testing::SimulateGrades(student);
  std::vector<recallix::testing::NoteFields> notes;
  std::vector<CardRow> cards;
  std::vector<RevlogRow> revlog;
  std::size_t graded = 0;
  for (std::size_t i = 0; i < grades.size(); ++i) {
    notes.push_back({"q" + std::to_string(i), "a" + std::to_string(i)});
    cards.push_back({i, 0, 2, 2, 100, 10, 2500, static_cast<int>(grades[i].size()), 0, ""});
    for (std::size_t j = 0; j < grades[i].size(); ++j) {
      const std::int64_t id = grades[i][j].moment * 1000 + static_cast<std::int64_t>(i);
      revlog.push_back({i, id, grades[i][j].grade, j == 0 ? 0 : 1, 4000});
      if (j % 7 == 3) revlog.push_back({i, id + 500, 0, 4, 0});  // rescheduled by hand
      ++graded;
    }
  }
  const std::filesystem::path scratch =
      std::filesystem::path(RECALLIX_TEST_SCRATCH) / "fit" / "anki";
  std::filesystem::create_directories(scratch);
  const std::string package = (scratch / "student.apkg").string();
  const std::string deck = (scratch / "student.rcq").string();
  std::filesystem::remove(history::LogPathOf(deck));
  recallix::testing::WriteZip(
      package, {{"collection.anki2", recallix::testing::MakeCollection(notes, cards, revlog)}});
  const recallix::testing::ProgramRun imported = recallix::testing::RunProgram(
      RECALLIX_IMPORT, {"--force", "-o", deck, package}, {}, scratch);
  ASSERT_EQ(imported.status, 0) << imported.err << imported.out;
  const std::vector<History> histories = stats::FitHistories({stats::ReadDeckHistory(deck)});
  std::size_t logged = 0;
  for (const History& h : histories) logged += h.size();
  EXPECT_EQ(logged, graded) << "every grade, and no manual change, in the log";
  EXPECT_EQ(histories, SimulateHistories(student));
  ExpectTheBar("anki", histories);
}

}  // namespace
}  // namespace recallix::fit

namespace recallix::fit {
namespace {

TEST(FitTest, ItemsAreTheReviewsOnLaterDaysAndTooFewAreNotFitted) {
  // Same-day reviews (the learning steps) and grades out of range are no items; a question
  // reviewed once has none.
  const std::vector<History> histories{
      {{10, 3}, {10, 3}, {12, 3}, {12, 1}, {12, 3}, {15, 3}},
      {{10, 1}, {10, 0}, {10, 5}, {11, 3}},
      {{20, 4}},
  };
  std::size_t weighed = 0;
  const Items items(histories);
  for (const auto& question : items.Questions()) {
    for (const Items::Step& step : question) weighed += step.weight > 0 ? 1 : 0;
  }
  EXPECT_EQ(items.Questions().size(), 2u);
  // The first intervals (2 days after Good, 1 after Again) are single groups, outliers all:
  // the reference leaves at least 20 of each first grade out.
  EXPECT_EQ(items.Count(), 0u);
  EXPECT_EQ(weighed, 0u);
  EXPECT_EQ(Fit(histories, kDefaults), std::nullopt);

  // Enough questions alike: every review on a later day is an item.
  const std::vector<History> alike(60, histories[0]);
  EXPECT_EQ(Items(alike).Count(), 120u);
  EXPECT_EQ(Fit(alike, kDefaults), std::nullopt);  // fewer than kMinimumItems
  const std::vector<History> more(kMinimumItems / 2, histories[0]);
  EXPECT_TRUE(Fit(more, kDefaults).has_value());
}

}  // namespace
}  // namespace recallix::fit
