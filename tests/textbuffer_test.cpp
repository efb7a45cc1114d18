/*
 * Drives TextBuffer through tables of small build functions and compares the text and length that
 * result. The first table covers cutting at the capacity, number formats, padding, clearing and
 * appending a buffer to itself. Texts that carry their length in a first byte have a test of their
 * own. A derived buffer then records the virtual calls, which pins down that numbers, line breaks
 * and other buffers reach the buffer through AppendText, where a subclass can see them.
 */
#include "util/textbuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace recallix {
namespace {

// One row: build runs on a fresh buffer of the given capacity, and expected gives both the text
// and, through its size, the length.
struct Case {
  const char* name;
  std::uint16_t capacity;
  std::function<void(TextBuffer&)> build;
  std::string expected;
};

// Defined above kCases because that table copies it while being initialised, and objects in one
// source file are initialised in order of definition.
const std::string k79(79, 'f');

// Gives the C library's own digits to compare with, so that a 301-digit number need not be written
// out. The array of 400 holds those digits and the NUL.
std::string Printed(const char* format, double value) {
  char text[400];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Numbers are cut at two limits: 255 characters while being formatted, then the free room. Integer
// 5 at width 1000 has its digit in the last place, so the first 255 characters are all blanks.
// AppendReal takes the value, the width and the decimals, and a negative decimals count selects
// the exponent form: 1234.56 with -3 gives 1.235E+03.
const Case kCases[] = {
    {"new buffer is empty", 10, [](TextBuffer&) {}, ""},
    {"text cut at capacity", 3, [](TextBuffer& b) { b.AppendText("abcde"); }, "abc"},
    {"full buffer takes nothing more", 3,
     [](TextBuffer& b) {
       b.AppendText("abcde");
       b.AppendText("xy");
     },
     "abc"},
    {"appends join", 10,
     [](TextBuffer& b) {
       b.AppendText("ab");
       b.AppendText("cd");
     },
     "abcd"},
    {"second append cut at the free room", 5,
     [](TextBuffer& b) {
       // Three of five places are taken, so two characters of defg still fit.
       b.AppendText("abc");
       b.AppendText("defg");
     },
     "abcde"},
    {"null text appends nothing", 5, [](TextBuffer& b) { b.AppendText(nullptr); }, ""},
    {"integer 7 width 3", 3, [](TextBuffer& b) { b.AppendInteger(7, 3); }, "  7"},
    {"integer 999 width 3", 3, [](TextBuffer& b) { b.AppendInteger(999, 3); }, "999"},
    {"integer 1001 cut by capacity", 3, [](TextBuffer& b) { b.AppendInteger(1001, 3); }, "100"},
    {"integer -100 cut by capacity", 3, [](TextBuffer& b) { b.AppendInteger(-100, 3); }, "-10"},
    {"integer 1001 whole in a larger buffer", 10, [](TextBuffer& b) { b.AppendInteger(1001, 3); },
     "1001"},
    {"integer -5 width 3", 3, [](TextBuffer& b) { b.AppendInteger(-5, 3); }, " -5"},
    {"integer 12 width 3", 3, [](TextBuffer& b) { b.AppendInteger(12, 3); }, " 12"},
    {"integer extremes", 20,
     [](TextBuffer& b) {
       // The ends of the 16-bit range. Negating -32768 does not fit in 16 bits, so a sign handled
       // that way would show here.
       b.AppendInteger(-32768, 0);
       b.AppendInteger(32767, 0);
     },
     "-3276832767"},
    {"integer 42 width 0", 10, [](TextBuffer& b) { b.AppendInteger(42, 0); }, "42"},
    {"negative width adds no blanks", 10, [](TextBuffer& b) { b.AppendInteger(42, -5); }, "42"},
    {"full after integer", 3,
     [](TextBuffer& b) {
       b.AppendInteger(1, 3);
       b.AppendText("x");
     },
     "  1"},
    {"padding cut at 255 characters like any text", 1000,
     [](TextBuffer& b) { b.AppendInteger(5, 1000); }, std::string(255, ' ')},
    {"capacity 0 stays empty", 0,
     [](TextBuffer& b) {
       b.AppendText("a");
       b.AppendInteger(1, 3);
       b.AppendHexByte(0xFF);
       b.AppendLineBreak();
       b.AppendReal(1.5, 0, 1);
       b.AppendHexWord(0xABCD);
       // The first byte is the count and the characters follow it without a closing NUL.
       const std::uint8_t counted[] = {2, 'h', 'i'};
       b.AppendCountedText(counted);
       TextBuffer other(4);
       other.AppendText("full");
       b.AppendBuffer(other);
     },
     ""},
    {"hex byte 10", 10, [](TextBuffer& b) { b.AppendHexByte(10); }, "0A"},
    {"hex byte 255", 10, [](TextBuffer& b) { b.AppendHexByte(255); }, "FF"},
    {"hex word 7982", 10, [](TextBuffer& b) { b.AppendHexWord(7982); }, "1F2E"},
    {"hex word 43981 into capacity 3", 3, [](TextBuffer& b) { b.AppendHexWord(43981); }, "ABC"},
    {"hex word 1", 10, [](TextBuffer& b) { b.AppendHexWord(1); }, "0001"},
    {"line break", 10, [](TextBuffer& b) { b.AppendLineBreak(); }, "\r\n"},
    {"line break with one free character", 3,
     [](TextBuffer& b) {
       // One place is left, so the carriage return goes in and the line feed is lost: a line break
       // can be split.
       b.AppendText("ab");
       b.AppendLineBreak();
     },
     "ab\r"},
    {"clear then append starts at the beginning", 5,
     [](TextBuffer& b) {
       b.AppendText("abcde");
       b.Clear();
       b.AppendText("xy");
     },
     "xy"},
    {"clear alone", 5,
     [](TextBuffer& b) {
       b.AppendText("abc");
       b.Clear();
     },
     ""},
    {"caption of 101 holds prefix, 79-character name and bracket", 101,
     [](TextBuffer& b) {
       // The prefix has 21 characters, the name 79 and the bracket 1, which makes exactly 101. One
       // place less would lose the bracket.
       b.AppendText("Recallix [tm] 2.0 - [");
       b.AppendText(k79.c_str());
       b.AppendText("]");
     },
     "Recallix [tm] 2.0 - [" + k79 + "]"},
    {"other buffer appended", 10,
     [](TextBuffer& b) {
       TextBuffer other(5);
       other.AppendText("xyz");
       b.AppendText("a");
       b.AppendBuffer(other);
     },
     "axyz"},
    {"self-append repeats the text once", 10,
     [](TextBuffer& b) {
       // Source and target are the same memory here. A copy that ran until it met the NUL would
       // overwrite that NUL with its first character and go on reading its own output.
       b.AppendText("abc");
       b.AppendBuffer(b);
     },
     "abcabc"},
    {"self-append cut at capacity", 5,
     [](TextBuffer& b) {
       b.AppendText("abc");
       b.AppendBuffer(b);
     },
     "abcab"},
    {"self-append of an empty buffer", 5, [](TextBuffer& b) { b.AppendBuffer(b); }, ""},
    {"real fixed", 20, [](TextBuffer& b) { b.AppendReal(3.14159, 0, 2); }, "3.14"},
    {"real fixed padded", 20, [](TextBuffer& b) { b.AppendReal(-2.5, 8, 3); }, "  -2.500"},
    {"real fixed no decimals", 20, [](TextBuffer& b) { b.AppendReal(41.7, 0, 0); }, "42"},
    {"real fixed longer than width", 20, [](TextBuffer& b) { b.AppendReal(12345.678, 3, 1); },
     "12345.7"},
    {"real exponent", 20, [](TextBuffer& b) { b.AppendReal(1234.56, 0, -3); }, "1.235E+03"},
    {"real exponent padded and negative", 20, [](TextBuffer& b) { b.AppendReal(-0.00042, 12, -2); },
     "   -4.20E-04"},
    {"real exponent of three digits", 20, [](TextBuffer& b) { b.AppendReal(5e100, 0, -1); },
     "5.0E+100"},
    {"real of 301 digits cut at 255", 1000, [](TextBuffer& b) { b.AppendReal(0x1p999, 0, 0); },
     Printed("%.0f", 0x1p999).substr(0, 255)},
    {"real with many decimals cut at 255", 1000, [](TextBuffer& b) { b.AppendReal(0.5, 0, 32767); },
     "0.5" + std::string(252, '0')},
    {"capacity above the largest taken as the largest", 65535,
     [](TextBuffer& b) {
       // 70000 does not fit in 16 bits and would wrap to 4464, so a length kept too narrow would
       // show up as a far shorter text. The capacity 65535 is lowered to 65534, which with the
       // closing NUL makes 65535 bytes.
       const std::string big(70000, 'z');
       b.AppendText(big.c_str());
     },
     std::string(65534, 'z')},
};

TEST(TextBufferTest, BuildsTexts) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TextBuffer buffer(c.capacity);
    c.build(buffer);
    // Reading stops at the first NUL, so the separate check of Length is what would catch a count
    // that disagrees with the visible text.
    EXPECT_EQ(std::string(buffer.Text()), c.expected);
    EXPECT_EQ(buffer.Length(), c.expected.size());
  }
}

TEST(TextBufferTest, CountedText) {
  struct Counted {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string expected;
  };
  // The braces make a vector with one element of value 255, the count byte. Parentheses would make
  // 255 zero bytes instead.
  std::vector<std::uint8_t> full{255};
  full.insert(full.end(), 255, 'q');
  const Counted cases[] = {
      {"count zero", {0, 'a', 'b'}, ""},
      {"count gives the characters taken", {2, 'a', 'b', 'c'}, "ab"},
      {"NUL among the characters ends the text", {4, 'a', 0, 'b', 'c'}, "a"},
      {"255 characters", full, std::string(255, 'q')},
  };
  for (const Counted& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer buffer(300);
    // Text already in the buffer shows that the counted characters are added behind it and do not
    // replace it.
    buffer.AppendText("<");
    buffer.AppendCountedText(c.bytes.data());
    EXPECT_EQ(std::string(buffer.Text()), "<" + c.expected);
  }
  // The count of 5 exceeds the capacity, so the capacity decides.
  TextBuffer small(3);
  const std::uint8_t five[] = {5, 'a', 'b', 'c', 'd', 'e'};
  small.AppendCountedText(five);
  EXPECT_STREQ(small.Text(), "abc");
}

// Records every operation that the appends reach, so that the chain of virtual calls on the
// same buffer is seen.
class SpyBuffer : public TextBuffer {
 public:
  explicit SpyBuffer(std::uint16_t capacity) : TextBuffer(capacity) {}
  // Records first and forwards afterwards, so an outer call stands before the calls it causes. The
  // qualified call reaches the base version; an unqualified one would recurse for ever. A null
  // text must not be passed in, because joining it to a std::string is undefined.
  void AppendText(const char* text) override {
    calls.push_back(std::string("Text:") + text);
    TextBuffer::AppendText(text);
  }
  void AppendCountedText(const std::uint8_t* counted) override {
    calls.push_back("Counted");
    TextBuffer::AppendCountedText(counted);
  }
  // The base version calls AppendText on the same object, which lands in the override above. That
  // is why HexByte is followed by a Text entry in the expected lists.
  void AppendHexByte(std::uint8_t value) override {
    calls.push_back("HexByte");
    TextBuffer::AppendHexByte(value);
  }
  std::vector<std::string> calls;
};

TEST(TextBufferTest, EveryAppendEndsInAppendText) {
  struct Route {
    const char* name;
    std::function<void(TextBuffer&)> append;
    std::vector<std::string> calls;
  };
  // The lists fix the order as well as the set of calls. A hex word goes out as two bytes, high
  // byte first, so 0x1F2E records 1F and then 2E.
  const Route routes[] = {
      {"integer", [](TextBuffer& b) { b.AppendInteger(5, 3); }, {"Counted", "Text:  5"}},
      {"real", [](TextBuffer& b) { b.AppendReal(1.5, 0, 1); }, {"Counted", "Text:1.5"}},
      {"hex word",
       [](TextBuffer& b) { b.AppendHexWord(0x1F2E); },
       {"HexByte", "Text:1F", "HexByte", "Text:2E"}},
      {"line break", [](TextBuffer& b) { b.AppendLineBreak(); }, {"Counted", "Text:\r\n"}},
      {"buffer",
       [](TextBuffer& b) {
         // A plain TextBuffer, so filling it leaves no entry; only the append to the spy is
         // recorded.
         TextBuffer other(4);
         other.AppendText("ok");
         b.AppendBuffer(other);
       },
       {"Text:ok"}},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(r.name);
    SpyBuffer spy(20);
    // The spy is passed as a TextBuffer reference, so its overrides run only because the appends
    // are virtual.
    r.append(spy);
    EXPECT_EQ(spy.calls, r.calls);
  }
}

}  // namespace
}  // namespace recallix
