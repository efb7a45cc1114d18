#include "import/importer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "history/reviewlog.h"
#include "import/questionwriter.h"
#include "import/readers.h"
#include "import/text.h"
#include "platform/files/wholefile.h"
#include "util/messagetext.h"

namespace recallix::import {

namespace {

// The extension in lower case with its dot, or an empty string. The search is confined to what
// follows the last slash, so "a.b/deck" has none, and a dot that opens the name does not count:
// "deck.tar.CSV" gives ".csv", ".csv" gives "".
std::string ExtensionOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string() : Lower(base.substr(dot));
}

// Leading blanks are passed over, but a byte-order mark is not: the caller has to take it off
// first.
bool StartsXml(std::string_view text) {
  while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n'))
    text.remove_prefix(1);
  return text.starts_with("<?xml") || text.starts_with("<kvtml") ||
         text.starts_with("<!DOCTYPE kvtml") || text.starts_with("<!--");
}

// "FILE:LINE:COLUMN: error: TEXT" for a place in a text ("3:7", "line 3"), "FILE: error:
// PLACE: TEXT" for one of another kind (a note, an entry, a member of an archive).
std::string ErrorLine(const std::string& file, const ImportError& error) {
  std::string where = error.where;
  if (where.starts_with("line ")) where.erase(0, 5);
  const bool position = !where.empty() && where[0] >= '0' && where[0] <= '9';
  if (position) return file + ":" + where + ": error: " + error.what;
  return file + ": error: " + (where.empty() ? "" : where + ": ") + error.what;
}

// Status 1 stands for a failed import; RunImport changes it to 2 where an option does not fit the
// format.
ImportResult Failure(const std::string& file, const ImportError& error) {
  ImportResult result;
  result.status = 1;
  result.message = ErrorLine(file, error);
  return result;
}

// A question file's first section header, past a byte-order mark, blank lines and comments.
bool StartsQuestionFile(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (;;) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = TrimSpace(text.substr(0, end));
    // The first line that is neither blank nor a comment decides, in any letter case. A header
    // further down, after other text, does not count.
    if (!line.empty() && line[0] != ';') return Lower(line).starts_with("[recallix]");
    if (end == text.size()) return false;
    // Steps over one line-break character. In "\r\n" the "\n" is then met as an empty line and
    // skipped, so all three styles of line break work. The test above has already returned when no
    // break was found, which keeps end + 1 within the text.
    text.remove_prefix(end + 1);
  }
}

// The names carry their article because they complete the phrase "this is %s" in RunImport's
// option errors.
const char* FormatName(Format format) {
  switch (format) {
    case Format::kAnki:
      return _("an Anki package");
    case Format::kQuestionFile:
      return _("a question file");
    case Format::kKvtml:
      return _("KVTML");
    case Format::kDelimited:
    case Format::kUnknown:
      break;
  }
  return _("separated text");
}

// Reads the rest of `fd`, at most `limit` bytes; false with errno set on failure, or EFBIG.
bool ReadAll(int fd, std::size_t limit, std::string& out) {
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // Tested before the bytes are appended, so `out` does not grow past the limit by what is read
    // here. Input of exactly `limit` bytes passes, since the next read returns 0.
    if (out.size() + static_cast<std::size_t>(n) > limit) {
      errno = EFBIG;
      return false;
    }
    out.append(chunk, static_cast<std::size_t>(n));
  }
}

// How long a FIFO may wait for a program to open it for writing. Its writer is normally there
// first (opening a FIFO to write waits for a reader) or starts with the import; one that never
// comes would keep the import waiting for ever.
constexpr int kFifoWriterSeconds = 10;

// Reads the rest of a FIFO or pipe `fd`, opened without blocking: waits for a writer at most
// kFifoWriterSeconds, then reads at the writer's pace. false with errno set on failure,
// ETIMEDOUT when no writer came, EFBIG past `limit`.
bool ReadFifo(int fd, std::size_t limit, std::string& out) {
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      if (out.size() + static_cast<std::size_t>(n) > limit) {
        errno = EFBIG;
        return false;
      }
      out.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A writer holds it open: from now on its pace is the import's.
      const int flags = fcntl(fd, F_GETFL);
      if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return false;
      return ReadAll(fd, limit, out);
    }
    if (n < 0) return false;
    // No writer holds it open: after its bytes, that is the end; before them, one may come.
    if (!out.empty()) return true;
    pollfd wait{fd, POLLIN, 0};
    int ready;
    do {
      ready = poll(&wait, 1, kFifoWriterSeconds * 1000);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return false;
    if (ready == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    // A writer that came and went without a byte leaves nothing to read.
    if ((wait.revents & POLLIN) == 0) return true;
  }
}

// Owns the descriptor and closes it on each of RunImport's many returns. Copying is ruled out
// because two owners would close the same number twice. A negative value, from a failed open, is
// held but not closed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Writes every file whole or none of them; false with the error in `result`.
bool WriteFiles(const std::vector<QuestionFile>& files, const struct stat& inputStatus, bool force,
                ImportResult& result) {
  win::WholeFileSet set;
  auto fail = [&](const std::string& file, const std::string& what) {
    result.status = 1;
    result.message = file + ": error: " + what;
    return false;
  };
  for (const QuestionFile& file : files) {
    struct stat target {};
    if (stat(file.path.c_str(), &target) == 0 && target.st_dev == inputStatus.st_dev &&
        target.st_ino == inputStatus.st_ino)
      return fail(file.path, _("is the input; not replaced"));
    if (!set.Stage(file.path, file.bytes, force))
      return fail(set.ErrorPath(), Formatted(_("%s; nothing written"), set.ErrorText().c_str()));
  }
  if (!set.Commit()) {
    return fail(set.ErrorPath(),
                Formatted(set.WroteAny() ? _("%s; the rest not written") : _("%s; nothing written"),
                          set.ErrorText().c_str()));
  }
  for (const QuestionFile& file : files) {
    result.written.push_back(file.path);
    result.questions += file.questions;
  }
  // The decks' own grades into the review log beside each file: by the union of lines, so an
  // import again over the same file adds nothing twice and a log there keeps every line.
  for (const QuestionFile& file : files) {
    if (file.log.empty()) continue;
    const std::string log = history::LogPathOf(file.path);
    int error = 0;
    if (!history::MergeLinesInto(log, file.log, nullptr, &error)) {
      result.status = 1;
      result.message =
          log + ": error: " +
          Formatted(_("%s; the question files are written, the review log is not"),
                    std::strerror(error));
      return false;
    }
  }
  return true;
}

// A question file saved as UTF-16 or UTF-32, which the drill refuses, written as UTF-8: every
// character as it was, its byte-order mark left out. One already in bytes needs nothing.
ImportResult ConvertQuestionFile(const ImportOptions& options, const struct stat& inputStatus,
                                 std::string_view bytes, const std::string& output) {
  const win::TextEncoding wide = win::DetectTextEncoding(bytes);
  if (wide == win::TextEncoding::kBytes)
    return Failure(options.input,
                   {"", _("a question file in UTF-8 or 8-bit text already, which the "
                          "drill reads as it is; nothing written")});
  // The question count stays 0 because the text is converted without being parsed; the message
  // below is therefore put together here and not by Summary.
  QuestionFile file{output, {}, 0};
  if (!WideTextToUtf8(bytes, wide, file.bytes))
    return Failure(options.input,
                   {"", _("text in UTF-16 or UTF-32 that ends in part of a character; "
                          "nothing written")});
  ImportResult result;
  if (!WriteFiles({file}, inputStatus, options.force, result)) return result;
  const bool utf16 =
      wide == win::TextEncoding::kUtf16LittleEndian || wide == win::TextEncoding::kUtf16BigEndian;
  result.message = Formatted(_("question file in %s written as UTF-8 to %s"),
                             utf16 ? "UTF-16" : "UTF-32", output.c_str());
  return result;
}

}  // namespace

// Goes from the strongest evidence to the weakest: archive signature, wide encoding, opening text,
// extension. `head` may be just the start of the file, so a decision here must not depend on
// seeing its end.
Format DetectFormat(std::string_view head, std::string_view path) {
  const std::string extension = ExtensionOf(path);
  // The signatures of a ZIP archive: the header of a first member, or the end record with which an
  // archive without members begins.
  if (head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06")) return Format::kAnki;
  // Has to come before the search for a NUL below: plain letters in UTF-16 or UTF-32 contain zero
  // bytes, and such a deck would be called unknown.
  if (const win::TextEncoding wide = win::DetectTextEncoding(head);
      wide != win::TextEncoding::kBytes) {
    // Only whole code units of the head: the file goes on after it.
    const std::size_t unit =
        wide == win::TextEncoding::kUtf32LittleEndian || wide == win::TextEncoding::kUtf32BigEndian
            ? 4
            : 2;
    std::string text;
    // The division rounds down to whole units: 4095 bytes of UTF-16 become 4094. The head may
    // still end between the halves of a surrogate pair; as the opening of the text is what
    // matters, the return value is not looked at.
    WideTextToUtf8(head.substr(0, head.size() / unit * unit), wide, text);
    if (StartsXml(text)) return Format::kKvtml;
    if (extension == ".rcq" || StartsQuestionFile(text)) return Format::kQuestionFile;
    return Format::kDelimited;
  }
  std::string_view text = head;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (StartsXml(text)) return Format::kKvtml;
  // The .rcq extension is enough without a section header, but XML content has already won over it
  // above.
  if (extension == ".rcq" || StartsQuestionFile(text)) return Format::kQuestionFile;
  // The extension speaks only where the content does not: a package or an XML file that is
  // not one is reported by its own reader.
  if (extension == ".apkg" || extension == ".colpkg") return Format::kAnki;
  if (extension == ".kvtml") return Format::kKvtml;
  if (text.find('\0') != std::string_view::npos) return Format::kUnknown;
  return Format::kDelimited;
}

// The directory of the input is dropped, so the name is relative to the working directory:
// "/decks/french.csv" gives "french.rcq" and "notes.rcq" gives "notes-utf8.rcq". A name whose only
// dot comes first is kept whole, as in ".csv.rcq".
std::string DefaultOutputName(std::string_view input, Format format) {
  const std::size_t slash = input.rfind('/');
  std::string base(slash == std::string_view::npos ? input : input.substr(slash + 1));
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  if (base.empty()) base = "deck";
  // A question file converted beside itself must not take its own name.
  return base + (format == Format::kQuestionFile ? "-utf8.rcq" : ".rcq");
}

std::string Summary(std::size_t questions, const std::vector<std::string>& files,
                    const Counts& counts) {
  std::string names;
  if (files.size() > 3) {
    // A long deck gives many files; their names follow one pattern.
    names = Formatted(P_("%s to %s (%zu file)", "%s to %s (%zu files)", files.size()),
                      files.front().c_str(), files.back().c_str(), files.size());
  } else {
    for (std::size_t i = 0; i < files.size(); ++i) names += (i == 0 ? "" : ", ") + files[i];
  }
  // Each note a whole phrase with its count, for the plural forms of every language.
  std::string out =
      Formatted(P_("%zu question written to %s", "%zu questions written to %s", questions),
                questions, names.c_str());
  std::vector<std::string> notes;
  auto note = [&notes](std::size_t n, const char* one, const char* many) {
    if (n > 0) notes.push_back(Formatted(P_(one, many, n), n));
  };
  note(counts.emptyCards, NP_("%zu card skipped (empty)", "%zu cards skipped (empty)"));
  note(counts.oneSidedCards,
       NP_("%zu card skipped (one side empty)", "%zu cards skipped (one side empty)"));
  note(counts.questionsCut,
       NP_("%zu question cut to 1023 bytes", "%zu questions cut to 1023 bytes"));
  note(counts.answersCut, NP_("%zu answer cut to 1023 bytes", "%zu answers cut to 1023 bytes"));
  note(counts.mediaDropped,
       NP_("%zu sound or image reference dropped", "%zu sound or image references dropped"));
  note(counts.lineBreaksJoined, NP_("%zu entry with line breaks joined by \" / \"",
                                    "%zu entries with line breaks joined by \" / \""));
  note(counts.valuesProtected, NP_("%zu entry quoted or guarded to show as written",
                                   "%zu entries quoted or guarded to show as written"));
  if (counts.windows1252) notes.push_back(_("bytes that are not UTF-8 read as Windows-1252"));
  if (counts.schedules) {
    notes.push_back(Formatted(_("review states: %zu from FSRS, %zu from due dates and intervals, "
                                "%zu new"),
                              static_cast<std::size_t>(counts.fsrsStates),
                              static_cast<std::size_t>(counts.intervalStates),
                              static_cast<std::size_t>(counts.newCards)));
  }
  note(counts.gradesLogged,
       NP_("%zu grade carried into the review log", "%zu grades carried into the review log"));
  note(counts.gradesBeyondLimit, NP_("%zu grade of the deck's log left out (too many)",
                                     "%zu grades of the deck's log left out (too many)"));
  // The semicolon before the notes is punctuation of the language (French sets it apart).
  for (std::size_t i = 0; i < notes.size(); ++i) out += (i == 0 ? _("; ") : ", ") + notes[i];
  return out;
}

ImportResult RunImport(const ImportOptions& options) {
  const std::string& input = options.input;
  // The input is opened once and read once: a pipe or a FIFO (cat deck.csv | ... /dev/stdin)
  // cannot be read again, so its format is told from the bytes read for the deck itself.
  // Without blocking: opening a FIFO that no program writes to would wait for one for ever.
  const Descriptor fd(open(input.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return Failure(input, {"", std::strerror(errno)});
  struct stat inputStatus {};
  if (fstat(fd.get(), &inputStatus) != 0) return Failure(input, {"", std::strerror(errno)});
  if (S_ISDIR(inputStatus.st_mode)) return Failure(input, {"", _("is a directory")});
  const bool seekable = S_ISREG(inputStatus.st_mode);
  const bool fifo = S_ISFIFO(inputStatus.st_mode);
  if (!fifo) {
    // A terminal or another device is read at its own pace.
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
      return Failure(input, {"", std::strerror(errno)});
  }
  auto tooLarge = [&]() {
    if (errno == ETIMEDOUT)
      return Failure(input, {"", Formatted(_("a FIFO that no program opened for writing within %d "
                                             "seconds; nothing read"),
                                           kFifoWriterSeconds)});
    return Failure(input, {"", errno == EFBIG ? Formatted(_("larger than %s"), kMaxDeckText)
                                              : std::string(std::strerror(errno))});
  };

  std::string bytes;
  std::string head;
  if (seekable) {
    head.resize(4096);
    ssize_t n;
    do {
      n = pread(fd.get(), head.data(), head.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Failure(input, {"", std::strerror(errno)});
    head.resize(static_cast<std::size_t>(n));
  } else {
    if (!(fifo ? ReadFifo(fd.get(), kMaxDeckBytes, bytes)
               : ReadAll(fd.get(), kMaxDeckBytes, bytes)))
      return tooLarge();
    head = bytes.substr(0, 4096);
  }
  const Format format = DetectFormat(head, input);
  if (format == Format::kUnknown)
    return Failure(input, {"", _("unknown format: not tab- or comma-separated text, KVTML or an "
                                 "Anki package")});
  if (options.languagesGiven && format != Format::kKvtml) {
    ImportResult result = Failure(
        input, {"", Formatted(_("--from and --to apply to KVTML decks only, and this is %s"),
                              FormatName(format))});
    result.status = 2;
    return result;
  }
  if (options.separator != 0 && format != Format::kDelimited) {
    ImportResult result = Failure(
        input, {"", Formatted(_("--separator applies to separated text only, and this is %s"),
                              FormatName(format))});
    result.status = 2;
    return result;
  }
  const std::string output =
      options.output.empty() ? DefaultOutputName(input, format) : options.output;

  Deck deck;
  std::optional<ImportError> error;
  if (format == Format::kAnki) {
    error = seekable ? ReadAnkiPackage(fd.get(), deck, options.progress)
                     : ReadAnkiPackageBytes(bytes, deck, options.progress);
  } else {
    if (seekable && !ReadAll(fd.get(), kMaxDeckBytes, bytes)) return tooLarge();
    if (format == Format::kQuestionFile)
      return ConvertQuestionFile(options, inputStatus, bytes, output);
    Languages languages = options.languages;
    languages.given = options.languagesGiven;
    error = format == Format::kKvtml ? ReadKvtml(bytes, languages, deck)
                                     : ReadDelimited(bytes, ExtensionOf(input), options.separator,
                                                     deck, options.progress);
  }
  if (error) return Failure(input, *error);

  const Counts& c = deck.counts;
  if (c.beyondLimit > 0)
    return Failure(input, {"", Formatted(_("more than %zu cards (%zu), which would make more than "
                                           "%zu question files; refused, nothing written"),
                                         kMaxCards, kMaxCards + c.beyondLimit,
                                         kMaxCards / kQuestionsPerFile)});
  if (deck.cards.empty()) {
    if (c.oneSidedCards > 0)
      return Failure(input, {"", Formatted(P_("no card has both a question and an answer (%zu "
                                              "card has one side only); nothing written",
                                              "no card has both a question and an answer (%zu "
                                              "cards have one side only); nothing written",
                                              c.oneSidedCards),
                                           c.oneSidedCards)});
    if (c.emptyCards > 0) {
      return Failure(input,
                     {"", Formatted(P_("no cards (%zu empty card); nothing written",
                                       "no cards (%zu empty cards); nothing written", c.emptyCards),
                                    c.emptyCards)});
    }
    return Failure(input, {"", _("no cards; nothing written")});
  }
  if (deck.cards.size() == 1)
    return Failure(input, {deck.cards[0].where,
                           _("the only card; a question file needs at least two questions "
                             "(the drill's default range is 1 to 3); nothing written")});

  ImportResult result;
  result.counts = deck.counts;
  std::vector<QuestionFile> files;
  std::string problem;
  if (!MakeQuestionFiles(deck.cards, output, result.counts, files, problem)) {
    result.status = 1;
    result.message = problem;
    return result;
  }
  if (!WriteFiles(files, inputStatus, options.force, result)) return result;
  result.message = Summary(result.questions, result.written, result.counts);
  return result;
}

}  // namespace recallix::import
