// The question files an export reads: a file, or a collection folder walked by name.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "export/exporter.h"
#include "platform/files/profile.h"
#include "questionfile/format.h"
#include "questionfile/openfile.h"
#include "review/deck.h"
#include "sync/conflictname.h"
#include "util/messagetext.h"

namespace recallix::exporter {

namespace {

std::string Stem(const std::filesystem::path& path) { return path.stem().string(); }

// Accepts the extension in either case, so "Deck.RCQ" passes, but rejects a sync conflict copy
// even when its extension fits, so that it does not become a deck of its own.
bool IsQuestionFileName(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // ASCII whatever the locale (Turkish's tolower keeps an I).
  std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return extension == ".rcq" && !sync::IsConflictCopyName(path.filename().string());
}

// The folder's name as a deck: "." and a trailing slash name the folder itself.
std::string FolderName(const std::filesystem::path& folder) {
  std::error_code ignored;
  // On failure this overload returns an empty path instead of throwing, and the name then falls
  // through to the fallback below.
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ignored).lexically_normal();
  std::string name = absolute.filename().string();
  // "/home/decks/" has an empty last component, so the name comes from its parent, "decks". The
  // root directory has no name either way and takes the fallback.
  if (name.empty()) name = absolute.parent_path().filename().string();
  return name.empty() ? std::string("Recallix") : name;
}

std::string ReadEntry(const char* file, const char* key, const char* fallback) {
  char buffer[kEntryTextSize];
  win::GetPrivateProfileString(kSection, key, fallback, buffer, sizeof buffer, file);
  return buffer;
}

}  // namespace

// Appends to `files`, keeping what is already there. On failure nothing is appended; on success
// `error` is left as it was, so the caller must go by the return value.
bool CollectFiles(const std::string& path, std::vector<std::pair<std::string, std::string>>& files,
                  std::string& error) {
  struct stat st {};
  // A path that cannot be examined counts as a file too, leaving ReadDeck to report it. A file
  // named directly skips the extension and conflict-copy tests.
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    files.emplace_back(path, Stem(path));
    return true;
  }
  const std::string root = FolderName(path);
  std::vector<std::pair<std::string, std::string>> found;
  std::error_code code;
  std::filesystem::recursive_directory_iterator it(path, code), end;
  for (; !code && it != end; it.increment(code)) {
    // An entry whose type cannot be read is passed over: the increment after `continue` overwrites
    // its error, so only a failure to open or advance the walk ends it.
    if (!it->is_regular_file(code) || !IsQuestionFileName(it->path())) continue;
    std::string name = root;
    const std::filesystem::path relative = it->path().lexically_relative(path);
    // With root "decks", the file bio/cell.rcq becomes "decks::bio::cell".
    for (const auto& part : relative.parent_path()) name += "::" + part.string();
    name += "::" + Stem(it->path());
    found.emplace_back(it->path().string(), std::move(name));
  }
  if (code) {
    // "error:" stays English: tools look for it.
    error = path + ": error: " + Formatted(_("the folder cannot be read: %s"), code.message().c_str());
    return false;
  }
  // Directory order is unspecified; sorting by path makes repeated exports list the files alike.
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

// An empty `error` afterwards means success. A failed deck still carries its path and name, but no
// questions.
Deck ReadDeck(const std::string& path, const std::string& name, std::string& error) {
  Deck deck;
  deck.path = path;
  deck.name = name;
  error.clear();
  const char* file = path.c_str();
  const auto fail = [&](const std::string& what) {
    error = path + ": error: " + what;
    return deck;
  };
  switch (win::GetProfileFileState(file)) {
    case win::ProfileFileState::kMissing:
      return fail(_("no such file"));
    case win::ProfileFileState::kNotAFile:
      return fail(_("not a file"));
    case win::ProfileFileState::kTooLarge:
      return fail(_("larger than a question file can be (16 MiB)"));
    case win::ProfileFileState::kFile:
      break;
  }
  if (win::GetProfileTextEncoding(file) != win::TextEncoding::kBytes)
    return fail(_("text in UTF-16 or UTF-32, which the drill does not load (recallix-import "
                  "writes it as UTF-8)"));
  // A file without the key reads as 0, which is below the accepted range.
  const int maximum = win::GetPrivateProfileInt(kSection, kMaximumQuestionKey, 0, file);
  if (!review::UsableMaximumQuestion(maximum))
    return fail(_("not a question file the drill loads: MaximumQuestion is not an odd number "
                  "from 1 to 997"));
  const review::Deck review = review::LoadDeck(file);
  deck.questions.reserve(review.questions.size());
  for (const review::ReviewQuestion& q : review.questions) {
    if (q.missing) continue;
    if (q.answerMissing) {
      // Only questions lacking an answer are counted as left out; missing numbers are skipped
      // silently.
      ++deck.leftOut;
      continue;
    }
    Question out;
    out.number = q.number;
    out.question = ReadEntry(file, EntryKey(static_cast<std::int16_t>(q.number)).c_str(), "");
    // The answer sits under the number after its question's: question 5 is read from entry 5, its
    // answer from entry 6.
    out.answer = ReadEntry(file, EntryKey(static_cast<std::int16_t>(q.number + 1)).c_str(), "");
    out.memory = q.memory;
    out.disabled = q.disabled;
    deck.questions.push_back(std::move(out));
  }
  return deck;
}

}  // namespace recallix::exporter
