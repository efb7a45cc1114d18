// Which language the program speaks, from the user's locale, for the drill and the programs
// beside it alike.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace recallix {

/// The languages the program ships a translation for, besides English, its source.
inline constexpr std::string_view kShippedLanguages[] = {"de", "fr", "es"};

/// The locale variables as the environment gives them; null or empty for unset.
struct LocaleVariables {
  const char* language = nullptr;    ///< LANGUAGE: a colon-separated list of preferences.
  const char* lcAll = nullptr;       ///< LC_ALL
  const char* lcMessages = nullptr;  ///< LC_MESSAGES
  const char* lang = nullptr;        ///< LANG
};

/// The variables of this process's environment.
LocaleVariables LocaleFromEnvironment();

/// The language of the program's texts: one of `shipped`, or "" for English. The locale is the
/// first of LC_ALL, LC_MESSAGES and LANG that is set; when it is C or POSIX (or none is set)
/// the program speaks English and LANGUAGE is not read, as gettext does. Otherwise the
/// entries of LANGUAGE are tried in order, then the locale itself; each entry is a language
/// with optional territory, codeset and modifier ("de", "fr_CA.UTF-8", "es_ES@euro"). English,
/// C or POSIX among them ends the search in English; an entry not shipped is passed over.
std::string MessageLanguage(const LocaleVariables& locale,
                            std::span<const std::string_view> shipped = kShippedLanguages);

}  // namespace recallix
