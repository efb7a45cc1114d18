/*
 * Fits the review parameters to the histories of the given decks and, after a yes in a message
 * box, saves the new weights for those same decks. The work runs straight through (read, fit,
 * compare, ask, save) and returns early when the fit has no result or the answer is not yes. The
 * histories read at the start are also what the save is given.
 */
#include "platform/windows/statswindow/fitoffer.h"

#include <QLocale>
#include <QString>

#include "platform/windows/language.h"
#include "platform/windows/user.h"
#include "stats/fitting.h"
#include "util/language.h"
#include "util/uitext.h"

namespace win {

namespace {

constexpr char kCaption[] = N_("Fit Parameters");

// Shown to a person: in the locale's digits.
std::string Measure(double x) { return QLocale().toString(x, 'f', 4).toStdString(); }

}  // namespace

bool OfferFittedParameters(HWND owner, const std::vector<std::string>& deckPaths) {
  std::vector<recallix::stats::DeckHistory> decks;
  for (const std::string& path : deckPaths) decks.push_back(recallix::stats::ReadDeckHistory(path));
  const recallix::stats::ParameterFit fitted = recallix::stats::FitParameters(decks);
  if (!fitted.result) {
    const std::string text = recallix::Formatted(
        DisplayText(N_("The review logs hold %s reviews on a later day than the review before; "
                       "a fit needs %s. Nothing was fitted."))
            .c_str(),
        std::to_string(fitted.items).c_str(), std::to_string(recallix::fit::kMinimumItems).c_str());
    MessageBox(owner, text.c_str(), kCaption, MB_ICONINFORMATION);
    return false;
  }
  const recallix::fit::FitResult& r = *fitted.result;
  const std::string keep =
      decks.size() == 1
          ? DisplayText(N_("Keep the fitted parameters in this deck?"))
          : recallix::Formatted(DisplayText(N_("Keep the fitted parameters in these %s decks?")).c_str(),
                                std::to_string(decks.size()).c_str());
  const std::string text =
      recallix::Formatted(DisplayText(N_("Log loss: %s with the parameters in use, %s fitted")).c_str(),
                          Measure(r.before.logLoss).c_str(), Measure(r.after.logLoss).c_str()) +
      "\n" +
      recallix::Formatted(DisplayText(N_("RMSE: %s with the parameters in use, %s fitted")).c_str(),
                          Measure(r.before.rmse).c_str(), Measure(r.after.rmse).c_str()) +
      "\n" + DisplayText(N_("Lower is better for both.")) + "\n\n" + keep;
  // Nothing is saved before this answer, and anything but IDYES ends here with the result dropped.
  if (MessageBox(owner, text.c_str(), kCaption, MB_YESNO) != IDYES) return false;
  const auto failed = recallix::stats::SaveParameters(decks, r.weights);
  // Each deck that failed gets a message box of its own; nothing here takes back what was saved
  // for the rest.
  for (const auto& [path, cause] : failed) {
    const std::string said = recallix::Formatted(
        DisplayText(N_("The fitted parameters could not be saved in %s.")).c_str(), path.c_str());
    MessageBox(owner, said.c_str(), kCaption, MB_ICONEXCLAMATION);
  }
  // False also covers a partial save: with three decks and one failure the caller gets false.
  return failed.empty();
}

}  // namespace win
