/*
 * Recognises a file name that a sync tool gave to a conflict copy and takes it apart into deck,
 * stamp and source. ParseConflictCopyName splits off the extension, then tries one pattern per
 * tool; each pattern finds its marker, checks the date and time by fixed widths, and joins the
 * extension back on to rebuild the deck's name. FindConflictCopies runs that parser over a
 * folder's listing and keeps the names whose rebuilt deck equals the one asked for. Nothing is
 * shared between calls, and a name that misses a pattern at any step yields nullopt rather than a
 * partial result.
 */
#include "sync/conflictname.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace recallix::sync {
namespace {

// Empty text is refused, so a missing number never passes as one.
bool Digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
}

// Expects text that Digits accepted. The callers here pass two characters, so the value stays
// under 100 and cannot overflow.
int Number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// "YYYYMMDD" or "YYYY-MM-DD" as "YYYY-MM-DD", when it is a date of the calendar's shape.
std::optional<std::string> Date(std::string_view year, std::string_view month,
                                std::string_view day) {
  if (year.size() != 4 || month.size() != 2 || day.size() != 2) return std::nullopt;
  if (!Digits(year) || !Digits(month) || !Digits(day)) return std::nullopt;
  const int m = Number(month), d = Number(day);
  // Only ranges are checked, not the length of the month: "2027-02-31" passes.
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return std::string(year) + "-" + std::string(month) + "-" + std::string(day);
}

// "HHMMSS" as "HH:MM:SS".
std::optional<std::string> Time(std::string_view hms) {
  if (hms.size() != 6 || !Digits(hms)) return std::nullopt;
  // Seconds may reach 60, which admits a leap second.
  if (Number(hms.substr(0, 2)) > 23 || Number(hms.substr(2, 2)) > 59 ||
      Number(hms.substr(4, 2)) > 60) {
    return std::nullopt;
  }
  return std::string(hms.substr(0, 2)) + ":" + std::string(hms.substr(2, 2)) + ":" +
         std::string(hms.substr(4, 2));
}

bool DeviceName(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// The name split at its extension's dot: "deck" and ".rcq"; no extension for a name without a
// dot after its first character (".rcq" alone is a name, not an extension), nor for a dot
// inside the tool's brackets (a host "pc.local").
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 ||
      name.find_first_of(" ()", dot) != std::string_view::npos) {
    return {name, {}};
  }
  return {name.substr(0, dot), name.substr(dot)};
}

// NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE: the device is missing in old versions' names.
std::optional<ConflictCopyName> Syncthing(std::string_view stem, std::string_view extension) {
  static constexpr std::string_view kMarker = ".sync-conflict-";
  // The last marker counts, so a copy made of a copy belongs to that earlier copy, not to the
  // first deck. A marker at 0 would leave the deck without a name.
  const auto at = stem.rfind(kMarker);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  std::string_view rest = stem.substr(at + kMarker.size());
  // 15 is 8 digits of date, the hyphen and 6 digits of time. Checking the length first keeps
  // rest[8] and the substr calls below within the text.
  if (rest.size() < 15 || rest[8] != '-') return std::nullopt;
  const auto date = Date(rest.substr(0, 4), rest.substr(4, 2), rest.substr(6, 2));
  const auto time = Time(rest.substr(9, 6));
  if (!date || !time) return std::nullopt;
  rest.remove_prefix(15);
  std::string device;
  if (!rest.empty()) {
    // After the time comes either nothing or a hyphen with a device; a hyphen alone is refused.
    if (rest.front() != '-' || !DeviceName(rest.substr(1))) return std::nullopt;
    device = rest.substr(1);
  }
  return ConflictCopyName{SyncTool::kSyncthing, std::string(stem.substr(0, at)) + std::string(extension),
                          *date + " " + *time, device};
}

// "YYYY-MM-DD" at the end of `text`, as a date.
std::optional<std::string> DateAtEnd(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  const std::string_view date = text.substr(text.size() - 10);
  if (date[4] != '-' || date[7] != '-') return std::nullopt;
  return Date(date.substr(0, 4), date.substr(5, 2), date.substr(8, 2));
}

// NAME (conflicted copy [USER ]YYYY-MM-DD HHMMSS)
std::optional<ConflictCopyName> Nextcloud(std::string_view inner, std::string_view extension) {
  static constexpr std::string_view kMarker = " (conflicted copy ";
  const auto at = inner.rfind(kMarker);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  std::string_view rest = inner.substr(at + kMarker.size());
  // 17 is 10 characters of date, a blank and 6 digits of time, which puts the blank 7 from the
  // end.
  if (rest.size() < 17 || rest[rest.size() - 7] != ' ') return std::nullopt;
  const auto date = DateAtEnd(rest.substr(0, rest.size() - 7));
  const auto time = Time(rest.substr(rest.size() - 6));
  if (!date || !time) return std::nullopt;
  // The user, when the client knows it, comes before the date and may hold blanks.
  std::string_view user = rest.substr(0, rest.size() - 17);
  if (!user.empty()) {
    // "alice 2027-01-05 031500" has 23 characters; without the last 17, "alice " is left and loses
    // its blank. A lone blank is no user.
    if (user.size() < 2 || user.back() != ' ') return std::nullopt;
    user.remove_suffix(1);
  }
  return ConflictCopyName{SyncTool::kNextcloud,
                          std::string(inner.substr(0, at)) + std::string(extension),
                          *date + " " + *time, std::string(user)};
}

// NAME (HOST's conflicted copy YYYY-MM-DD[ (N)])
std::optional<ConflictCopyName> Dropbox(std::string_view inner, std::string_view extension) {
  static constexpr std::string_view kMarker = "'s conflicted copy ";
  // A second copy of the same day is counted in brackets of its own.
  if (!inner.empty() && inner.back() == ')') {
    // The caller took off the outer bracket, so "2027-01-05 (1)" still ends in the counter's own.
    // The length leaves out " (" and ")": 3 characters.
    const auto open = inner.rfind(" (");
    if (open == std::string_view::npos || !Digits(inner.substr(open + 2, inner.size() - open - 3))) {
      return std::nullopt;
    }
    inner = inner.substr(0, open);
  }
  const auto marker = inner.rfind(kMarker);
  // The date must follow the marker directly and end the text, so nothing can stand between or
  // after them.
  if (marker == std::string_view::npos || marker + kMarker.size() + 10 != inner.size()) {
    return std::nullopt;
  }
  const auto date = DateAtEnd(inner);
  // Searching backwards from the marker finds the bracket that opens the host; open + 2 >= marker
  // below means an empty host.
  const auto open = inner.rfind(" (", marker);
  if (!date || open == std::string_view::npos || open == 0 || open + 2 >= marker) {
    return std::nullopt;
  }
  return ConflictCopyName{SyncTool::kDropbox,
                          std::string(inner.substr(0, open)) + std::string(extension), *date,
                          std::string(inner.substr(open + 2, marker - open - 2))};
}

}  // namespace

std::optional<ConflictCopyName> ParseConflictCopyName(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const auto [stem, extension] = SplitExtension(name);
  // For "deck.sync-conflict-20270105-031500-ABCDEFG" the split takes everything from the dot as
  // the extension, so the stem holds no marker and the second try needs the whole name.
  if (auto copy = Syncthing(stem, extension)) return copy;
  // A name without an extension has the marker last.
  if (auto copy = Syncthing(name, {})) return copy;
  if (stem.empty() || stem.back() != ')') return std::nullopt;
  // Only the outermost bracket goes; Dropbox still has to see a counter's bracket.
  const std::string_view inner = stem.substr(0, stem.size() - 1);
  if (auto copy = Nextcloud(inner, extension)) return copy;
  return Dropbox(inner, extension);
}

std::vector<std::string> FindConflictCopies(const std::string& deckPath) {
  const auto slash = deckPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : deckPath.substr(0, slash);
  // The prefix keeps its slash, so "a/deck.rcq" gives "a/" and a bare "deck.rcq" gives nothing,
  // though "." is the folder listed.
  const std::string prefix = slash == std::string::npos ? std::string() : deckPath.substr(0, slash + 1);
  const std::string deck = slash == std::string::npos ? deckPath : deckPath.substr(slash + 1);
  std::vector<std::pair<std::string, std::string>> found;  // stamp, name
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir || deck.empty()) return {};
  while (const dirent* entry = readdir(dir.get())) {
    const auto copy = ParseConflictCopyName(entry->d_name);
    if (copy && copy->deck == deck) found.emplace_back(copy->stamp, entry->d_name);
  }
  // Stamps run from year to second in fixed widths, so text order is time order. A date alone
  // sorts before the same day with a time.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (const auto& [stamp, name] : found) paths.push_back(prefix + name);
  return paths;
}

}  // namespace recallix::sync
