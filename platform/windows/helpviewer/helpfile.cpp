/*
 * Turns the name of a help file into a document of an introduction and titled topics, or into a
 * message that can be shown to the user. LoadHelp looks the name up through FindHelpFile, reads
 * the file up to a size limit and passes the bytes to ParseHelp. The lookup and the "Looked for"
 * list both come from Candidates, so the message names the very paths that were tried. No state is
 * kept between calls.
 */
#include "platform/windows/helpviewer/helpfile.h"

#include <fstream>

namespace win::help {

namespace fs = std::filesystem;

std::vector<fs::path> SearchDirectories(const fs::path& currentDirectory,
                                        const fs::path& executableDirectory) {
  // The order is the priority, as the first match wins. The ".." is folded by text alone:
  // /opt/app/bin gives /opt/app/share/recallix.
  return {currentDirectory, executableDirectory,
          (executableDirectory / ".." / "share" / "recallix").lexically_normal()};
}

namespace {

bool HasDirectoryPart(const fs::path& name) { return name.has_parent_path() || name.is_absolute(); }

// The places a name is looked for, in order.
std::vector<fs::path> Candidates(std::string_view name, const std::vector<fs::path>& directories) {
  const fs::path file{std::string(name)};
  std::vector<fs::path> candidates;
  // Also guards the front() below, which needs at least one directory.
  if (name.empty() || directories.empty()) return candidates;
  if (HasDirectoryPart(file)) {
    // A name with a directory part is tried against the first directory only. An absolute name
    // replaces that directory when joined, so it stands as given.
    candidates.push_back(directories.front() / file);
  } else {
    for (const fs::path& directory : directories) candidates.push_back(directory / file);
  }
  return candidates;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == line.npos; }

// The result points into the argument, so it must be copied before that text goes away.
std::string_view TrimBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Joins the lines, leaving out blank lines at the start and the end.
std::string JoinTrimmed(const std::vector<std::string>& lines) {
  std::size_t begin = 0;
  // Blank lines inside stay: "", "a", "", "b", " " gives begin 1 and end 4, hence "a\n\nb". If all
  // are blank the two meet and the text is empty.
  std::size_t end = lines.size();
  while (begin < end && IsBlank(lines[begin])) ++begin;
  while (end > begin && IsBlank(lines[end - 1])) --end;
  std::string text;
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin) text += '\n';
    text += lines[i];
  }
  return text;
}

std::string WithoutControlCharacters(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8, are not taken for negative values and
    // dropped. The carriage return of a CRLF line end does go here.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::optional<fs::path> FindHelpFile(std::string_view name,
                                     const std::vector<fs::path>& directories) {
  for (const fs::path& candidate : Candidates(name, directories)) {
    // With an error code the check does not throw: a path that cannot be examined is passed over
    // for the next.
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

Document ParseHelp(std::string_view text) {
  std::vector<std::string> introduction;
  std::vector<std::pair<std::string, std::vector<std::string>>> topics;
  std::vector<std::string>* current = &introduction;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line = WithoutControlCharacters(text.substr(pos, end - pos));
    pos = end + 1;
    // "# Keys" opens a topic, while "## Keys" or a "# " followed by blanks remains ordinary text.
    if (line.size() > 2 && line[0] == '#' && line[1] == ' ' && !IsBlank(line.substr(2))) {
      topics.push_back({std::string(TrimBlanks(std::string_view(line).substr(2))), {}});
      // Adding a topic can move the others in memory, so this pointer must be set anew after each
      // push_back.
      current = &topics.back().second;
      continue;
    }
    current->push_back(std::move(line));
  }
  Document document;
  document.introduction = JoinTrimmed(introduction);
  for (const auto& [name, lines] : topics) document.topics.push_back({name, JoinTrimmed(lines)});
  return document;
}

LoadResult LoadHelp(std::string_view name, const std::vector<fs::path>& directories) {
  LoadResult result;
  const std::optional<fs::path> file = FindHelpFile(name, directories);
  if (!file) {
    result.message = "Cannot find the help file \"" + std::string(name) + "\".";
    const std::vector<fs::path> candidates = Candidates(name, directories);
    if (!candidates.empty()) result.message += "\n\nLooked for:";
    for (const fs::path& candidate : candidates) {
      result.message += "\n  " + candidate.lexically_normal().string();
    }
    return result;
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in.is_open()) {
    result.message = "Cannot read the help file " + file->string() + ".";
    return result;
  }
  // One byte more than the limit is enough to tell a file that is too large.
  std::string text(kMaxHelpFileSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets only the end and fail flags, which is the normal case;
  // gcount then tells its real length.
  if (in.bad()) {
    result.message = "Cannot read the help file " + file->string() + ".";
    return result;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxHelpFileSize) {
    result.message = "The help file " + file->string() + " is too large to show.";
    return result;
  }
  result.found = true;
  result.document = ParseHelp(text);
  return result;
}

}  // namespace win::help
