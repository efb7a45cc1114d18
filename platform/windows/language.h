// The language the windows speak. The program's texts stay English in the code; the windowing
// layer shows each one through the catalogue of the language in use, where it has a
// translation: dialog templates (captions and labels), menus and message boxes. Texts the
// program sets at run time (questions, answers, file names) are shown as they are.
#pragma once

#include <string>

namespace win {

/// Uses the language the user's locale chooses (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as
/// recallix::MessageLanguage reads them). Called once the application object exists.
void UseLocaleLanguage();

/// Shows the program's texts in `language` ("de", "fr", "es"; "" for English) from now on,
/// with Qt's own texts (the buttons of a message box, the file dialog) in the same language.
/// Returns 0, and leaves every text English, when the program has no catalogue for it.
bool SetDisplayLanguage(const std::string& language);

/// The language in use: "" for English.
const std::string& DisplayLanguage();

/// `text` (English, UTF-8) as the user is shown it: its translation in the language in use,
/// or the text itself.
std::string DisplayText(const char* text);

/// The form of `singular` or `plural` (English, UTF-8, marked NP_) for `count`, translated in
/// the language in use by its plural rules; in English `singular` for 1, else `plural`.
std::string DisplayPlural(const char* singular, const char* plural, unsigned long count);

/// Whether `text` has a translation in the language in use (never, in English).
bool HasTranslation(const char* text);

/// Whether the windows are laid out right to left, as for a language written so.
bool IsRightToLeftLayout();

/// The moment `unixSeconds` (UTC) in local time as the user's locale writes a date and a time
/// (LC_TIME, else LC_ALL or LANG), in its short form, as UTF-8: one piece whose blanks are
/// no-break spaces, so that no line ever breaks between the date and the time.
std::string LocalDateTimeText(long long unixSeconds);

}  // namespace win
