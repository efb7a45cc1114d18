// The review log beside the question file: a last line cut short (a kill or a full disk while
// it was written: a warning, readers skip it), a line that is no review (an error: a review is
// lost from the history), a grade out of range, a question the file does not have, a grade
// earlier than the review its state was earned at or in the future, an undo that names no
// grade, a log none of whose reviews is of a question the file holds (the log of another file).
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "check/checker.h"
#include "history/reviewlog.h"
#include "review/schedule.h"

namespace recallix::check {

namespace {

using history::LogKind;
using history::LoggedReview;

// The line's grade when it names one outside 1 to 4.
std::optional<std::string> GradeOutOfRange(std::string_view line) {
  const std::size_t at = line.find(" grade=");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view grade = line.substr(at + 7);
  grade = grade.substr(0, grade.find(' '));
  if (grade.size() == 1 && grade[0] >= '1' && grade[0] <= '4') return std::nullopt;
  return std::string(grade);
}

std::string Moment(history::MomentMs moment) {
  return review::FormatTime(moment / 1000);
}

}  // namespace

void CheckLog(CheckedFile& file) {
  const std::string logPath = history::LogPathOf(file.fileName);
  std::FILE* in = std::fopen(logPath.c_str(), "rb");
  if (in == nullptr) return;
  std::string all;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) all.append(buffer, n);
  std::fclose(in);
  const history::LogContents log = history::ParseLog(all);
  const auto add = [&](Severity severity, std::uint32_t line, std::string message) {
    file.findings.push_back({severity, line, std::move(message), logPath});
  };
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t nl = all.find('\n', start);
    lines.push_back(std::string_view(all).substr(start, nl - start));
    start = nl == std::string::npos ? all.size() : nl + 1;
  }
  for (const auto& u : log.unreadable) {
    const std::string_view line = u.line <= lines.size() ? lines[u.line - 1] : "";
    if (u.torn) {
      add(Severity::kWarning, u.line,
          _("the last line was cut short (a write stopped by a kill or a full disk): it is "
            "skipped"));
    } else if (const auto grade = GradeOutOfRange(line)) {
      add(Severity::kError, u.line,
          Formatted(_("grade %s is out of range (1 Again to 4 Easy): the line is skipped"),
                    grade->c_str()));
    } else {
      add(Severity::kError, u.line, _("the line is no review of the log: it is skipped"));
    }
  }
  // The lines read, by their number in the file.
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t i = 1, next = 0; i <= log.lines; ++i) {
    if (next < log.unreadable.size() && log.unreadable[next].line == i) {
      ++next;
    } else {
      numbers.push_back(i);
    }
  }
  const win::ProfileLine* maximumLine = file.KeyLine(kMaximumQuestionKey);
  const int maximum = maximumLine != nullptr ? win::ProfileLineInt(*maximumLine) : 0;
  const review::UnixTime now = review::Now();
  std::set<int> unknownSaid;
  std::set<std::tuple<history::MomentMs, int, std::uint32_t>> grades;
  bool anyDigestKnown = false;
  std::map<int, std::uint32_t> digests;
  for (int q = 1; q <= maximum && q <= kLargestEntry; q += 2) {
    const std::string question = EntryText(file, q);
    if (!question.empty() && question[0] != '!')
      digests[q] = review::QuestionDigest(question, EntryText(file, q + 1));
  }
  for (std::size_t i = 0; i < log.reviews.size(); ++i) {
    const LoggedReview& r = log.reviews[i];
    const std::uint32_t at = numbers[i];
    if (r.kind == LogKind::kGraded) grades.emplace(r.moment, r.question, r.digest);
    const auto known = digests.find(r.question);
    if (known == digests.end()) {
      if (unknownSaid.insert(r.question).second) {
        add(Severity::kWarning, at,
            Formatted(_("question %d is no question of the file: its reviews are left out of the "
                        "statistics"),
                      r.question));
      }
      continue;
    }
    if (known->second == r.digest) anyDigestKnown = true;
    if (r.moment / 1000 > now + 86400) {
      add(Severity::kWarning, at,
          Formatted(_("the review of question %d is in the future (%s)"), r.question,
                    Moment(r.moment).c_str()));
    } else if (r.kind == LogKind::kGraded && r.before.lastReview > r.moment / 1000) {
      add(Severity::kWarning, at,
          Formatted(_("the review of question %d at %s comes before the review its state was "
                      "earned at (%s): the clock went back, or lines were mixed up"),
                    r.question, Moment(r.moment).c_str(),
                    review::FormatTime(r.before.lastReview).c_str()));
    }
  }
  for (std::size_t i = 0; i < log.reviews.size(); ++i) {
    const LoggedReview& r = log.reviews[i];
    if (r.kind == LogKind::kUndone && !grades.contains({r.undoes, r.question, r.digest})) {
      add(Severity::kWarning, numbers[i],
          Formatted(_("the undo of question %d names no grade of the log (%s)"), r.question,
                    Moment(r.undoes).c_str()));
    }
  }
  if (!log.reviews.empty() && !anyDigestKnown) {
    add(Severity::kWarning, 0,
        _("no review of the log is of a question the file holds now: the log may belong to "
          "another file"));
  }
}

}  // namespace recallix::check
