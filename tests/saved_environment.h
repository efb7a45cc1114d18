// Environment variables a test changes, put back as they were when its scope ends, also when
// an assertion ends the test early: the tests after it in the same process see them unchanged.
#pragma once

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace recallix::testing {

class SavedEnvironment {
 public:
  explicit SavedEnvironment(std::span<const char* const> names)
      : names_(names.begin(), names.end()) {
    for (const char* name : names_) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~SavedEnvironment() {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (saved_[i]) {
        ::setenv(names_[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(names_[i]);
      }
    }
  }
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;

 private:
  std::vector<const char*> names_;
  std::vector<std::optional<std::string>> saved_;
};

}  // namespace recallix::testing
