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

/// Sets up the translation of a command-line program's messages through gettext, in the
/// language MessageLanguage chooses, from the catalogues installed with the program
/// (share/locale beside the folder of the executable, /usr/share/locale for /usr/bin). Only
/// the messages change: numbers, character classes and collation stay those of the C locale,
/// which the readers of question files rely on. A locale that is not installed on the system
/// still chooses its language. In English nothing is set up, and a language set up before is
/// left. Call at the start of main.
void UseMessageCatalogue();

/// `text` (English, as marked N_ or _) in the language set up, or `text` itself. A format
/// stays a format for the same arguments.
const char* Translated(const char* text) __attribute__((format_arg(1)));

/// The form of `singular` or `plural` (English, marked P_) for `count`, in the language set up.
const char* TranslatedPlural(const char* singular, const char* plural, unsigned long count)
    __attribute__((format_arg(1))) __attribute__((format_arg(2)));

/// printf into a string: for the translated formats of the command-line programs.
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace recallix
