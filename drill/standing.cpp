#include "drill/standing.h"

#include <algorithm>
#include <ctime>

#include "questionfile/format.h"
#include "questionfile/openfile.h"

namespace recallix {

namespace {

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string DrillLine(const char* lead, const DrillCounts& d) {
  return std::string(lead) + Count(d.asked, "question", "questions") + " asked, " +
         std::to_string(d.added) + " put on the priority list, " + std::to_string(d.disabled) +
         " disabled";
}

// "Review: 12 due today, next due 2026-03-04 09:30", in local time.
std::string ReviewLine(const ReviewCounts& r) {
  if (!r.nextDue) return "Review: no question reviewed yet";
  const std::time_t due = static_cast<std::time_t>(*r.nextDue);
  std::tm local{};
  localtime_r(&due, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  return "Review: " + std::to_string(r.dueToday) + " due today, next due " + when;
}

}  // namespace

DeckCounts CountDeck() {
  const OpenFileState& file = OpenFile();
  DeckCounts counts;
  const int last = std::min<int>(file.MaximumQuestion, kLastStatusPosition);
  for (int q = 1; q <= last; q += 2) {
    const char status = file.StatusString[q];
    ++counts.questions;
    if (IsDisabledStatus(status)) {
      ++counts.disabled;
    } else {
      ++counts.enabled;
    }
    if (status == kStatusOnList || status == kStatusDisabledOnList) ++counts.onList;
  }
  return counts;
}

StandingText TextOf(const Standing& standing, const std::string& examples) {
  StandingText text;
  if (standing.stage == Standing::Stage::kNoFile) {
    text.name = "No question file is open.";
    text.body = "To begin, choose File | Open... and pick a question file (.rcq).";
    if (!examples.empty()) text.body += "\nReady-made ones to try are in " + examples;
    return text;
  }
  const std::string& path = standing.fileName;
  const std::size_t slash = path.rfind('/');
  text.name = "Question file: " + (slash == std::string::npos ? path : path.substr(slash + 1));
  if (slash != std::string::npos)
    text.folder = "Folder: " + path.substr(0, std::max<std::size_t>(slash, 1));
  const DeckCounts& d = standing.deck;
  text.body = Count(d.questions, "question", "questions") + ": " + std::to_string(d.enabled) +
              " enabled, " + std::to_string(d.onList) + " on the priority list, " +
              std::to_string(d.disabled) + " disabled\n";
  if (d.review) text.body += ReviewLine(*d.review) + "\n";
  text.body +=
      DrillLine(standing.stage == Standing::Stage::kDrilling ? "This drill: " : "Last drill: ",
                standing.drill);
  if (standing.readOnly) text.body += "\nChanges made in this drill are not kept.";
  return text;
}

}  // namespace recallix
