#include "util/language.h"

#include <cstdlib>

namespace recallix {

namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// The language part of a locale name: "de" of "de_AT.UTF-8@euro".
std::string_view LanguageOf(std::string_view entry) {
  return entry.substr(0, entry.find_first_of("_.@"));
}

bool IsCLocale(std::string_view language) { return language == "C" || language == "POSIX"; }

}  // namespace

LocaleVariables LocaleFromEnvironment() {
  return {std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
          std::getenv("LANG")};
}

std::string MessageLanguage(const LocaleVariables& locale,
                            std::span<const std::string_view> shipped) {
  const char* name = IsSet(locale.lcAll)        ? locale.lcAll
                     : IsSet(locale.lcMessages) ? locale.lcMessages
                                                : locale.lang;
  if (!IsSet(name) || IsCLocale(LanguageOf(name))) return {};
  // The locale itself closes the list: LANGUAGE entries that are not shipped fall back to it.
  std::string preferences = IsSet(locale.language) ? locale.language : "";
  preferences.append(":").append(name);
  std::string_view rest = preferences;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    rest = colon == rest.npos ? std::string_view() : rest.substr(colon + 1);
    const std::string_view language = LanguageOf(entry);
    if (language.empty()) continue;
    if (language == "en" || IsCLocale(language)) return {};
    for (std::string_view s : shipped) {
      if (s == language) return std::string(s);
    }
  }
  return {};
}

}  // namespace recallix
