// The locales the file writers and readers are tested under, made by the build into a folder
// of its own (RECALLIX_TEST_LOCPATH, given to the C library as LOCPATH), so that no test
// depends on the locales a machine has generated: the decimal comma (de, fr, es, ru), Arabic
// (ar_EG) and Turkish, whose I and i fold to a dotless ı and a dotted İ.
#pragma once

#include <array>
#include <clocale>
#include <cstdlib>
#include <string>

#include "saved_environment.h"

namespace recallix::testing {

/// Why a locale failed to load.
inline constexpr const char* kNotMade =
    " was not made by the build (localedef needs Debian's locales package, which ./build.sh test "
    "installs)";

inline constexpr std::array<const char*, 6> kTestLocales = {
    "de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8", "ar_EG.UTF-8", "tr_TR.UTF-8"};

/// LOCPATH naming the build's locales for the scope: a program started now finds them.
class TestLocalePath {
 public:
  TestLocalePath() { ::setenv("LOCPATH", RECALLIX_TEST_LOCPATH, 1); }

 private:
  static constexpr std::array<const char*, 1> kNames = {"LOCPATH"};
  const SavedEnvironment saved_{kNames};
};

/// The C library's locale, every category, set to `name` for the scope, as the windowing
/// library sets it from the environment when the program starts; the one before put back.
class CLibraryLocale {
 public:
  explicit CLibraryLocale(const char* name) : before_(std::setlocale(LC_ALL, nullptr)) {
    loaded_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~CLibraryLocale() { std::setlocale(LC_ALL, before_.c_str()); }
  CLibraryLocale(const CLibraryLocale&) = delete;
  CLibraryLocale& operator=(const CLibraryLocale&) = delete;
  /// False when the locale could not be loaded (the build did not make it).
  bool Loaded() const { return loaded_; }

 private:
  const TestLocalePath path_;
  const std::string before_;
  bool loaded_ = false;
};

}  // namespace recallix::testing
