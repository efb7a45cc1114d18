#include "util/language.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace recallix {

namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// The language part of a locale name: "de" of "de_AT.UTF-8@euro".
std::string_view LanguageOf(std::string_view entry) {
  return entry.substr(0, entry.find_first_of("_.@"));
}

bool IsCLocale(std::string_view language) { return language == "C" || language == "POSIX"; }

constexpr char kDomain[] = "recallix";
bool g_catalogueInUse = false;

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

void UseMessageCatalogue() {
  const std::string language = MessageLanguage(LocaleFromEnvironment());
  g_catalogueInUse = false;
  if (language.empty()) return;
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const std::filesystem::path catalogues =
      (executable.parent_path() / ".." / "share" / "locale").lexically_normal();
  // gettext reads LANGUAGE only outside the C locale: a locale the system has not installed
  // falls back to C, and is replaced by C.UTF-8, whose messages LANGUAGE can then choose.
  const char* messages = std::setlocale(LC_MESSAGES, "");
  if (messages == nullptr || IsCLocale(LanguageOf(messages))) {
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  // The language chosen here, not whatever gettext would make of the variables on its own.
  ::setenv("LANGUAGE", language.c_str(), 1);
  ::bindtextdomain(kDomain, catalogues.c_str());
  // The texts are UTF-8 whatever the character set of the locale, as every output is.
  ::bind_textdomain_codeset(kDomain, "UTF-8");
  g_catalogueInUse = true;
}

const char* Translated(const char* text) {
  return g_catalogueInUse && text != nullptr && *text != '\0' ? ::dgettext(kDomain, text) : text;
}

const char* TranslatedPlural(const char* singular, const char* plural, unsigned long count) {
  if (g_catalogueInUse) return ::dngettext(kDomain, singular, plural, count);
  return count == 1 ? singular : plural;
}

std::string Formatted(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace recallix
