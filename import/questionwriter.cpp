/*
 * Turns cards into the bytes of one or more question files, held in memory, and parses each file
 * back before handing it over. The cards are split over the names, then each text passes through a
 * step that yields two forms: the one put in the file and the one the reader should give back. The
 * second form is what the digests of the review states and log lines are computed on and what the
 * read-back compares, so it must be complete before either starts.
 */
#include "import/questionwriter.h"

#include <string>
#include <utility>
#include <vector>

#include "history/reviewlog.h"
#include "import/text.h"
#include "platform/files/profile_format.h"
#include "questionfile/format.h"
#include "review/schedule.h"
#include "util/messagetext.h"

namespace recallix::import {

// Order matters here: the guard goes in before the cut, so it counts towards kEntryBytes, and the
// quotes come last, so a cut can't remove the closing one and a blank left at the end by the cut
// is still protected.
EntryValue MakeEntryValue(std::string_view text) {
  EntryValue value;
  std::string& s = value.shown;
  s.reserve(text.size() + kMissingGuard.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because where char is signed the bytes of UTF-8 letters would be negative and pass
    // for control characters below 0x20.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      // A CR LF pair is one break: "a\r\nb" gets one separator, "a\n\nb" two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      s += kLineBreakSeparator;
      value.joined = true;
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      s.push_back(' ');  // a NUL would end the value, other controls show as boxes
    } else {
      s.push_back(static_cast<char>(c));
    }
  }
  if (IsMissingEntry(s)) {
    s.insert(0, kMissingGuard);
    value.protectedValue = true;
  }
  if (s.size() > kEntryBytes) {
    s.resize(CutAtCharacter(s, kEntryBytes).size());
    value.cut = true;
  }
  // Where the reader would take blanks or a pair of enclosing quotes off the text, a pair of
  // double quotes around it gives exactly the text back.
  if (win::profile_detail::ReadValue(s) != s) {
    value.written = "\"" + s + "\"";
    value.protectedValue = true;
  } else {
    value.written = s;
  }
  return value;
}

// With a single part, or no cards, the name stays as given; two parts of "deck.rcq" become
// "deck-1.rcq" and "deck-2.rcq". A dot in a directory name is no extension, so "a.b/deck" gives
// "a.b/deck-1".
std::vector<std::string> QuestionFileNames(const std::string& output, std::size_t cardCount) {
  const std::size_t parts = (cardCount + kQuestionsPerFile - 1) / kQuestionsPerFile;
  if (parts <= 1) return {output};
  const std::size_t slash = output.rfind('/');
  const std::size_t dot = output.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = hasExtension ? output.substr(0, dot) : output;
  const std::string extension = hasExtension ? output.substr(dot) : std::string();
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= parts; ++i)
    names.push_back(stem + "-" + std::to_string(i) + extension);
  return names;
}

// On failure `error` is set, `files` keeps the parts finished before the bad one, and `counts` has
// already been raised. The counts are added to, not reset.
bool MakeQuestionFiles(const std::vector<Card>& cards, const std::string& output, Counts& counts,
                       std::vector<QuestionFile>& files, std::string& error) {
  const std::vector<std::string> names = QuestionFileNames(output, cards.size());
  // Nearly equal parts, so that no file is left with a single question, which the drill's
  // default range (1 to 3) would refuse.
  const std::size_t parts = names.size();
  const std::size_t base = cards.size() / parts;
  // The first `extra` parts take one card more: 10 cards in 3 parts give 4, 3 and 3.
  const std::size_t extra = cards.size() % parts;
  files.clear();
  std::size_t next = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    const std::size_t count = base + (part < extra ? 1 : 0);
    QuestionFile file;
    file.path = names[part];
    file.questions = count;
    std::string& b = file.bytes;
    b.reserve(count * 64 + 64);
    b += "[";
    b += kSection;
    b += "]\n";
    b += kMaximumQuestionKey;
    b += '=';
    // Questions have odd keys and their answers the even key after, so the maximum is the last
    // question's key: 3 cards use keys 1 to 6 and write 5.
    b += std::to_string(2 * count - 1);
    b += '\n';
    std::vector<std::string> shown;
    shown.reserve(2 * count);
    for (std::size_t q = 0; q < count; ++q) {
      const Card& card = cards[next + q];
      for (int side = 0; side < 2; ++side) {
        EntryValue v = MakeEntryValue(side == 0 ? card.question : card.answer);
        if (v.cut) ++(side == 0 ? counts.questionsCut : counts.answersCut);
        if (v.protectedValue) ++counts.valuesProtected;
        // Counts texts that held a break, not the breaks themselves.
        if (v.joined) ++counts.lineBreaksJoined;
        b += std::to_string(2 * q + 1 + side);
        b += "=";
        b += v.written;
        b += "\n";
        // Key n is at shown[n - 1]; the digests and the read-back rely on this.
        shown.push_back(std::move(v.shown));
      }
    }
    // What the deck's program knew, as the review keeps it, earned on the texts as shown.
    std::vector<std::pair<std::string, std::string>> states;
    for (std::size_t q = 0; q < count; ++q) {
      if (const auto& memory = cards[next + q].memory) {
        const std::uint32_t digest = review::QuestionDigest(shown[2 * q], shown[2 * q + 1]);
        states.emplace_back(std::to_string(2 * q + 1), review::FormatStateLine({*memory, digest}));
      }
    }
    // The deck's own log, as the review would have logged the same grades.
    const review::Scheduler scheduler;
    for (std::size_t q = 0; q < count; ++q) {
      const Card& card = cards[next + q];
      history::LoggedReview line;
      line.question = static_cast<int>(2 * q + 1);
      line.digest = review::QuestionDigest(shown[2 * q], shown[2 * q + 1]);
      // Each card starts from a fresh state and every grade builds on the one before, so the
      // history is replayed in its stored order.
      review::MemoryState memory;
      for (const LoggedGrade& grade : card.history) {
        const review::UnixTime at = grade.moment / 1000;
        const review::Outcome outcome =
            scheduler.Next(memory, at, static_cast<review::Grade>(grade.grade));
        line.moment = grade.moment;
        line.grade = grade.grade;
        line.durationMs = grade.durationMs;
        // A new card has no earlier review to measure from, so its first line logs 0 days.
        line.elapsedDays = memory.state == review::CardState::kNew ? 0 : outcome.elapsedDays;
        line.before = memory;
        line.after = outcome.state;
        file.log += history::FormatLogLine(line);
        memory = outcome.state;
      }
    }
    if (!states.empty()) {
      b += "[";
      b += review::kReviewSection;
      b += "]\n";
      for (const auto& [key, line] : states) b += key + "=" + line + "\n";
    }
    // Read back as the drill reads: every entry under its key, MaximumQuestion as a number.
    const win::profile_detail::ParsedProfile parsed(b);
    const auto* maximum = parsed.Find(kSection, kMaximumQuestionKey);
    if (maximum == nullptr || static_cast<std::size_t>(win::profile_detail::ProfileTextToInt(
                                  parsed.ValueOf(*maximum))) != 2 * count - 1) {
      // "error:" stays English: tools look for it.
      error = file.path + ": error: " + _("MaximumQuestion would not read back");
      return false;
    }
    // Keys are 16-bit here, so 2 * count must not pass 32767.
    for (std::size_t n = 1; n <= 2 * count; ++n) {
      const auto key = EntryKey(static_cast<std::int16_t>(n));
      const auto* entry = parsed.Find(kSection, win::profile_detail::TrimBlanks(key.c_str()));
      // Compared with the shown text, not the written one, as the reader takes the added quotes
      // off.
      if (entry == nullptr || parsed.ValueOf(*entry) != shown[n - 1]) {
        error = file.path + ": error: " +
                Formatted(_("entry %zu (%s) would not read back as written"), n,
                          cards[next + (n - 1) / 2].where.c_str());
        return false;
      }
    }
    for (const auto& [key, line] : states) {
      const auto* state = parsed.Find(review::kReviewSection, key);
      if (state == nullptr || parsed.ValueOf(*state) != line) {
        error = file.path + ": " +
                Formatted(_("the review state of question %s would not read back"), key.c_str());
        return false;
      }
    }
    next += count;
    files.push_back(std::move(file));
  }
  return true;
}

}  // namespace recallix::import
