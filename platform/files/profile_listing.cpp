/*
 * Turns a profile file on disk into numbered lines that show what a lookup would use and what it
 * would pass over. The file is read whole into the listing, and the parser indexes a copy of those
 * bytes. A separate scan finds where lines start, which converts the parser's byte offsets into
 * line numbers. The last pass walks the line numbers and merges the parsed headers and entries
 * with the leftover lines, so the result is in file order.
 */
#include "platform/files/profile_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/files/profile_format.h"

namespace win {

namespace {

using profile_detail::KeySpan;
using profile_detail::ParsedProfile;
using profile_detail::SectionSpan;
using profile_detail::TrimBlanks;

// Reads the whole regular file; false with errno set when it cannot be read.
bool ReadFile(const char* fileName, std::string& bytes) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, since the file type is only
  // checked afterwards.
  const int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && st.st_size > static_cast<off_t>(kMaxProfileFileSize)) {
    errno = EFBIG;
    ok = false;
  }
  char chunk[65536];
  while (ok) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
    // The file can grow after fstat, so the limit is checked again on what was really read.
    if (bytes.size() > kMaxProfileFileSize) {
      errno = EFBIG;
      ok = false;
    }
  }
  // close() may overwrite errno, which the caller reads.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

// The offset at which each line starts; a line ends at LF, CR LF or a lone CR.
std::vector<std::uint32_t> LineStarts(std::string_view bytes) {
  std::vector<std::uint32_t> starts{0};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Steps onto the LF so that the pair counts once: "a\r\nb" gives starts 0 and 3.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    // An ending at the very end opens no further line: "a\n" has one start.
    if ((bytes[i] == '\n' || bytes[i] == '\r') && i + 1 < bytes.size()) {
      starts.push_back(static_cast<std::uint32_t>(i + 1));
    }
  }
  return starts;
}

}  // namespace

INT16 ProfileLineInt(const ProfileLine& line) {
  return profile_detail::ProfileTextToInt(line.value);
}

ProfileListing ListProfile(const char* fileName) {
  ProfileListing listing;
  listing.state = GetProfileFileState(fileName);
  if (listing.state != ProfileFileState::kFile) return listing;
  if (!ReadFile(fileName, listing.bytes)) {
    listing.error = errno;
    listing.bytes.clear();
    return listing;
  }
  const ParsedProfile parsed(listing.bytes);
  const std::string_view bytes = parsed.Bytes();
  const std::vector<std::uint32_t> starts = LineStarts(bytes);
  auto lineOf = [&starts](std::uint32_t offset) {
    return static_cast<std::uint32_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                      starts.begin());
  };
  auto slice = [bytes](std::uint32_t begin, std::uint32_t end) {
    return std::string(bytes.substr(begin, end - begin));
  };

  // Headers and entries as the parser found them, each on the line that holds its name.
  std::vector<ProfileLine> known;
  for (const SectionSpan& section : parsed.Sections()) {
    ProfileLine header;
    header.kind = ProfileLineKind::kSection;
    header.number = lineOf(section.nameBegin);
    header.section = slice(section.nameBegin, section.nameEnd);
    header.sectionLine = header.number;
    // Compares addresses, not names: a repeated section finds the earlier header and so is not
    // read.
    header.read = parsed.FindSection(header.section) == &section;
    known.push_back(header);
    for (std::uint32_t k = section.firstKey; k < section.endKey; ++k) {
      const KeySpan& key = parsed.Keys()[k];
      ProfileLine entry;
      entry.kind = ProfileLineKind::kEntry;
      entry.number = lineOf(key.valueBegin - 1);  // The '='.
      entry.section = header.section;
      entry.sectionLine = header.number;
      entry.key = slice(key.nameBegin, key.nameEnd);
      entry.value = std::string(parsed.ValueOf(key));
      entry.read = header.read && parsed.FindKey(section, entry.key) == &key;
      known.push_back(std::move(entry));
    }
  }

  // Every other line that holds more than blanks or a comment is one the service ignores.
  std::size_t next = 0;
  // Points into `known`, which must not grow from here on.
  const ProfileLine* current = nullptr;
  for (std::uint32_t number = 1; number <= starts.size(); ++number) {
    if (next < known.size() && known[next].number == number) {
      while (next < known.size() && known[next].number == number) {
        if (known[next].kind == ProfileLineKind::kSection) current = &known[next];
        listing.lines.push_back(known[next++]);
      }
      continue;
    }
    const std::uint32_t begin = number == 1 ? parsed.ContentBegin() : starts[number - 1];
    std::uint32_t end = number < starts.size() ? starts[number] : bytes.size();
    while (end > begin && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r')) --end;
    const std::string_view text = TrimBlanks(bytes.substr(begin, end - begin));
    if (text.empty() || text.front() == ';') continue;
    ProfileLine ignored;
    ignored.number = number;
    if (current != nullptr) {
      ignored.section = current->section;
      ignored.sectionLine = current->number;
    }
    // Taken from the untrimmed range, so the line's own blanks are kept.
    ignored.value = slice(begin, end);
    listing.lines.push_back(std::move(ignored));
  }
  return listing;
}

}  // namespace win
