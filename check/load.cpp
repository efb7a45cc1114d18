// The drill's own load of the settings, run on a private copy: each message it shows becomes a
// finding at the line of the key it is about.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "check/checker.h"
#include "platform/files/message.h"
#include "platform/files/profile.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "questionfile/settings.h"

namespace recallix::check {

namespace {

using win::ProfileLine;

// A message the drill showed while it loaded the copy.
struct Shown {
  std::string caption;
  std::string text;
  unsigned style = 0;
};

bool Is(const Shown& shown, const win::Message& message) {
  return shown.caption == message.caption && shown.text == message.text;
}

// What a message of the load says about the file, and the key it is about.
struct Verdict {
  const win::Message* message;
  const char* key;  // Null: the file as a whole.
  Severity severity;
};

const Verdict kVerdicts[] = {
    {&kMaximumQuestionError, kMaximumQuestionKey, Severity::kError},
    {&kMaximumQuestionTooLarge, kMaximumQuestionKey, Severity::kError},
    {&kLastQuestionAddedError, kLastQuestionAddedKey, Severity::kError},
    {&kLowRangeError, kLowRangeKey, Severity::kError},
    {&kHighRangeError, kHighRangeKey, Severity::kError},
    {&kFrequencyError, kFrequencyKey, Severity::kError},
    {&kRangeOrderError, kLowRangeKey, Severity::kError},
    {&kRangeAboveMaximumError, kHighRangeKey, Severity::kError},
    {&kEmptyPriorityList, kUseListKey, Severity::kError},
    {&kRangeIsWholeList, kUseRangeKey, Severity::kError},
    {&kEmptyRange, kUseRangeKey, Severity::kError},
    {&kNothingOutsideRange, kUseRangeKey, Severity::kError},
    // The two repairs: the drill rewrites PriorityList as it opens the file.
    {&kNoEnabledQuestions, kPriorityListKey, Severity::kWarning},
    {&kFullPriorityList, kPriorityListKey, Severity::kWarning},
    {&kFileTooLarge, nullptr, Severity::kError},
    {&kCannotWriteFile, nullptr, Severity::kError},
};

// Messages that add nothing to a finding: the first-time notice (a file without settings is
// fine), the notice that follows a repair, and the summary that follows the errors.
const win::Message* const kSilent[] = {&kFileInitialization, &kStatusStringReset,
                                       &kInitializationDataError};

// A directory of our own for the copy, whose path fits the open file's name; empty (with
// `why`) when none can be made.
std::string MakePrivateDirectory(std::string& why) {
  std::vector<std::string> bases;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') bases.push_back(tmp);
  bases.emplace_back("/tmp");
  why = _("no temporary directory has a path short enough");
  for (const std::string& base : bases) {
    std::string pattern = base + "/recallix-check-XXXXXX";
    if (pattern.size() + sizeof "/copy.rcq" > kFileNameSize) continue;
    if (::mkdtemp(pattern.data()) != nullptr) {
      why.clear();
      return pattern;
    }
    why = Formatted(_("no private directory can be made in %s: %s"), base.c_str(),
                    std::strerror(errno));
  }
  return {};
}

bool WriteNewFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  const int error = errno;
  const bool closed = ::close(fd) == 0;
  errno = ok ? errno : error;
  return closed && ok;
}

// Why a write to the private copy failed, said of the copy: the copy is this program's, so a
// write it cannot make is the temporary directory's doing, never the file's.
std::string CopyWriteError(win::ProfileWriteError error) {
  switch (error) {
    case win::ProfileWriteError::kIo:
      return _("the disk refused (no space left, a quota or an I/O error)");
    case win::ProfileWriteError::kFolderReadOnly:
      return _("its directory cannot be written");
    default:
      return _("it cannot be written");
  }
}

// Runs the drill's own load, from the program's start-up state, on a private copy of `bytes`:
// whatever it writes (the first-time settings, a repaired status string) goes to the copy.
// Returns why the load could not run on a copy, or the empty text.
std::string LoadCopy(std::string_view bytes, std::vector<Shown>& shown) {
  std::string why;
  const std::string directory = MakePrivateDirectory(why);
  if (directory.empty()) return why;
  const std::string copy = directory + "/copy.rcq";
  // Nobody else knows the copy, so its writes need not wait for it to settle.
  if (!WriteNewFile(copy, bytes) || !win::AdoptProfileFile(copy.c_str())) {
    why = Formatted(_("the private copy cannot be written in %s: %s"), directory.c_str(),
                    std::strerror(errno));
  } else {
    OpenFile() = {};
    std::memcpy(OpenFile().QuestionFileName, copy.c_str(), copy.size() + 1);
    OpenFile().FileUsable = 1;
    std::optional<win::ProfileWriteError> copyFailed;
    win::MessageSink previous = win::SetMessageSink([&](const win::Message& message) {
      // A file that would grow past the size limit fails in the drill as well; any other
      // failed write is the copy's.
      if (Is({message.caption, message.text, message.style}, kCannotWriteFile) && !copyFailed &&
          win::GetLastProfileWriteError() != win::ProfileWriteError::kTooLarge)
        copyFailed = win::GetLastProfileWriteError();
      shown.push_back({message.caption, message.text, message.style});
      return win::IDOK;
    });
    LoadPrioritySettings();
    win::SetMessageSink(std::move(previous));
    if (copyFailed)
      why = Formatted(_("the private copy in %s cannot be written: %s"), directory.c_str(),
                      CopyWriteError(*copyFailed).c_str());
  }
  ::unlink(copy.c_str());
  ::rmdir(directory.c_str());
  return why;
}

std::string DefaultOf(const char* key) {
  for (const SettingField& f : kSettingFields) {
    if (std::string_view(f.key) == key) return std::to_string(DefaultPrioritySettings.*f.field);
  }
  return "0...";  // PriorityList: every position "0".
}

}  // namespace

void CheckTheLoad(CheckedFile& file) {
  std::vector<Shown> shown;
  file.notChecked = LoadCopy(file.listing.bytes, shown);
  if (!file.notChecked.empty()) return;
  const bool firstTime = file.FirstTime();
  bool maximumFailed = false;
  bool anyError = false;
  const Shown* summary = nullptr;
  for (const Shown& message : shown) {
    const Verdict* verdict = nullptr;
    for (const Verdict& v : kVerdicts) {
      if (Is(message, *v.message)) verdict = &v;
    }
    if (verdict == nullptr) {
      const bool silent = std::any_of(std::begin(kSilent), std::end(kSilent),
                                      [&](const win::Message* m) { return Is(message, *m); });
      if (silent) {
        if (Is(message, kInitializationDataError)) summary = &message;
        continue;
      }
      // A message this checker does not know yet: its style tells what it means.
      if (message.style == win::MB_ICONSTOP || message.style == win::MB_ICONEXCLAMATION) {
        const Severity severity =
            message.style == win::MB_ICONSTOP ? Severity::kError : Severity::kWarning;
        anyError = anyError || severity == Severity::kError;
        file.Add(severity, file.section->number, _(message.text.c_str()));
      }
      continue;
    }
    const bool aboutMaximum =
        verdict->key != nullptr && std::string_view(verdict->key) == kMaximumQuestionKey;
    if (aboutMaximum) maximumFailed = true;
    // With no usable MaximumQuestion the scan sees no question at all; that repair is its
    // consequence, not a finding of its own.
    if (maximumFailed && verdict->message == &kNoEnabledQuestions) continue;
    anyError = anyError || verdict->severity == Severity::kError;
    if (verdict->key == nullptr) {
      file.Add(verdict->severity, file.section->number, _(message.text.c_str()));
      continue;
    }
    const ProfileLine* line = file.KeyLine(verdict->key);
    std::string text = _(message.text.c_str());
    if (line != nullptr) {
      text += " (" + line->key + "=" + line->value + ")";
    } else if (firstTime && !aboutMaximum) {
      text += Formatted(_(" (%s=%s, the default the drill writes at the first open)"), verdict->key,
                        DefaultOf(verdict->key).c_str());
    } else {
      text += Formatted(_(" (%s is absent)"), verdict->key);
    }
    file.Add(verdict->severity, line != nullptr ? line->number : file.section->number,
             std::move(text));
  }
  if (!anyError && summary != nullptr)
    file.Add(Severity::kError, file.section->number, _(summary->text.c_str()));
}

}  // namespace recallix::check
