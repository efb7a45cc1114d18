#include "drill/caption.h"

#include <string_view>

namespace recallix {

namespace {

constexpr std::string_view kPrefix = "Recallix [tm] 2.0 - [";
constexpr std::string_view kSuffix = "]";
constexpr std::string_view kElided = "...";

}  // namespace

std::string DrillCaption(const char* fileName) {
  const std::string_view path = fileName ? fileName : "";
  const std::size_t room = kCaptionSize - kPrefix.size() - kSuffix.size();
  std::string shown;
  if (path.size() <= room) {
    shown = path;
  } else {
    // Whole folders only, from the name backwards: a cut folder name would name another
    // folder, and could split a character of several bytes.
    std::size_t start = path.rfind('/');
    if (start == std::string_view::npos) start = 0;
    for (;;) {
      if (start == 0) break;
      const std::size_t previous = path.rfind('/', start - 1);
      if (previous == std::string_view::npos) break;
      if (kElided.size() + (path.size() - previous) > room) break;
      start = previous;
    }
    shown = std::string(kElided) + std::string(path.substr(start));
  }
  return std::string(kPrefix) + shown + std::string(kSuffix);
}

}  // namespace recallix
