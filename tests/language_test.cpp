// The program in the student's language: the language the locale chooses, a translation of
// every text of the program in each language shipped, and the windows that show them while
// the program itself keeps its English texts.
#include "platform/windows/language.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "drill/drilldialogs.h"
#include "drill/drillmessages.h"
#include "drill_fixture.h"
#include "platform/windows/owl.h"
#include "platform/windows/resource.h"
#include "platform/windows/testseam.h"
#include "platform/windows/user.h"
#include "questionfile/openfile.h"
#include "resources/resources.h"
#include "util/language.h"

namespace recallix {
namespace {

struct LocaleCase {
  const char* language;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* expected;
};

TEST(MessageLanguage, FollowsTheLocaleVariablesAsGettextDoes) {
  const LocaleCase cases[] = {
      {nullptr, nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de"},
      {nullptr, nullptr, nullptr, "fr_CA.UTF-8", "fr"},
      {nullptr, nullptr, nullptr, "es_ES@euro", "es"},
      {nullptr, nullptr, nullptr, "de", "de"},
      {nullptr, nullptr, nullptr, "it_IT.UTF-8", ""},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", ""},
      // LC_ALL before LC_MESSAGES before LANG; an empty variable counts as unset.
      {nullptr, "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8", "fr"},
      {nullptr, nullptr, "es_ES.UTF-8", "de_DE.UTF-8", "es"},
      {nullptr, "", "es_ES.UTF-8", "de_DE.UTF-8", "es"},
      {nullptr, "C", nullptr, "de_DE.UTF-8", ""},
      // In the C locale LANGUAGE is not read.
      {"de", nullptr, nullptr, nullptr, ""},
      {"de", nullptr, nullptr, "C", ""},
      {"de", nullptr, nullptr, "C.UTF-8", ""},
      {"fr", "POSIX", nullptr, "de_DE.UTF-8", ""},
      // Otherwise LANGUAGE comes first, in its order, passing over what is not shipped; the
      // locale closes the list.
      {"fr:de", nullptr, nullptr, "de_DE.UTF-8", "fr"},
      {"it:es", nullptr, nullptr, "de_DE.UTF-8", "es"},
      {"it", nullptr, nullptr, "de_DE.UTF-8", "de"},
      {"::es_MX:", nullptr, nullptr, "de_DE.UTF-8", "es"},
      {"de", nullptr, nullptr, "en_GB.UTF-8", "de"},
      // English asked for is English, before any language after it.
      {"en:de", nullptr, nullptr, "de_DE.UTF-8", ""},
      {"en_GB", nullptr, nullptr, "fr_FR.UTF-8", ""},
  };
  for (const LocaleCase& c : cases) {
    const LocaleVariables locale{c.language, c.lcAll, c.lcMessages, c.lang};
    EXPECT_EQ(MessageLanguage(locale), c.expected)
        << "LANGUAGE=" << (c.language ? c.language : "-") << " LC_ALL=" << (c.lcAll ? c.lcAll : "-")
        << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "-")
        << " LANG=" << (c.lang ? c.lang : "-");
  }
}

// Every text in the program's resources: captions, labels and menu items.
void CollectMenu(std::span<const win::MenuItemTemplate> items, std::vector<const char*>& texts) {
  for (const win::MenuItemTemplate& item : items) {
    if (item.text) texts.push_back(item.text);
    CollectMenu(item.popup, texts);
  }
}

std::vector<const char*> ResourceTexts() {
  std::vector<const char*> texts;
  const win::ResourceModule& module = *Instance();
  for (const win::DialogTemplate* dialog : module.dialogs) {
    if (dialog->caption && *dialog->caption) texts.push_back(dialog->caption);
    for (const win::ControlTemplate& c : dialog->controls) {
      const bool icon = c.cls == win::ControlClass::Static && (c.style & 0x0F) == win::SS_ICON;
      if (!icon && c.text && *c.text) texts.push_back(c.text);
    }
  }
  for (const win::MenuResource* menu : module.menus) CollectMenu(menu->items, texts);
  return texts;
}

class LanguageTest : public testing::DrillFixture {
 protected:
  void TearDown() override {
    win::SetDisplayLanguage("");
    DrillFixture::TearDown();
  }
};

// The catalogues are checked against the marked texts of the source by the catalogue test;
// this one walks the resources as the program loads them, so a label added to a template
// without its translation fails here too.
TEST_F(LanguageTest, EveryResourceTextHasATranslationInEveryShippedLanguage) {
  for (std::string_view language : kShippedLanguages) {
    ASSERT_TRUE(win::SetDisplayLanguage(std::string(language))) << language;
    for (const char* text : ResourceTexts()) {
      EXPECT_TRUE(win::HasTranslation(text)) << language << ": \"" << text << "\"";
    }
  }
}

TEST_F(LanguageTest, ALanguageWithoutCatalogueLeavesEveryTextEnglish) {
  EXPECT_FALSE(win::SetDisplayLanguage("it"));
  EXPECT_EQ(win::DisplayLanguage(), "");
  EXPECT_EQ(win::DisplayText("Next Question"), "Next Question");
  EXPECT_FALSE(win::HasTranslation("Next Question"));
}

// The dialogs and boxes show the translations; the program reads back the English it wrote,
// and the texts it sets at run time (a question that reads like a label) are shown as given.
TEST_F(LanguageTest, TheWindowsShowTheTranslationsAndTheProgramKeepsItsEnglish) {
  ASSERT_TRUE(win::SetDisplayLanguage("de"));
  seam_.Expect([](win::testing::Modal& m) {
    EXPECT_EQ(m.Caption(), "Über Recallix");
    EXPECT_EQ(m.DisplayedText(1), "Danke");
    EXPECT_EQ(m.ControlText(1), "Thank You");
    m.Click(win::IDOK);
  });
  app_.ExecDialog(new win::TDialog(&main_, "DIALOG_ABOUT"));

  seam_.Expect([](win::testing::Modal& m) {
    EXPECT_EQ(m.DisplayedText(20), "Next Question");
    EXPECT_EQ(m.DisplayedText(1), "Antwort zeigen");
    EXPECT_EQ(m.DisplayedText(21), "Prioritätsliste...");
    m.Click(win::IDOK);
  });
  // The dialog reads the whole entry buffer, as the drill hands it over.
  std::strcpy(OpenFile().QuestionText, "Next Question");
  ShowQuestion(OpenFile().QuestionText, &main_);

  seam_.Expect([](win::testing::Modal& m) {
    EXPECT_EQ(m.Caption(), "Antwort fehlt");
    EXPECT_EQ(m.Text(), kMissingAnswer.text);
    m.Click(win::IDOK);
  });
  win::MessageBox(main_.HWindow, kMissingAnswer);

  // A text the program composes and a message it has no translation for are shown as given.
  seam_.Expect([](win::testing::Modal& m) {
    EXPECT_EQ(m.Caption(), "Not A Text Of The Program");
    m.Click(win::IDOK);
  });
  win::MessageBox(main_.HWindow, "Some text", "Not A Text Of The Program", win::MB_OK);

  // A text composed with a number, and the box's own buttons.
  seam_.Expect([](win::testing::Modal& m) {
    EXPECT_EQ(m.Caption(), "Anwendungsfehler");
    EXPECT_EQ(m.Text().rfind("Fehlercode = ", 0), 0u) << m.Text();
    EXPECT_EQ(m.DisplayedText(win::IDYES), "Ja");
    EXPECT_EQ(m.DisplayedText(win::IDNO), "Nein");
    m.Click(win::IDYES);
  });
  app_.Error(win::EM_INVALIDWINDOW);

  ASSERT_TRUE(win::SetDisplayLanguage(""));
  seam_.Expect([](win::testing::Modal& m) {
    EXPECT_EQ(m.Caption(), "About...Recallix");
    EXPECT_EQ(m.DisplayedText(1), "Thank You");
    m.Click(win::IDOK);
  });
  app_.ExecDialog(new win::TDialog(&main_, "DIALOG_ABOUT"));
}

// A count takes the plural form of its language (French counts 0 as one, German as many).
TEST_F(LanguageTest, ACountTakesThePluralFormOfItsLanguage) {
  constexpr const char* kOne = "%d question: %d enabled, %d on the priority list, %d disabled";
  constexpr const char* kMany = "%d questions: %d enabled, %d on the priority list, %d disabled";
  struct Case {
    const char* language;
    unsigned long count;
    const char* form;
  };
  const Case cases[] = {
      {"", 1, kOne},
      {"", 0, kMany},
      {"de", 1, "%d Frage: %d aktiv, %d auf der Priorit\u00e4tsliste, %d deaktiviert"},
      {"de", 0, "%d Fragen: %d aktiv, %d auf der Priorit\u00e4tsliste, %d deaktiviert"},
      {"fr", 0,
       "%d question : %d active(s), %d dans la liste prioritaire, %d d\u00e9sactiv\u00e9e(s)"},
      {"fr", 2,
       "%d questions : %d active(s), %d dans la liste prioritaire, %d d\u00e9sactiv\u00e9e(s)"},
      {"es", 7, "%d preguntas: %d activa(s), %d en la lista de prioridad, %d desactivada(s)"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(win::SetDisplayLanguage(c.language));
    EXPECT_EQ(win::DisplayPlural(kOne, kMany, c.count), c.form) << c.language << " " << c.count;
  }
}

TEST_F(LanguageTest, TheMenusAreTranslated) {
  struct Case {
    const char* language;
    const char* file;
    const char* open;
  };
  const Case cases[] = {
      {"de", "&Datei", "Ö&ffnen..."},
      {"fr", "&Fichier", "&Ouvrir..."},
      {"es", "&Archivo", "&Abrir..."},
      {"", "&File", "&Open..."},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(win::SetDisplayLanguage(c.language));
    win::TWindow window(nullptr, "Recallix");
    window.Attr.Menu = win::LoadMenu(Instance(), "MENU_MAIN");
    window.Create();
    const std::vector<win::testing::MenuEntry> entries = win::testing::MenuEntries(window.HWindow);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().popup, c.file) << c.language;
    EXPECT_EQ(entries.front().text, c.open) << c.language;
    window.DestroyWindow();
  }
}

}  // namespace
}  // namespace recallix
