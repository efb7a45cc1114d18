/*
 * Turns the decks' review logs into day-and-grade histories, runs the parameter fit over them and
 * writes weights back into the deck files. FitParameters gathers the histories and picks the
 * starting weights without writing to a file. SaveParameters is a separate step that takes the
 * weights as an argument, so the caller decides whether a fit's result is kept.
 */
#include "stats/fitting.h"

#include <charconv>

#include "review/schedule.h"

namespace recallix::stats {

namespace {

constexpr history::MomentMs kDayMs = 86'400'000;

// Rounds toward minus infinity, so that moments before 1970 get days of their own: -1 ms gives
// -((1 + 86399999) / 86400000) = -1, where plain division would give 0, the day after.
long UtcDay(history::MomentMs moment) {
  return static_cast<long>(moment >= 0 ? moment / kDayMs : -((-moment + kDayMs - 1) / kDayMs));
}

std::string Fixed(double x) {
  char buffer[32];
  return {buffer, std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 4).ptr};
}

}  // namespace

std::vector<fit::History> FitHistories(const std::vector<DeckHistory>& decks) {
  std::vector<fit::History> out;
  for (const history::ReviewHistory& h : HistoriesOf(decks)) {
    fit::History history;
    history.reserve(h.reviews.size());
    for (const history::LoggedReview& r : h.reviews) history.push_back({UtcDay(r.moment), r.grade});
    out.push_back(std::move(history));
  }
  return out;
}

ParameterFit FitParameters(const std::vector<DeckHistory>& decks) {
  ParameterFit out;
  out.start = review::Parameters{}.w;
  if (!decks.empty() && decks.front().deck.parameters) {
    const review::WeightSet& first = *decks.front().deck.parameters;
    bool same = true;
    // An absent set compares unequal to a present one, so a single deck without parameters leaves
    // the defaults as the start.
    for (const DeckHistory& d : decks) same = same && d.deck.parameters == first;
    if (same) out.start = first;
  }
  const std::vector<fit::History> histories = FitHistories(decks);
  out.items = fit::Items(histories).Count();
  out.result = fit::Fit(histories, out.start);
  return out;
}

std::vector<std::pair<std::string, win::ProfileWriteError>> SaveParameters(
    const std::vector<DeckHistory>& decks, const review::WeightSet& weights) {
  std::vector<std::pair<std::string, win::ProfileWriteError>> failed;
  const std::string value = review::FormatParameters(weights);
  const win::ProfileEdit edit = [&value](const win::ProfileContent&) {
    return std::vector<win::ProfileKeyValue>{{review::kParametersKey, value}};
  };
  // A deck that fails is noted and the loop goes on; the cause is fetched before the next deck's
  // write can replace it.
  for (const DeckHistory& d : decks) {
    // Bound to the file the statistics read, never one a link put in its place since.
    if (!win::EditPrivateProfileSection(review::kReviewSection, d.path.c_str(), d.deck.place, edit,
                                        {.mayCreate = false, .requireSection = false}, nullptr)) {
      failed.emplace_back(d.path, win::GetLastProfileWriteError());
    }
  }
  return failed;
}

std::string FitReport(const fit::FitResult& result) {
  return "parameters: " + review::FormatParameters(result.weights) + "\nlog loss: " +
         Fixed(result.before.logLoss) + " -> " + Fixed(result.after.logLoss) +
         "\nRMSE: " + Fixed(result.before.rmse) + " -> " + Fixed(result.after.rmse) + "\n";
}

}  // namespace recallix::stats
