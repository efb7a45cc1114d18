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
      // Not UTF-8: overlong, a surrogate, cut short.
      {"\xC0\xAF \xED\xA0\x80 \xE6\x97", "\\xc0\\xaf \\xed\\xa0\\x80 \\xe6\\x97"},
      {"\xC2\xA0no-break", "\xC2\xA0no-break"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.shown;
}

// Works on bytes, so 0x9B counts even inside a longer UTF-8 character. The newline is let through
// because the messages end with one. The loop variable must be unsigned: with a signed char, bytes
// from 0x80 up would be negative and pass the test for values below 0x20.
bool HasControl(const std::string& text) {
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n') || c == 0x7F || c == 0x9B) return true;
  }
  return false;
}

TEST(TerminalText, BothProgramsEscapeWhatTheyPrint) {
  recallix::testing::TempDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  // ESC and BEL are ASCII controls and the last byte is a lone 0x9B, so the name covers both the
  // control rule and the rule for bytes that are not UTF-8.
  const std::string evil = "deck\x1b]0;owned\x07\x9B";
  const fs::path deck = dir.Path() / (evil + ".tsv");
  recallix::testing::WriteBytes(deck, "only\tcard\n");
  const std::string shown = (dir.Path() / "deck\\x1b]0;owned\\x07\\x9b.tsv").string();

  recallix::testing::ProgramRun run = recallix::testing::RunProgram(
      RECALLIX_IMPORT, {"-o", (dir.Path() / "out.rcq").string(), deck.string()}, {}, dir.Path());
  // Status 1 goes with a deck that was read and refused, here for having a single card. The
  // unknown options further down give status 2.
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
                                "\x1b]8;;http://x/\x1b\\link\x1b]8;;\x1b\\=9\n");
  // Only the absence of control bytes is tested here, not the wording of the findings or the exit
  // status.
  run = recallix::testing::RunProgram(RECALLIX_CHECK_PROGRAM, {file.string()}, {}, dir.Path());
  EXPECT_FALSE(HasControl(run.err)) << run.err;
  run = recallix::testing::RunProgram(RECALLIX_CHECK_PROGRAM, {"-\x07"}, {}, dir.Path());
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("recallix-check: unknown option -\\x07\n")) << run.err;
}

}  // namespace
}  // namespace recallix
