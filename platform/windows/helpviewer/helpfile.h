// The help file: where the viewer finds it and how its text divides into topics.
//
// Format: UTF-8 text. A line that begins with "# " followed by a name opens a topic with that
// name; the lines up to the next such line are the topic's text. Lines before the first topic
// introduce the index. Every other line is shown exactly as written: nothing else in the file
// is markup, so "<b>", "&" or "*" are just characters. Line breaks are kept (write paragraphs
// as short lines with a blank line between them); CR LF line ends read like LF; control
// characters other than tabs are dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win::help {

/// A help file larger than this is not shown: a manual is a few kilobytes, and the limit keeps
/// a wrong file from filling the viewer's memory.
constexpr std::uintmax_t kMaxHelpFileSize = std::uintmax_t{1} << 20;

/// The program's manual, which the viewer opens when it is given no file name.
constexpr const char* kProgramManual = "RECALX20.HLP";

struct Topic {
  std::string name;
  std::string text;  ///< Without blank lines at its start and end.
};

struct Document {
  std::string introduction;  ///< The text before the first topic.
  std::vector<Topic> topics;
};

/// The directories searched for a help file, in order: `currentDirectory`, then
/// `executableDirectory`, then the installed data directory
/// `executableDirectory`/../share/recallix.
std::vector<std::filesystem::path> SearchDirectories(
    const std::filesystem::path& currentDirectory,
    const std::filesystem::path& executableDirectory);

/// The first regular file called `name` in `directories`, in their order; with a `language`
/// ("de"), each directory offers its translation `language`/`name` before `name` itself. A
/// name with a directory part (or an absolute one) is not searched for: it is taken as it
/// stands, relative to the first directory. Empty when nothing is found or the name is empty.
std::optional<std::filesystem::path> FindHelpFile(
    std::string_view name, const std::vector<std::filesystem::path>& directories,
    std::string_view language = {});

/// Splits the text of a help file into its introduction and topics (see the format above).
Document ParseHelp(std::string_view text);

struct LoadResult {
  bool found = false;  ///< The file was found, read and parsed.
  Document document;
  std::string message;  ///< When not found: what the viewer tells the user instead.
};

/// Finds `name` in `directories` (in `language`, as FindHelpFile does), reads and parses it. A
/// file that is missing, unreadable or too large yields a message, in the language of the
/// program's messages, that names the file and, when missing, the places searched.
LoadResult LoadHelp(std::string_view name, const std::vector<std::filesystem::path>& directories,
                    std::string_view language = {});

}  // namespace win::help
