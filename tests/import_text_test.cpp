// The importer's text rules: HTML to text, cloze rendering, the drill's byte reading, and what
// an entry of a question file can hold, each read back through the real profile service.
#include <gtest/gtest.h>

#include <string>

#include "import/html.h"
#include "import/importer.h"
#include "import/questionwriter.h"
#include "import/readers.h"
#include "import/text.h"
#include "platform/files/profile.h"
#include "question_file_fixture.h"
#include "questionfile/format.h"

namespace recallix::import {
namespace {

// The media field is the number of image and sound references HtmlToText must take out of the text
// and count, so a case with one [sound:...] and nothing else expects empty text and a count of 1.
struct HtmlCase {
  const char* html;
  const char* text;
  std::size_t media;
};

TEST(ImportHtml, TurnsMarkupIntoTheTextAReaderSees) {
  const HtmlCase cases[] = {
      {"plain words", "plain words", 0},
      {"<b>bold</b> and <i>it</i>alic", "bold and italic", 0},
      {"one<br>two<br/>three", "one\ntwo\nthree", 0},
      {"<div>first</div><div>second</div>", "first\nsecond", 0},
      {"<p>para</p>after", "para\nafter", 0},
      {"<ul><li>a</li><li>b</li></ul>", "a\nb", 0},
      {"&amp; &lt;tag&gt; caf&eacute; &#233;t&#xE9; x&nbsp;&nbsp;y", "& <tag> café été x y", 0},
      // A line break in the HTML source is white space, as Anki shows it; <br>, block
      // elements and preformatted text break lines.
      {"  lots \t of\n\n   blanks  ", "lots of blanks", 0},
      {"first line\r\nsecond<br>third", "first line second\nthird", 0},
      {"<div>one\n</div>\n<div>\ntwo</div>", "one\ntwo", 0},
      {"<pre>keep\nlines</pre>and\nnot", "keep\nlines\nand not", 0},
      {"<br><br>gap<br><br><br>here<br>", "gap\nhere", 0},
      {"see <img src=\"cat.jpg\"> the cat[sound:meow.mp3]", "see the cat", 2},
      {"<script>alert(1)</script><style>b{}</style>text", "text", 0},
      {"a < b and c", "a < b and c", 0},
      {"unclosed <b>bold", "unclosed bold", 0},
      {"[sound:only.mp3]", "", 1},
  };
  for (const HtmlCase& c : cases) {
    // Starts from zero for each case, so one case's references can't leak into the next one's
    // count.
    std::size_t media = 0;
    EXPECT_EQ(HtmlToText(c.html, &media), c.text) << c.html;
    EXPECT_EQ(media, c.media) << c.html;
  }
}

// libxml2's parser stops at 256 open elements; a field nested deeper keeps its text, its tags
// taken out, instead of losing its card as "one side empty".
TEST(ImportHtml, MarkupNestedPastTheParsersDepthKeepsItsText) {
  struct DeepCase {
    const char* open;
    const char* close;
    // The depth goes past the parser's limit of 256 by one (257) as well as by far. An empty close
    // string makes the closing loop add nothing, which leaves all 5000 tags open.
    int depth;
  };
  const DeepCase cases[] = {
      {"<div>", "</div>", 300},
      {"<b>", "</b>", 1000},
      {"<span class=\"x\">", "</span>", 257},
      {"<i>", "", 5000},  // never closed
  };
  for (const DeepCase& c : cases) {
    std::string html = "before<br>";
    for (int i = 0; i < c.depth; ++i) html += c.open;
    // The entity and the image sit at the deepest level, so the checks below show that entities
    // are still decoded and media still counted there, not just that the letters survive.
    html += "deep &amp; <img src=\"x.png\">text";
    for (int i = 0; i < c.depth; ++i) html += c.close;
    html += "after";
    std::size_t media = 0;
    const std::string text = HtmlToText(html, &media);
    SCOPED_TRACE(std::string(c.open) + " x" + std::to_string(c.depth));
    // Only parts of the result are compared, because a div breaks the line before "after" while b,
    // span and i do not.
    EXPECT_TRUE(text.starts_with("before\n")) << text;
    EXPECT_NE(text.find("deep & text"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("after")) << text;
    EXPECT_EQ(media, 1u);
  }
}

struct ClozeCase {
  const char* text;
  // The cloze to hide; 0 hides none and shows every answer.
  int number;
  const char* rendered;
};

TEST(ImportCloze, HidesOneClozeAndShowsTheOthers) {
  const char* sentence = "{{c1::Paris}} is the capital of {{c2::France::country}}";
  EXPECT_EQ(ClozeNumbers(sentence), (std::vector<int>{1, 2}));
  EXPECT_EQ(ClozeNumbers("no cloze {{here}}"), std::vector<int>{});
  // Numbers come back sorted and without duplicates: c3, c1, c3 gives 1, 3.
  EXPECT_EQ(ClozeNumbers("{{c3::a}} {{c1::b}} {{c3::c}}"), (std::vector<int>{1, 3}));
  // A hidden cloze takes everything nested in it along, so hiding 1 in the nested case leaves a
  // single [...], while hiding 2 keeps the outer words. A hint replaces the dots with its markup
  // intact, and a mark that is never closed stays as literal text.
  const ClozeCase cases[] = {
      {sentence, 1, "[...] is the capital of France"},
      {sentence, 2, "Paris is the capital of [country]"},
      {sentence, 0, "Paris is the capital of France"},
      {"{{c1::a}} and {{c1::b}}", 1, "[...] and [...]"},
      {"{{c1::outer {{c2::inner}} end}}", 2, "outer [...] end"},
      {"{{c1::outer {{c2::inner}} end}}", 1, "[...]"},
      {"{{c1::<b>bold</b>::<i>hint</i>}}", 1, "[<i>hint</i>]"},
      {"{{c1::never closed", 1, "{{c1::never closed"},
  };
  // Builds 100000 marks nested in one another, all numbered 1, closed by two braces each. Hiding 1
  // collapses at the outermost mark; hiding 2 matches nothing, so the renderer has to go through
  // every level.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "{{c1::";
  deep += "x" + std::string(2 * 100000, '}');
  EXPECT_EQ(ClozeNumbers(deep), std::vector<int>{1});
  EXPECT_EQ(RenderCloze(deep, 1), "[...]");
  EXPECT_FALSE(RenderCloze(deep, 2).empty()) << "deep nesting renders without running out of stack";
  for (const ClozeCase& c : cases) {
    EXPECT_EQ(RenderCloze(c.text, c.number), c.rendered) << c.text << " #" << c.number;
  }
}

// A card keeps no more than its limit, cut at a character, however long the note: each card
// renders only the text it keeps.
TEST(ImportCloze, ACardRendersNoMoreThanItKeeps) {
  std::string note;
  // Each cloze shows as "café " when not hidden, which is 6 bytes since é takes two, so the whole
  // note renders to about 18000 bytes, far beyond the limits below.
  for (int n = 1; n <= 3000; ++n) note += "{{c" + std::to_string(n) + "::caf\xC3\xA9}} ";
  const ClozeText cloze(note);
  ASSERT_EQ(cloze.Numbers().size(), 3000u);
  // Cloze 3000 starts near byte 18000, so its card is cut at 2048 before any [...] appears. With a
  // limit of 4, "[...]" loses its bracket, and "café" drops back to the 3 bytes of "caf" because
  // byte 4 is only half of é.
  const struct {
    int number;
    std::size_t limit;
    const char* start;
  } cases[] = {{1, 64, "[...] caf\xC3\xA9 caf\xC3\xA9"},
               {2, 100, "caf\xC3\xA9 [...] caf"},
               {0, 7, "caf\xC3\xA9 "},
               {3000, 2048, "caf\xC3\xA9 caf"},
               {1, 4, "[..."},
               {2, 4, "caf"}};
  for (const auto& c : cases) {
    const std::string card = cloze.Render(c.number, c.limit);
    EXPECT_LE(card.size(), c.limit) << c.number;
    // Backing off to a character boundary loses at most one byte here, so a card much shorter than
    // its limit would mean text was dropped needlessly.
    EXPECT_GE(card.size() + 2, c.limit) << c.number;
    EXPECT_TRUE(card.starts_with(c.start)) << card;
    EXPECT_TRUE(IsValidUtf8(card)) << "cut inside a character: " << c.number;
  }
  std::string sentence;
  for (int n = 1; n <= 3000; ++n) sentence += "caf\xC3\xA9 ";
  // The limit lies just below the largest size_t, so it cuts nothing, yet adding a few bytes to it
  // would not wrap around.
  EXPECT_EQ(cloze.Render(0, std::string::npos - 8), sentence) << "every mark taken out";
}

TEST(ImportText, BytesReadAsTheDrillShowsThem) {
  bool changed = false;
  // Valid UTF-8 passes through untouched; read as Windows-1252, the é would turn into two
  // characters.
  EXPECT_EQ(DrillBytesToUtf8("caf\xC3\xA9", &changed), "caf\xC3\xA9");
  EXPECT_FALSE(changed);
  // 0xE9 alone is é in Windows-1252, 0x80 the euro sign, 0x81 unassigned (kept as U+0081).
  EXPECT_EQ(DrillBytesToUtf8("caf\xE9 \x80 \x81", &changed), "caf\xC3\xA9 \xE2\x82\xAC \xC2\x81");
  EXPECT_TRUE(changed);
  std::string out;
  // The explicit length keeps the zero bytes, which would otherwise end the string after "h". The
  // flag selects the byte order: false is little-endian, true big-endian.
  ASSERT_TRUE(Utf16ToUtf8(std::string("h\0\xE9\0", 4), false, out));
  EXPECT_EQ(out, "h\xC3\xA9");
  ASSERT_TRUE(Utf16ToUtf8(std::string("\xD8\x3D\xDE\x00", 4), true, out));  // U+1F600
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
  // Three bytes can't form whole 16-bit units, so the conversion fails.
  EXPECT_FALSE(Utf16ToUtf8("odd", false, out));
  // Never inside a character: "é" is two bytes.
  EXPECT_EQ(CutAtCharacter("a\xC3\xA9", 2), "a");
  EXPECT_EQ(CutAtCharacter("a\xC3\xA9", 3), "a\xC3\xA9");
}

struct EntryCase {
  // A std::string rather than a pointer, since one case holds a NUL byte.
  std::string text;
  std::string shown;  // what the drill must read back
  // True when the plain value would not survive the profile read, which strips outer blanks and
  // one matching pair of quotes, or when it starts with "!" and needs the guard. A lone opening
  // quote needs neither.
  bool protectedValue;
  bool joined;
  bool cut;
};

class ImportEntryTest : public testing::QuestionFileTest {};

// Every value is written into a real file and read back by the drill's own profile call.
TEST_F(ImportEntryTest, ReadsBackAsTheCardShowedIt) {
  const std::string guard(kMissingGuard);
  // Reaches 1500 bytes of two-byte characters. The odd limit of 1023 falls inside an é, so 1022
  // bytes, or 511 characters, are kept.
  std::string longText;
  while (longText.size() < 1500) longText += "\xC3\xA9";  // é, two bytes each
  const EntryCase cases[] = {
      {"plain", "plain", false, false, false},
      {"!important", guard + "!important", true, false, false},
      {"'Hello'", "'Hello'", true, false, false},
      {"\"Hello\"", "\"Hello\"", true, false, false},
      {"'Hello", "'Hello", false, false, false},
      {" leading", " leading", true, false, false},
      {"trailing\t", "trailing\t", true, false, false},
      {"two\nlines\r\nand\rmore", "two / lines / and / more", false, true, false},
      {std::string("nul\0inside", 10), "nul inside", false, false, false},
      {"a=b ; c [d]", "a=b ; c [d]", false, false, false},
      {longText, longText.substr(0, 1022), false, false, true},
      {"!" + longText, (guard + "!" + longText).substr(0, 1022), true, false, true},
  };
  for (const EntryCase& c : cases) {
    const EntryValue v = MakeEntryValue(c.text);
    EXPECT_EQ(v.shown, c.shown);
    EXPECT_EQ(v.protectedValue, c.protectedValue) << c.text;
    EXPECT_EQ(v.joined, c.joined) << c.text;
    EXPECT_EQ(v.cut, c.cut) << c.text;
    EXPECT_LE(v.shown.size(), kEntryBytes);
    EXPECT_TRUE(IsValidUtf8(v.shown)) << c.text;
    // The section and key are spelled out here but read through kSection and EntryKey, so a
    // mismatch would return the default "?", which no case expects.
    testing::WriteBytes(file_, "[RECALLIX]\n1=" + v.written + "\n");
    // Room for 1023 bytes and the terminating null, so an entry at the limit is read whole.
    char entry[1024];
    win::GetPrivateProfileString(kSection, EntryKey(1).c_str(), "?", entry, sizeof entry,
                                 file_.c_str());
    EXPECT_EQ(std::string(entry), c.shown) << c.text;
    EXPECT_NE(entry[0], '!') << "the drill would take it for a missing entry: " << c.text;
  }
}

TEST(ImportFiles, LargeDecksSplitIntoNearlyEqualFilesInDeckOrder) {
  // A deck that fits one file keeps the given name; numbering starts only when a second file is
  // needed.
  EXPECT_EQ(QuestionFileNames("out/spanish.rcq", 499), std::vector<std::string>{"out/spanish.rcq"});
  EXPECT_EQ(QuestionFileNames("out/spanish.rcq", 500),
            (std::vector<std::string>{"out/spanish-1.rcq", "out/spanish-2.rcq"}));
  // The dot belongs to the directory, so the number goes at the end of the name and not before
  // ".b".
  EXPECT_EQ(QuestionFileNames("a.b/deck", 998),
            (std::vector<std::string>{"a.b/deck-1", "a.b/deck-2"}));
  std::vector<Card> cards;
  for (int i = 0; i < 1000; ++i) cards.push_back({"q" + std::to_string(i), "a", ""});
  Counts counts;
  std::vector<QuestionFile> files;
  std::string error;
  ASSERT_TRUE(MakeQuestionFiles(cards, "d.rcq", counts, files, error)) << error;
  // Stops the test here on a mismatch, since the lines below index three files.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].questions + files[1].questions + files[2].questions, 1000u);
  for (const QuestionFile& f : files) {
    // 1000 questions split as 334, 333 and 333; filling each file to the limit would leave the
    // last with 2.
    EXPECT_GE(f.questions, 333u);
    EXPECT_LE(f.questions, kQuestionsPerFile);
  }
  // Questions take odd keys and answers the even key after them, so 334 questions end at key 2 *
  // 334 - 1 = 667, the value of MaximumQuestion.
  EXPECT_TRUE(files[0].bytes.starts_with("[RECALLIX]\nMaximumQuestion=667\n1=q0\n2=a\n"));
  // Keys restart at 1 in each file while the cards run on: the second file opens with card 334.
  // The leading newline keeps a key such as 21 from matching.
  EXPECT_NE(files[1].bytes.find("\n1=q334\n"), std::string::npos);
  EXPECT_NE(files[2].bytes.find("\n665=q999\n"), std::string::npos);
}

TEST(ImportSummary, NamesFewFilesAndSpansMany) {
  // Counts left at zero add nothing to the summary.
  Counts counts;
  EXPECT_EQ(Summary(4, {"a-1.rcq", "a-2.rcq"}, counts), "4 questions written to a-1.rcq, a-2.rcq");
  EXPECT_EQ(Summary(2000, {"a-1.rcq", "a-2.rcq", "a-3.rcq", "a-4.rcq", "a-5.rcq"}, counts),
            "2000 questions written to a-1.rcq to a-5.rcq (5 files)");
  // Values of 1 and 2 cover both the singular and plural wording.
  counts.emptyCards = 1;
  counts.oneSidedCards = 2;
  counts.questionsCut = 1;
  counts.mediaDropped = 1;
  counts.windows1252 = true;
  EXPECT_EQ(Summary(1, {"a.rcq"}, counts),
            "1 question written to a.rcq; 1 card skipped (empty), 2 cards skipped (one side "
            "empty), 1 question cut to 1023 bytes, 1 sound or image reference dropped, bytes "
            "that are not UTF-8 read as Windows-1252");
}

}  // namespace
}  // namespace recallix::import
