/*
 * Keeps one process-wide pair of Qt translators and looks the program's texts up in it.
 * SetDisplayLanguage replaces the pair, and the lookup functions then read it on each call, so
 * text fetched earlier keeps its old language. A lookup that finds nothing falls back to the
 * English text passed in.
 */
#include "platform/windows/language.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <memory>

#include "platform/windows/qtbridge.h"
#include "util/language.h"

namespace win {

namespace {

// `language` is non-empty only while `program` is loaded; `qt` may be null even then.
struct Catalogues {
  std::string language;
  std::unique_ptr<QTranslator> program;
  std::unique_ptr<QTranslator> qt;
};

Catalogues& TheCatalogues() {
  static Catalogues catalogues;
  return catalogues;
}

void Remove(std::unique_ptr<QTranslator>& translator) {
  if (translator) QCoreApplication::removeTranslator(translator.get());
  translator.reset();
}

}  // namespace

void UseLocaleLanguage() {
  SetDisplayLanguage(recallix::MessageLanguage(recallix::LocaleFromEnvironment()));
}

bool SetDisplayLanguage(const std::string& language) {
  Catalogues& c = TheCatalogues();
  Remove(c.program);
  Remove(c.qt);
  // Cleared before the load is tried, so a failed load leaves the state for English, not the
  // previous language.
  c.language.clear();
  if (language.empty()) return true;
  auto program = std::make_unique<QTranslator>();
  // The catalogues are built into the program, so it needs no file to speak its language.
  if (!program->load(QStringLiteral(":/recallix/translations/recallix_%1.qm")
                         .arg(QString::fromStdString(language)))) {
    return false;
  }
  // Qt keeps the raw pointer; moving the unique_ptr afterwards does not move the translator
  // itself.
  QCoreApplication::installTranslator(program.get());
  c.program = std::move(program);
  // Qt's own texts come from Qt's catalogues where the system has them; without them the
  // standard buttons stay English and everything else is still translated.
  auto qt = std::make_unique<QTranslator>();
  if (qt->load(QStringLiteral("qtbase_%1").arg(QString::fromStdString(language)),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt.get());
    c.qt = std::move(qt);
  }
  c.language = language;
  return true;
}

const std::string& DisplayLanguage() { return TheCatalogues().language; }

QString Translated(const char* text) {
  if (text == nullptr) return {};
  const Catalogues& c = TheCatalogues();
  if (c.program) {
    // The catalogues are gettext's, without contexts: a text is its own key.
    const QString found = c.program->translate("", text);
    // An empty result means the catalogue has no entry for the text.
    if (!found.isEmpty()) return found;
  }
  return ToQString(text);
}

std::string DisplayText(const char* text) { return Translated(text).toStdString(); }

std::string DisplayPlural(const char* singular, const char* plural, unsigned long count) {
  const Catalogues& c = TheCatalogues();
  if (c.program && singular != nullptr) {
    // The count is capped before the cast so that it fits an int: 5000000 is looked up as 999999.
    // The plural form is therefore chosen for the capped number.
    const QString found =
        c.program->translate("", singular, nullptr, static_cast<int>(std::min(count, 999999ul)));
    if (!found.isEmpty()) return found.toStdString();
  }
  // English tests the uncapped count, so 0 takes the plural.
  return count == 1 ? singular : plural;
}

bool HasTranslation(const char* text) {
  const Catalogues& c = TheCatalogues();
  return text != nullptr && c.program && !c.program->translate("", text).isEmpty();
}

bool IsRightToLeftLayout() { return QGuiApplication::isRightToLeft(); }

std::string LocalDateTimeText(long long unixSeconds) {
  const QDateTime local = QDateTime::fromSecsSinceEpoch(unixSeconds).toLocalTime();
  // The format follows the system locale, not the language set through SetDisplayLanguage.
  QString text = QLocale::system().toString(local, QLocale::ShortFormat);
  for (QChar& c : text) {
    if (c == QLatin1Char(' ')) c = QChar(0x00A0);
  }
  return text.toStdString();
}

}  // namespace win
