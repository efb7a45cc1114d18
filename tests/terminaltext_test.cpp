// Text bound for a terminal: the escaping rule itself, and both command-line programs printing
// a file name and a deck text that carry terminal commands.
#include "util/terminaltext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_run.h"
#include "question_file_fixture.h"

namespace recallix {
namespace {

namespace fs = std::filesystem;

TEST(TerminalText, EscapesEveryControlAndKeepsEveryScript) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain ascii: a/b.rcq", "plain ascii: a/b.rcq"},
      {"\xCE\xB1\xCE\xB2 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE6\x97\xA5\xE6\x9C\xAC "
       "\xF0\x9F\x98\x80",
       "\xCE\xB1\xCE\xB2 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE6\x97\xA5\xE6\x9C\xAC "
       "\xF0\x9F\x98\x80"},
      {"title\x1b]0;owned\x07", "title\\x1b]0;owned\\x07"},
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
      {"tab\there\nnext\rback", "tab\\there\\nnext\\rback"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      // The 8-bit CSI and other C1 controls, encoded and raw.
      {"\xC2\x9B"
       "31m \xC2\x85",
       "\\u009b31m \\u0085"},
      {"raw \x9B"
       "31m \xFF",
       "raw \\x9b31m \\xff"},
      // The last C1 control.
      {"\xC2\x9F|", "\\u009f|"},
      // Not UTF-8: overlong in two and in three bytes, a surrogate, cut short.
      {"\xC0\xAF \xED\xA0\x80 \xE6\x97", "\\xc0\\xaf \\xed\\xa0\\x80 \\xe6\\x97"},
      {"\xE0\x80\xAF \xE0\x9F\xBF", "\\xe0\\x80\\xaf \\xe0\\x9f\\xbf"},
      // The bidirectional controls, each of them; the letters of right-to-left scripts and
      // the joiners they need stay.
      {"q\u202Eqcr.txt", "q\\u202eqcr.txt"},
      {"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069",
       "\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u202e\\u2066\\u2067\\u2068\\u2069"},
      {"\u05E9\u05DC\u05D5\u05DD \u0644\u0627\u061B \u200C\u200D 10\u202F%",
       "\u05E9\u05DC\u05D5\u05DD \u0644\u0627\u061B \u200C\u200D 10\u202F%"},
      {"\xC2\xA0no-break", "\xC2\xA0no-break"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.shown;
}

bool HasControl(const std::string& text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n') || c == 0x7F || c == 0x9B) return true;
  }
  for (const char* bidi : {"\u061C", "\u200E", "\u200F", "\u202A", "\u202B", "\u202C", "\u202D",
                           "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"}) {
    if (text.find(bidi) != std::string::npos) return true;
  }
  return false;
}

TEST(TerminalText, BothProgramsEscapeWhatTheyPrint) {
  recallix::testing::TempDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  // An override makes the name read as another's: "deck...\u202evst.qcr" as "...rcq.tsv".
  const std::string evil = "deck\x1b]0;owned\x07\x9B\u202Evst.qcr";
  const fs::path deck = dir.Path() / (evil + ".tsv");
  recallix::testing::WriteBytes(deck, "only\tcard\n");
  const std::string shown = (dir.Path() / "deck\\x1b]0;owned\\x07\\x9b\\u202evst.qcr.tsv").string();

  recallix::testing::ProgramRun run = recallix::testing::RunProgram(
      RECALLIX_IMPORT, {"-o", (dir.Path() / "out.rcq").string(), deck.string()}, {}, dir.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(HasControl(run.err)) << run.err;
  EXPECT_TRUE(run.err.starts_with(shown + ":1: error: the only card")) << run.err;
  run = recallix::testing::RunProgram(RECALLIX_IMPORT, {"--\x1b[2J"}, {}, dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("recallix-import: unknown option --\\x1b[2J\n")) << run.err;

  run = recallix::testing::RunProgram(RECALLIX_CHECK_PROGRAM, {deck.string()}, {}, dir.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(HasControl(run.err)) << run.err;
  EXPECT_TRUE(run.err.starts_with(shown + ": error: ")) << run.err;
  // The text of a question file, quoted in a finding.
  const fs::path file = dir.Path() / "entries.rcq";
  recallix::testing::WriteBytes(file,
                                "[RECALLIX]\nMaximumQuestion=3\n1=a\n2=b\n3=c\n4=d\n"
                                "\x1b]8;;http://x/\x1b\\link\x1b]8;;\x1b\\=9\n"
                                "\u2067Frequency\u2069=\u061C9\n");
  run = recallix::testing::RunProgram(RECALLIX_CHECK_PROGRAM, {file.string()}, {}, dir.Path());
  EXPECT_FALSE(HasControl(run.err)) << run.err;
  EXPECT_NE(run.err.find("\\u2067Frequency\\u2069"), std::string::npos) << run.err;
  run = recallix::testing::RunProgram(RECALLIX_CHECK_PROGRAM, {"-\x07"}, {}, dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("recallix-check: unknown option -\\x07\n")) << run.err;
}

}  // namespace
}  // namespace recallix
