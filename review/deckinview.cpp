/*
 * One function-local static holds the file name, so setter and getter share it throughout the
 * process.
 */
#include "review/deckinview.h"

#include <utility>

namespace recallix::review {

namespace {
std::string& Shown() {
  static std::string fileName;
  return fileName;
}
}  // namespace

void SetDeckInView(std::string fileName) { Shown() = std::move(fileName); }

const std::string& DeckInView() { return Shown(); }

}  // namespace recallix::review
