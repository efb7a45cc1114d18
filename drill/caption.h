// The caption of the question and answer dialogs: the program's title and the open file.
#pragma once

#include <cstddef>
#include <string>

namespace recallix {

/// The most characters the caption holds when the file's name allows it.
inline constexpr std::size_t kCaptionSize = 101;

/// "Recallix [tm] 2.0 - [<path>]". A path too long for kCaptionSize characters keeps its
/// file name whole and as many of its last folders as fit, the rest given as "..."
/// (" - [.../school/spanish.rcq]"). A name too long even for that stands whole after
/// ".../", beyond kCaptionSize: the name is what tells the user which file is drilled.
std::string DrillCaption(const char* fileName);

}  // namespace recallix
