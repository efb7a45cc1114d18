// The profile file service against real files in a fresh temporary directory per test.
#include "platform/files/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/message.h"
#include "platform/files/profile_testing.h"
#include "wide_text.h"

namespace {

using namespace std::string_literals;
using win::BOOL;
using win::INT16;
using win::UINT;
namespace fs = std::filesystem;

// The three bytes of the UTF-8 byte-order mark. It is a std::string and not a character array so
// that the tables can join it with literals by operator+.
const std::string kBom = "\xEF\xBB\xBF";

// Owns one fresh directory and removes it with its contents on destruction. An empty path() means
// that the directory could not be made; ProfileTest::SetUp stops the test on that, so no test goes
// on to build paths from an empty prefix.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp writes the chosen name over the six X characters in place, so the pattern has to be
    // a buffer of its own that can be changed. A TMPDIR that is unset or empty leads to /tmp.
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/recallix_profile_XXXXXX";
    // path_ is assigned after mkdtemp has succeeded; on failure it stays empty, which is the sign
    // the destructor and SetUp look for.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    if (path_.empty()) return;
    // Tests make directories read-only; give the bits back so that everything can go.
    std::error_code ignored;
    // The iterator hands out a directory before it descends into it, so the chmod in the body
    // comes in time for the listing of that directory. Links are left out because chmod follows
    // them and would change the bits of whatever they lead to.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        ::chmod(entry.path().c_str(), 0700);
      }
    }
    ::chmod(path_.c_str(), 0700);
    // Unlinking an entry needs write permission on its folder, which is why this runs after the
    // loop. The overload with an error code is used because an exception must not leave a
    // destructor.
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Gives the whole content, or nullopt when the path cannot be opened. The two must stay apart: an
// empty file gives an empty string, and the write tests compare nullopt with "no file expected". A
// directory opens for reading on Linux but its read fails, so it comes back as an empty string. Do
// not call it on a FIFO, whose open would wait for a writer.
std::optional<std::string> ReadBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  // The loop ends at 0, the end of the file, and also at -1; after a read error the bytes gathered
  // so far are returned.
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
  ::close(fd);
  return bytes;
}

// Creates the file or overwrites it. An existing file keeps its inode and its permission bits,
// since the mode given to open counts for a new file alone. The ASSERT macros need a function
// returning void and leave just this helper, so the calling test carries on after a failure here.
void WriteBytes(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Overwrites the file's bytes without giving it a new inode, as an editor that saves in
// place does.
void RewriteInPlace(const std::string& path, const std::string& bytes) {
  // Without O_CREAT a missing file fails the check below instead of quietly becoming a new file
  // with a new inode.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// The names in a directory as a set, so that tests can compare them without regard to the order
// readdir gives. Hidden names are included, so a leftover temporary file shows whatever it is
// called. A directory that cannot be opened gives the same empty set as an empty one.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        names.insert(e->d_name);
      }
    }
    ::closedir(d);
  }
  return names;
}

// Uses lstat, so a symbolic link is described itself and not its target; the link tests rely on
// this to see that a link is still a link. On failure the test is marked failed and a zeroed
// struct comes back.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Reads one value through the service. The text is built from the returned count and not up to the
// NUL, so a count that is too high brings NUL or '#' bytes into the result and fails the
// comparison. The default "!" is a value that none of the test files hold, so getting it back
// means the entry was not found.
std::string Read(const std::string& file, const char* section, const char* key,
                 const char* def = "!", unsigned size = 1024) {
  std::vector<char> buffer(size + 1, '#');
  const UINT n = win::GetPrivateProfileString(section, key, def, buffer.data(), size, file.c_str());
  return std::string(buffer.data(), n);
}

// gtest builds a new fixture object for each test, so each one gets its own directory, and that
// directory is removed after TearDown when the object is destroyed.
class ProfileTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps gtest from running the test body.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  const std::string& Dir() const { return dir_.path(); }

 private:
  TempDir dir_;
};

// ---------------------------------------------------------------------------------------
// Reading text.

struct ReadCase {
  // Becomes the last part of the test's name, so it may hold letters, digits and underscores and
  // must not occur twice in the table.
  const char* name;
  // A std::string because some files hold NUL bytes.
  std::string file;
  const char* section;
  const char* key;
  const char* def;
  // The size passed to the service, counting the closing NUL: with 4, the default "abcdef" comes
  // back as the three characters "abc".
  unsigned size;
  std::string expected;
};

// Literals that hold a NUL carry the s suffix; without it the std::string would end at the first
// NUL and the case would run on a shorter file. When adding one, do not let an octal digit follow
// \0, as it would become part of the escape.
std::vector<ReadCase> ReadCases() {
  // Longer than the 1024 byte buffer of its case, so the value has to be cut to 1023 characters
  // plus the NUL.
  const std::string longValue(1500, 'x');
  // Both cases using it expect a value and not the default, so this size has to stay below
  // win::kMaxProfileFileSize.
  const std::string severalMb(5 * 1024 * 1024, 'y');
  return {
      {"PlainKeyFoundUnderBlankPaddedKey", "[RECALLIX]\n7=seven\n", "RECALLIX", "  7", "!", 1024,
       "seven"},
      {"BlanksAroundNamesInFile", "[RECALLIX]\n  7 = seven \n", "RECALLIX", "  7", "!", 1024,
       "seven"},
      {"TabsCountAsBlanks", "\t[\tRECALLIX ]\t\n\t12\t=\tv\t\n", " RECALLIX", " 12", "!", 1024,
       "v"},
      {"CaseIgnoredInNames", "[recallix]\nnopriority=1\n", "RECALLIX", "NoPriority", "!", 1024,
       "1"},
      // 'Z' is the last letter folded; a range that stops short of it fails only here.
      {"CaseOfZIgnoredInNames", "[zZ]\nzaZ=1\n", "Zz", "ZAz", "!", 1024, "1"},
      {"CommentLinesAreNoEntries", "[R]\n;k=no\n  ; k=no\nk=yes\n", "R", "k", "!", 1024, "yes"},
      {"CommentIsNoEntryUnderItsOwnText", "[R]\n;k=no\n", "R", ";k", "!", 1024, "!"},
      {"LineWithoutEqualsIsNoEntry", "[R]\nk\n", "R", "k", "!", 1024, "!"},
      {"LongNamesSharingTheirStart", "[R]\nabcdefgh1=1\nABCDEFGH2=2\n", "R", "abcdefgh2", "!", 1024,
       "2"},
      {"FirstDuplicateKeyWins", "[R]\nk=1\nK=2\n", "R", "k", "!", 1024, "1"},
      {"FirstDuplicateSectionWins", "[R]\na=1\n[r]\na=2\nb=3\n", "R", "a", "!", 1024, "1"},
      {"KeyOfLaterDuplicateSectionIsUnseen", "[R]\na=1\n[r]\na=2\nb=3\n", "R", "b", "!", 1024, "!"},
      {"KeyBeforeAnySectionBelongsToNone", "k=0\n[R]\n", "R", "k", "!", 1024, "!"},
      {"KeyOfOtherSectionIsAbsent", "[S]\nk=1\n[R]\nj=2\n", "R", "k", "!", 1024, "!"},
      {"BlankKeyNeverMatches", "[R]\n=v\n", "R", "  ", "!", 1024, "!"},
      {"EmptyValueIsNotTheDefault", "[R]\nk=\n", "R", "k", "!", 1024, ""},
      {"BlankValueIsEmpty", "[R]\nk=  \t\n", "R", "k", "!", 1024, ""},
      {"EqualsSignInsideValue", "[R]\nk=a=b\n", "R", "k", "!", 1024, "a=b"},
      {"DoubleQuotesKeepLeadingBlanks", "[R]\nk=\"  two\"\n", "R", "k", "!", 1024, "  two"},
      {"SingleQuotesRemoved", "[R]\nk= 'x y' \n", "R", "k", "!", 1024, "x y"},
      {"OnlyOnePairOfQuotesRemoved", "[R]\nk=\"\"x\"\"\n", "R", "k", "!", 1024, "\"x\""},
      {"UnmatchedQuotesStay", "[R]\nk=\"x'\n", "R", "k", "!", 1024, "\"x'"},
      {"LoneQuoteStays", "[R]\nk=\"\n", "R", "k", "!", 1024, "\""},
      {"CrlfFile", "[R]\r\nk=v\r\n", "R", "k", "!", 1024, "v"},
      {"LoneCarriageReturnsEndLines", "[R]\rMaximumQuestion=3\rk=v\r", "R", "MaximumQuestion", "!",
       1024, "3"},
      {"LoneCarriageReturnBeforeCrlfEndsLine", "[R]\ra=1\rk=v\r\n", "R", "k", "!", 1024, "v"},
      {"ByteOrderMarkIgnored", kBom + "[R]\nk=v\n", "R", "k", "!", 1024, "v"},
      {"NulEndsValue", "[R]\nk=ab \0cd\n"s, "R", "k", "!", 1024, "ab"},
      {"KeyHoldingNulNeverMatches", "[R]\nk\0=x\nk=y\n"s, "R", "k", "!", 1024, "y"},
      {"LastLineWithoutLineBreak", "[R]\nk=v", "R", "k", "!", 1024, "v"},
      {"CarriageReturnEndingTheFileEndsTheLine", "[R]\nk=v\r", "R", "k", "!", 1024, "v"},
      {"TextAfterHeaderIgnored", "[R] ; all\nk=v\n", "R", "k", "!", 1024, "v"},
      {"BracketWithoutCloseIsNoHeader", "[R]\n[S\nk=v\n", "R", "k", "!", 1024, "v"},
      {"ValueCutToBuffer", "[R]\nk=" + longValue + "\n", "R", "k", "!", 1024,
       longValue.substr(0, 1023)},
      {"BufferOfOneHoldsEmptyText", "[R]\nk=v\n", "R", "k", "!", 1, ""},
      {"DefaultCutToBuffer", "[R]\n", "R", "k", "abcdef", 4, "abc"},
      {"EmptyFileGivesDefault", "", "R", "k", "!", 1024, "!"},
      {"BinaryBytesAroundSection", "\xff\0\x01\n\0[\0\n[R]\n\x80\0=\n=v\nk=ok\n\xfe\xff"s, "R", "k",
       "!", 1024, "ok"},
      {"LineOfSeveralMegabytes", "[R]\n" + severalMb + "\nk=v\n", "R", "k", "!", 1024, "v"},
      {"ValueOfSeveralMegabytes", "[R]\nk=" + severalMb, "R", "k", "!", 1024,
       severalMb.substr(0, 1023)},
  };
}

// gtest finds this by argument-dependent lookup, so it must stand in the namespace of ReadCase. It
// prints the name alone; otherwise a failure would show the struct as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface is added by hand because the fixture derives from ::testing::Test and not
// from TestWithParam.
class ProfileReadTextTest : public ProfileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileReadTextTest, GivesValueOrDefault) {
  const ReadCase& c = GetParam();
  const std::string file = Path("q.rcq");
  WriteBytes(file, c.file);
  // Sentinels past the buffer's size show that nothing is written after the NUL.
  std::vector<char> buffer(c.size + 16, '#');
  // The service is told c.size although the buffer is 16 bytes longer, so a write past the stated
  // size lands on sentinels and is seen instead of damaging memory.
  const UINT n =
      win::GetPrivateProfileString(c.section, c.key, c.def, buffer.data(), c.size, file.c_str());
  EXPECT_EQ(std::string(buffer.data(), n), c.expected);
  // An ASSERT, because the index and the length worked out below from n make sense just when n is
  // the expected count.
  ASSERT_EQ(n, c.expected.size());
  EXPECT_EQ(buffer[n], '\0');
  // Everything after the NUL must still be '#', also inside the stated size, so the service may
  // not pad the buffer. For "abcdef" with size 4 the buffer has 20 bytes, n is 3, and 4 + 15 - 3 =
  // 16 sentinels remain after the NUL at index 3.
  EXPECT_EQ(std::string(buffer.begin() + n + 1, buffer.end()), std::string(c.size + 15 - n, '#'));
  EXPECT_EQ(ReadBytes(file), c.file) << "a read changed the file";
}

// The lambda makes the case's name the suffix of the test name, so one case can be picked with a
// gtest filter.
INSTANTIATE_TEST_SUITE_P(Table, ProfileReadTextTest, ::testing::ValuesIn(ReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Reading integers.

struct IntCase {
  const char* name;
  std::string file;
  // Chosen to differ from the expected number wherever the entry exists, so that a default given
  // by mistake is noticed.
  int def;
  // Sixteen bits wide, like the service's result, while the default goes in as an int; the last
  // case depends on that difference.
  INT16 expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

class ProfileReadIntTest : public ProfileTest, public ::testing::WithParamInterface<IntCase> {};

// The section and key are fixed here, so each file in the table has to use [RECALLIX] and
// Frequency.
TEST_P(ProfileReadIntTest, GivesNumberOrDefault) {
  const IntCase& c = GetParam();
  const std::string file = Path("q.rcq");
  WriteBytes(file, c.file);
  EXPECT_EQ(win::GetPrivateProfileInt("RECALLIX", "Frequency", c.def, file.c_str()), c.expected);
}

// The default stands for an absent entry alone: one that is present but has no leading digits
// gives 0. Numbers read from the file and the default are treated differently beyond 16 bits. The
// text 32768 saturates to 32767, while the default 70000 keeps its low 16 bits, 70000 - 65536 =
// 4464.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileReadIntTest,
    ::testing::ValuesIn(std::vector<IntCase>{
        {"RightAlignedNumber", "[RECALLIX]\nFrequency= 50\n", 7, 50},
        {"NegativeWithBlanks", "[RECALLIX]\nFrequency=  -1\n", 7, -1},
        {"PlusSign", "[RECALLIX]\nFrequency=+7\n", 0, 7},
        {"LeadingZeros", "[RECALLIX]\nFrequency=007\n", 0, 7},
        {"DigitsUpToOtherCharacter", "[RECALLIX]\nFrequency=102abc\n", 7, 102},
        {"DigitsUpToBlank", "[RECALLIX]\nFrequency=1 2\n", 7, 1},
        {"NoDigitsGiveZero", "[RECALLIX]\nFrequency=abc\n", 7, 0},
        {"EmptyValueGivesZero", "[RECALLIX]\nFrequency=\n", 7, 0},
        {"SignAloneGivesZero", "[RECALLIX]\nFrequency=-\n", 7, 0},
        {"BlankAfterSignGivesZero", "[RECALLIX]\nFrequency=- 5\n", 7, 0},
        {"HexIsNotRead", "[RECALLIX]\nFrequency=0x10\n", 7, 0},
        {"QuotedNumber", "[RECALLIX]\nFrequency=\"12\"\n", 7, 12},
        {"LargestValue", "[RECALLIX]\nFrequency=32767\n", 7, 32767},
        {"SmallestValue", "[RECALLIX]\nFrequency=-32768\n", 7, -32768},
        {"AboveRangeSaturates", "[RECALLIX]\nFrequency=32768\n", 7, 32767},
        {"BelowRangeSaturates", "[RECALLIX]\nFrequency=-32769\n", 7, -32768},
        {"ManyDigitsSaturate", "[RECALLIX]\nFrequency=99999999999999999999\n", 7, 32767},
        {"ManyNegativeDigitsSaturate", "[RECALLIX]\nFrequency=-99999999999999999999\n", 7, -32768},
        {"AbsentGivesDefault", "[RECALLIX]\n", -1, -1},
        {"AbsentGivesDefaultCutTo16Bits", "[RECALLIX]\n", 70000, 4464},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Writing.

struct WriteCase {
  const char* name;
  std::optional<std::string> before;  // No file at all when empty.
  // Section and key are passed just as written here, blanks and case included, since matching and
  // trimming are part of what is tested.
  const char* section;
  const char* key;
  const char* value;
  // 1 for a successful write, 0 for a refused one.
  BOOL result;
  // The exact bytes expected afterwards; nullopt also means that the directory must still be
  // empty, so a refused write may not create the file.
  std::optional<std::string> after;
  const char* readBack;  // What a read of the key gives after a successful write.
};

// A replaced entry keeps its line up to and including the equals sign, and the given value takes
// the place of all the rest: "  Frequency = 50 ; x" with " 60" becomes "  Frequency = 60". A new
// key goes after the last entry of the first section of that name, before any blank lines or
// comments that follow, and its name is written without the blanks around it.
std::vector<WriteCase> WriteCases() {
  // New lines end as the first line of the file does, even when later lines differ. A file whose
  // last line ends in a lone CR is the special case. If its first line ends in LF or CR LF, that
  // CR is completed to CR LF, so "[R]\na=1\r" grows into "[R]\na=1\r\nb=2\n"; if the first line
  // ends in a lone CR, the CR stands as it is.
  return {
      {"ReplacesValueKeepingNameAndBlanks", "[RECALLIX]\n  Frequency = 50 ; x\n", "RECALLIX",
       "frequency", " 60", 1, "[RECALLIX]\n  Frequency = 60\n", "60"},
      {"ReplaceKeepsCrlf", "[R]\r\na=1\r\nb=2\r\n", "R", "a", "3", 1, "[R]\r\na=3\r\nb=2\r\n", "3"},
      {"ReplaceKeepsByteOrderMark", kBom + "[R]\na=1\n", "R", "a", "2", 1, kBom + "[R]\na=2\n",
       "2"},
      {"ReplaceInLastLineWithoutBreak", "[R]\na=1", "R", "a", "22", 1, "[R]\na=22", "22"},
      {"ReplaceMatchesWithoutCase", "[r]\nNoPriority=2\n", "R", "NOPRIORITY", "  1", 1,
       "[r]\nNoPriority=  1\n", "1"},
      {"ReplaceMatchesBlankPaddedKey", "[R]\n  7 = old\n", "R", "  7", "new", 1, "[R]\n  7 =new\n",
       "new"},
      {"FirstDuplicateKeyChanged", "[R]\na=1\na=2\n", "R", "a", "9", 1, "[R]\na=9\na=2\n", "9"},
      {"OtherBytesKept", "[S]\n\0\xff\n; c\n\n[R]\na=1\n\0"s, "R", "a", "2", 1,
       "[S]\n\0\xff\n; c\n\n[R]\na=2\n\0"s, "2"},
      {"NewKeyAfterLastEntryOfSection", "[R]\na=1\n\n; note\n[S]\nx=1\n", "R", "b", "2", 1,
       "[R]\na=1\nb=2\n\n; note\n[S]\nx=1\n", "2"},
      {"NewKeyBeforeTrailingCommentHoldingEquals", "[R]\na=1\n;old=x\n", "R", "b", "2", 1,
       "[R]\na=1\nb=2\n;old=x\n", "2"},
      {"NewKeyInSectionWithoutEntries", "[R]\n; note\n[S]\n", "R", "a", "1", 1,
       "[R]\na=1\n; note\n[S]\n", "1"},
      {"NewKeyInFirstOfDuplicateSections", "[R]\na=1\n[R]\nb=2\n", "R", "b", "3", 1,
       "[R]\na=1\nb=3\n[R]\nb=2\n", "3"},
      {"NewKeyAfterLastLineWithoutBreak", "[R]\na=1", "R", "b", "2", 1, "[R]\na=1\nb=2\n", "2"},
      {"NewKeyAfterLastLineEndingInCarriageReturn", "[R]\na=1\r", "R", "b", "2", 1,
       "[R]\na=1\r\nb=2\n", "2"},
      {"NewSectionAfterLastLineEndingInCarriageReturn", "[S]\r\nx=1\r", "R", "a", "1", 1,
       "[S]\r\nx=1\r\n[R]\r\na=1\r\n", "1"},
      {"NewKeyInCrlfFile", "[R]\r\na=1\r\n", "R", "b", "2", 1, "[R]\r\na=1\r\nb=2\r\n", "2"},
      {"NewLineEndsLikeFirstLine", "[R]\r\na=1\n", "R", "b", "2", 1, "[R]\r\na=1\nb=2\r\n", "2"},
      {"ReplaceInFileOfLoneCarriageReturns", "[R]\ra=1\rb=2\r", "R", "a", "3", 1, "[R]\ra=3\rb=2\r",
       "3"},
      {"NewKeyInFileOfLoneCarriageReturns", "[R]\ra=1\r[S]\r", "R", "b", "2", 1,
       "[R]\ra=1\rb=2\r[S]\r", "2"},
      {"NewSectionInFileOfLoneCarriageReturns", "[S]\rx=1", "R", "a", "1", 1,
       "[S]\rx=1\r[R]\ra=1\r", "1"},
      {"NewSectionAtEnd", "[S]\nx=1\n", "R", "a", "1", 1, "[S]\nx=1\n[R]\na=1\n", "1"},
      {"NewSectionAfterLastLineWithoutBreak", "[S]\nx=1", "R", "a", "1", 1, "[S]\nx=1\n[R]\na=1\n",
       "1"},
      {"NewSectionInCrlfFile", "[S]\r\nx=1\r\n", "R", "a", "1", 1, "[S]\r\nx=1\r\n[R]\r\na=1\r\n",
       "1"},
      {"EmptyFileGetsSection", "", "R", "a", "1", 1, "[R]\na=1\n", "1"},
      {"ByteOrderMarkOnlyFileGetsSection", kBom, "R", "a", "1", 1, kBom + "[R]\na=1\n", "1"},
      {"MissingFileCreated", std::nullopt, "RECALLIX", "NoPriority", "  1", 1,
       "[RECALLIX]\nNoPriority=  1\n", "1"},
      {"NewNamesWrittenWithoutBlanks", std::nullopt, " R\t", "  7", "x", 1, "[R]\n7=x\n", "x"},
      {"EmptyValue", "[R]\na=1\n", "R", "a", "", 1, "[R]\na=\n", ""},
      {"QuotedValueWrittenAsGiven", "[R]\n", "R", "a", "'  x'", 1, "[R]\na='  x'\n", "  x"},
      {"SectionHoldingBracketRefused", "[R]\n", "R]", "a", "1", 0, "[R]\n", nullptr},
      {"SectionHoldingLineBreakRefused", "[R]\n", "R\nS", "a", "1", 0, "[R]\n", nullptr},
      {"BlankSectionRefused", "[R]\n", "  ", "a", "1", 0, "[R]\n", nullptr},
      {"KeyHoldingEqualsRefused", "[R]\n", "R", "a=b", "1", 0, "[R]\n", nullptr},
      {"KeyHoldingCarriageReturnRefused", "[R]\n", "R", "a\r", "1", 0, "[R]\n", nullptr},
      {"BlankKeyRefused", "[R]\n", "R", " \t", "1", 0, "[R]\n", nullptr},
      {"KeyLikeSectionHeaderRefused", "[R]\n", "R", "[a]", "1", 0, "[R]\n", nullptr},
      {"KeyLikeCommentRefused", "[R]\n", "R", ";a", "1", 0, "[R]\n", nullptr},
      {"ValueHoldingLineFeedRefused", "[R]\na=1\n", "R", "a", "x\ny", 0, "[R]\na=1\n", nullptr},
      {"ValueHoldingCarriageReturnRefused", "[R]\na=1\n", "R", "a", "x\ry", 0, "[R]\na=1\n",
       nullptr},
      {"RefusedWriteCreatesNoFile", std::nullopt, "R", "a=b", "1", 0, std::nullopt, nullptr},
  };
}

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ProfileWriteTest : public ProfileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWriteTest, ChangesOnlyTheEntry) {
  const WriteCase& c = GetParam();
  const std::string file = Path("q.rcq");
  // No file is made for nullopt, which is different from an empty string: that writes a file of
  // zero bytes.
  if (c.before) WriteBytes(file, *c.before);
  EXPECT_EQ(win::WritePrivateProfileString(c.section, c.key, c.value, file.c_str()), c.result);
  // Both sides are optional, so one comparison covers the bytes and also the case that no file may
  // exist.
  EXPECT_EQ(ReadBytes(file), c.after);
  // The exact listing catches a temporary file left behind by a successful write as well as by a
  // refused one.
  EXPECT_EQ(Listing(Dir()), c.after ? std::set<std::string>{"q.rcq"} : std::set<std::string>{});
  if (c.readBack != nullptr) {
    // The key is looked up as the caller gave it: "  7" under " R\t" must find the entry that was
    // written as 7 in [R].
    EXPECT_EQ(Read(file, c.section, c.key), c.readBack);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileWriteTest, ::testing::ValuesIn(WriteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A CR LF cut after its CR at the end of the file: a line added after it completes the CR LF,
// which must not change what the line's own value reads as.
TEST_F(ProfileTest, LineAddedAfterCutCrlfKeepsTheValueBeforeIt) {
  const std::string file = Path("q.rcq");
  // Four runs: the first line ends in LF or in CR LF, and the new line goes either into the
  // section that is there or under a new header for S. In each of them the added text follows
  // directly after the final CR.
  for (const char* content : {"[R]\na=1\r", "[R]\r\na=1\r"}) {
    for (const char* section : {"R", "S"}) {
      WriteBytes(file, content);
      EXPECT_EQ(Read(file, "R", "a"), "1");
      EXPECT_EQ(win::WritePrivateProfileString(section, "b", "2", file.c_str()), 1);
      EXPECT_EQ(Read(file, "R", "a"), "1") << "adding to " << section << " in " << content;
    }
  }
}

// A file whose only line ends in a lone CR: every line added takes that ending.
TEST_F(ProfileTest, LinesAddedTakeTheFilesLoneCarriageReturn) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[a]\r");
  ASSERT_EQ(win::WritePrivateProfileString("a", "k", "1", file.c_str()), 1);
  // After the first write the file is "[a]\rk=1\r" and again ends in a CR. The second write must
  // take that CR as a whole line ending and not complete it to CR LF.
  ASSERT_EQ(win::WritePrivateProfileString("a", "j", "2", file.c_str()), 1);
  EXPECT_EQ(ReadBytes(file), "[a]\rk=1\rj=2\r");
}

// A null section, key or file name makes a read fall back to its default, and a null default
// counts as empty text. The writes refuse null arguments with 0.
TEST_F(ProfileTest, NullArgumentsGiveDefaultOrAreRefused) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\nk=v\n");
  char buffer[8] = "#######";
  EXPECT_EQ(win::GetPrivateProfileString(nullptr, "k", "d", buffer, 8, file.c_str()), 1u);
  EXPECT_STREQ(buffer, "d");
  EXPECT_EQ(win::GetPrivateProfileString("R", nullptr, "d", buffer, 8, file.c_str()), 1u);
  EXPECT_EQ(win::GetPrivateProfileString("R", "k", "d", buffer, 8, nullptr), 1u);
  EXPECT_EQ(win::GetPrivateProfileString("R", "absent", nullptr, buffer, 8, file.c_str()), 0u);
  EXPECT_STREQ(buffer, "");
  // The calls above have written into the buffer. All 8 bytes, NUL included, are put back so that
  // the next check can tell that nothing was touched.
  std::memcpy(buffer, "#######", 8);
  EXPECT_EQ(win::GetPrivateProfileString("R", "k", "d", buffer, 0, file.c_str()), 0u);
  EXPECT_STREQ(buffer, "#######") << "size 0 must write nothing";
  EXPECT_EQ(win::GetPrivateProfileString("R", "k", "d", nullptr, 8, file.c_str()), 0u);
  EXPECT_EQ(win::GetPrivateProfileInt(nullptr, "k", 5, file.c_str()), 5);
  EXPECT_EQ(win::GetPrivateProfileInt("R", "k", 5, nullptr), 5);

  // In the Windows API of this name a null key deletes the section and a null value deletes the
  // key. Here both are refused and the file keeps its entry; a key is removed through
  // EditPrivateProfileSection instead.
  EXPECT_EQ(win::WritePrivateProfileString(nullptr, "k", "x", file.c_str()), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", nullptr, "x", file.c_str()), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "k", nullptr, file.c_str()), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "k", "x", nullptr), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "k", "x", ""), 0);
  EXPECT_EQ(ReadBytes(file), "[R]\nk=v\n");
}

// ---------------------------------------------------------------------------------------
// What is not a readable file, and the size limit.

TEST_F(ProfileTest, ReadsOfWhatIsNoFileGiveDefault) {
  ASSERT_EQ(::mkdir(Path("dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);  // Opening it would block.
  // The loop covers text and integer reads, so both must check what stands under the name before
  // opening it.
  for (const char* name : {"missing.rcq", "dir", "fifo"}) {
    EXPECT_EQ(Read(Path(name), "R", "k"), "!") << name;
    EXPECT_EQ(win::GetPrivateProfileInt("R", "k", -1, Path(name).c_str()), -1) << name;
  }
}

// The limit is inclusive: a file of exactly kMaxProfileFileSize bytes is read, one byte more is
// not. For a write both the file found and the result count.
TEST_F(ProfileTest, FilesPastTheSizeLimitAreNeitherReadNorWritten) {
  // Ends in a semicolon so that the filler added next is one long comment line and not an entry.
  const std::string head = "[R]\nk=v\n;";
  // The head, the filler and the final line feed add up to the limit exactly; the 1 taken off
  // leaves room for that line feed.
  std::string atLimit = head + std::string(win::kMaxProfileFileSize - head.size() - 1, 'x');
  atLimit += '\n';
  ASSERT_EQ(atLimit.size(), win::kMaxProfileFileSize);
  const std::string file = Path("limit.rcq");
  WriteBytes(file, atLimit);
  EXPECT_EQ(Read(file, "R", "k"), "v");
  // Replacing "v" by "vw" makes the content one byte longer than the limit, while the empty value
  // below makes it one byte shorter.
  EXPECT_EQ(win::WritePrivateProfileString("R", "k", "vw", file.c_str()), 0)
      << "the result would exceed the limit";
  EXPECT_EQ(win::WritePrivateProfileString("R", "k", "", file.c_str()), 1)
      << "a result within the limit is written";

  const std::string over = Path("over.rcq");
  WriteBytes(over, atLimit + "\n");
  EXPECT_EQ(Read(over, "R", "k"), "!");
  EXPECT_EQ(win::WritePrivateProfileString("R", "k", "", over.c_str()), 0);
  EXPECT_EQ(ReadBytes(over)->size(), win::kMaxProfileFileSize + 1);

  // A sparse file of 100 MB costs no disk and must not be loaded.
  const std::string huge = Path("huge.rcq");
  WriteBytes(huge, "[R]\nk=v\n");
  // truncate extends the file with a hole that reads as NUL bytes, so the entry at its start is
  // intact and only the size can be the reason for the default.
  ASSERT_EQ(::truncate(huge.c_str(), 100 * 1024 * 1024), 0);
  EXPECT_EQ(Read(huge, "R", "k"), "!");
  EXPECT_EQ(win::WritePrivateProfileString("R", "k", "w", huge.c_str()), 0);
  // Three refused writes and one successful write have run by now, and none may have left a
  // temporary file.
  EXPECT_EQ(Listing(Dir()), (std::set<std::string>{"limit.rcq", "over.rcq", "huge.rcq"}));
}

// Reads answer with the same default for a missing, an oversized and an unsuitable file; the state
// tells them apart.
TEST_F(ProfileTest, FileStateTellsWhyReadsGiveDefaults) {
  using State = win::ProfileFileState;
  WriteBytes(Path("q.rcq"), "[R]\nk=v\n");
  WriteBytes(Path("huge.rcq"), "[R]\nk=v\n");
  ASSERT_EQ(::truncate(Path("huge.rcq").c_str(), win::kMaxProfileFileSize + 1), 0);
  ASSERT_EQ(::mkdir(Path("dir.rcq").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("gone.rcq", Path("dangling.rcq").c_str()), 0);
  // A dangling link counts as missing, and so does a path that runs through a regular file as if
  // it were a folder, as q.rcq/x does.
  const struct {
    std::string name;
    State state;
  } cases[] = {
      {Path("q.rcq"), State::kFile},           {Path("missing.rcq"), State::kMissing},
      {Path("huge.rcq"), State::kTooLarge},    {Path("dir.rcq"), State::kNotAFile},
      {Path("dangling.rcq"), State::kMissing}, {Path("q.rcq/x"), State::kMissing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win::GetProfileFileState(c.name.c_str()), c.state) << c.name;
  }
  EXPECT_EQ(win::GetProfileFileState(nullptr), State::kMissing);
}

// ---------------------------------------------------------------------------------------
// Text in UTF-16 and UTF-32: recognised with and without a byte-order mark, never written.

TEST(TextEncodingTest, IsToldByTheMarkElseByWhereTheNulBytesStand) {
  using E = win::TextEncoding;
  using recallix::testing::EncodeWide;
  // The Hebrew text mixes ASCII with letters whose high byte is not zero, so NUL bytes stand in
  // many but not all high places. Detection without a mark has to cope with both.
  const std::u32string hebrew = U"[RECALLIX]\r\n1=מהי בירת ישראל?\r\n2=ירושלים\r\n";
  // CJK without a blank, one character (U+4E00) of which looks like ASCII the other way round.
  const std::u32string cjk = U"[RECALLIX]\n1=一二三\n2=一\n";
  // U+4E00 is stored as 4E 00 in big-endian order; read the other way round it is U+004E, the
  // letter N. The binary case ends in FE FF, which shows that a mark counts just at the start. The
  // zero-filled tail has 64 NUL bytes after 8 bytes of text and is still bytes, so the number of
  // NULs alone must not decide.
  const struct {
    const char* name;
    std::string bytes;
    E encoding;
  } cases[] = {
      {"UTF-16 LE with mark", EncodeWide(hebrew, E::kUtf16LittleEndian, true),
       E::kUtf16LittleEndian},
      {"UTF-16 BE with mark", EncodeWide(hebrew, E::kUtf16BigEndian, true), E::kUtf16BigEndian},
      {"UTF-32 LE with mark", EncodeWide(hebrew, E::kUtf32LittleEndian, true),
       E::kUtf32LittleEndian},
      {"UTF-32 BE with mark", EncodeWide(hebrew, E::kUtf32BigEndian, true), E::kUtf32BigEndian},
      {"UTF-16 LE", EncodeWide(hebrew, E::kUtf16LittleEndian, false), E::kUtf16LittleEndian},
      {"UTF-16 BE", EncodeWide(hebrew, E::kUtf16BigEndian, false), E::kUtf16BigEndian},
      {"UTF-32 LE", EncodeWide(hebrew, E::kUtf32LittleEndian, false), E::kUtf32LittleEndian},
      {"UTF-32 BE", EncodeWide(hebrew, E::kUtf32BigEndian, false), E::kUtf32BigEndian},
      {"UTF-16 LE CJK", EncodeWide(cjk, E::kUtf16LittleEndian, false), E::kUtf16LittleEndian},
      {"UTF-16 BE CJK", EncodeWide(cjk, E::kUtf16BigEndian, false), E::kUtf16BigEndian},
      {"UTF-16 LE, one short line", EncodeWide(U"1=a\n", E::kUtf16LittleEndian, false),
       E::kUtf16LittleEndian},
      {"UTF-8", "[RECALLIX]\n1=מהי בירת ישראל?\n", E::kBytes},
      {"UTF-8 with mark", "\xEF\xBB\xBF[R]\n", E::kBytes},
      {"empty", "", E::kBytes},
      // NUL bytes in a file of bytes, as the reading tests have them: no sign of wide text.
      {"a NUL in a value", "[R]\nk=ab \0cd\n"s, E::kBytes},
      {"NULs on even places", "[S]\n\0\xff\n; c\n\n[R]\na=1\n\0"s, E::kBytes},
      {"binary bytes", "\xff\0\x01\n\0[\0\n[R]\n\x80\0=\n=v\nk=ok\n\xfe\xff"s, E::kBytes},
      {"a zero-filled tail", "[R]\nk=v\n" + std::string(64, '\0'), E::kBytes},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win::DetectTextEncoding(c.bytes), c.encoding) << c.name;
  }
}

// Eight rounds, four encodings with and without a mark. A write that went on would not find the
// section in the bytes and would add single-byte text to the end of wide text, leaving a file that
// is valid in neither form.
TEST_F(ProfileTest, TextInUtf16OrUtf32IsNeverWritten) {
  using E = win::TextEncoding;
  const std::u32string text = U"[R]\r\nk=v\r\n1=שלום\r\n";
  for (const E encoding :
       {E::kUtf16LittleEndian, E::kUtf16BigEndian, E::kUtf32LittleEndian, E::kUtf32BigEndian}) {
    for (const bool mark : {true, false}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(encoding) << (mark ? " marked" : ""));
      const std::string file = Path("wide.rcq");
      const std::string bytes = recallix::testing::EncodeWide(text, encoding, mark);
      WriteBytes(file, bytes);
      EXPECT_EQ(win::GetProfileTextEncoding(file.c_str()), encoding);
      // Read as bytes the file holds no entry: the section name is not there in bytes.
      EXPECT_EQ(Read(file, "R", "k"), "!");
      EXPECT_EQ(win::WritePrivateProfileString("R", "k", "w", file.c_str()), 0);
      EXPECT_EQ(win::GetLastProfileWriteError(), win::ProfileWriteError::kNotAProfile);
      // The edit of several keys is a second way to write, so it has to refuse as well. The
      // options are left at their defaults, so the refusal does not come from a section being
      // demanded.
      EXPECT_EQ(win::EditPrivateProfileSection(
                    "R", file.c_str(), win::GetProfilePlace(file.c_str()),
                    [](const win::ProfileContent&) {
                      return std::vector<win::ProfileKeyValue>{{"NoPriority", "1"}};
                    },
                    {}, nullptr),
                0);
      EXPECT_EQ(ReadBytes(file), bytes);
      EXPECT_EQ(Listing(Dir()), std::set<std::string>{"wide.rcq"});
    }
  }
  // kBytes is also the answer for a missing file, so it does not prove that there is a file to
  // write.
  EXPECT_EQ(win::GetProfileTextEncoding(Path("missing.rcq").c_str()), E::kBytes);
  WriteBytes(Path("plain.rcq"), "[R]\nk=v\n");
  EXPECT_EQ(win::GetProfileTextEncoding(Path("plain.rcq").c_str()), E::kBytes);
}

// ---------------------------------------------------------------------------------------
// Faults of the write: each leaves the original as it was and no temporary file.

TEST_F(ProfileTest, ReadOnlyFileIsNotWrittenEvenByRoot) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\na=1\n");
  // Done after the content is written, since an ordinary user could no longer open the file for
  // writing. Root passes the kernel's permission check whatever the bits say, so for root the
  // refusal has to come from the service looking at the bits itself.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "2", file.c_str()), 0);
  // The read-only check has to come before the shortcut for an unchanged value, which reports 1
  // for a writable file.
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "1", file.c_str()), 0)
      << "refused even when nothing would change";
  EXPECT_EQ(ReadBytes(file), "[R]\na=1\n");
  EXPECT_EQ(StatOf(file).st_mode & 07777, 0444u);
  EXPECT_EQ(Listing(Dir()), std::set<std::string>{"q.rcq"});
  EXPECT_EQ(Read(file, "R", "a"), "1") << "a read-only file still reads";
}

// The file itself is writable here. A write replaces it by way of a temporary file in the same
// folder, so the folder's bits decide as well, both for an existing file and for a new one.
TEST_F(ProfileTest, ReadOnlyDirectoryIsNotWrittenEvenByRoot) {
  const std::string sub = Path("sub");
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  const std::string file = sub + "/q.rcq";
  WriteBytes(file, "[R]\na=1\n");
  // Has to follow the creation of q.rcq. TempDir restores the bits before it removes the tree.
  ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "2", file.c_str()), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "1", (sub + "/new.rcq").c_str()), 0);
  EXPECT_EQ(ReadBytes(file), "[R]\na=1\n");
  EXPECT_EQ(Listing(sub), std::set<std::string>{"q.rcq"});
}

// The target must be refused before anything is made: the listings show no file inside the
// directory and no temporary file next to it.
TEST_F(ProfileTest, DirectoryAsFileIsRefused) {
  const std::string sub = Path("sub.rcq");
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "1", sub.c_str()), 0);
  EXPECT_TRUE(S_ISDIR(StatOf(sub).st_mode));
  EXPECT_TRUE(Listing(sub).empty());
  EXPECT_EQ(Listing(Dir()), std::set<std::string>{"sub.rcq"});
}

// Stands in for a full disk by limiting the size of files. The original has 8 + 4000 + 1 = 4009
// bytes and fits under the limit of 6000; the new content would have 4009 - 1 + 8000 = 12008, so
// the write breaks off partway.
TEST_F(ProfileTest, DiskFullLeavesOriginal) {
  const std::string file = Path("q.rcq");
  const std::string original = "[R]\na=1\n" + std::string(4000, ';') + "\n";
  WriteBytes(file, original);
  const std::string bigValue(8000, 'v');
  // The limit holds for a whole process and its hard part cannot be raised again without
  // privilege, so it is set in a child and the test program stays free of it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must leave through _exit. Returning from the test would run the fixture's destructor
  // and delete the directory the parent is about to check, and exit would flush output buffers
  // copied from the parent.
  if (child == 0) {
    // No file may grow past 6000 bytes in the child: the write of the new content fails
    // with EFBIG instead of the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{6000, 6000};
    // Code 2 keeps a limit that could not be set apart from code 1, a write that wrongly reported
    // success.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    const BOOL ok = win::WritePrivateProfileString("R", "a", bigValue.c_str(), file.c_str());
    ::_exit(ok == 0 ? 0 : 1);
  }
  int status = 0;
  // Waiting here also makes sure that the child is done with the directory before the file and the
  // listing are checked.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write must report 0";
  EXPECT_EQ(ReadBytes(file), original);
  EXPECT_EQ(Listing(Dir()), std::set<std::string>{"q.rcq"});
}

// The link and its target stand in different folders, so the listings show where the work took
// place. The new file has to replace the target inside its own folder; a rename onto the link's
// name would turn the link into a regular file and leave the target with its old value.
TEST_F(ProfileTest, SymbolicLinkIsFollowedAndStaysALink) {
  ASSERT_EQ(::mkdir(Path("real").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(Path("links").c_str(), 0755), 0);
  const std::string target = Path("real/q.rcq");
  const std::string link = Path("links/q.rcq");
  WriteBytes(target, "[R]\na=1\n");
  // A relative target is resolved from the folder of the link, here links, and not from the
  // working directory.
  ASSERT_EQ(::symlink("../real/q.rcq", link.c_str()), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "2", link.c_str()), 1);
  EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
  EXPECT_EQ(ReadBytes(target), "[R]\na=2\n");
  EXPECT_EQ(Listing(Path("real")), std::set<std::string>{"q.rcq"});
  EXPECT_EQ(Listing(Path("links")), std::set<std::string>{"q.rcq"});
  EXPECT_EQ(Read(link, "R", "a"), "2");
}

// A plain missing name gets a new file, but a link to a missing target is refused. The listing
// shows that gone.rcq was not created through the link.
TEST_F(ProfileTest, DanglingLinkIsRefused) {
  const std::string link = Path("q.rcq");
  ASSERT_EQ(::symlink("gone.rcq", link.c_str()), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "1", link.c_str()), 0);
  EXPECT_EQ(Listing(Dir()), std::set<std::string>{"q.rcq"});
  EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
}

// A replaced file is a new inode, so it has the old permission bits only if the service carries
// them over.
TEST_F(ProfileTest, PermissionBitsAreKeptAndNewFilesFollowUmask) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\na=1\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "2", file.c_str()), 1);
  EXPECT_EQ(StatOf(file).st_mode & 07777, 0640u);

  // With a umask of 027 the usual creation mode 0666 becomes 0640. The umask belongs to the whole
  // process, so the old one is put back before the results are checked.
  const mode_t saved = ::umask(027);
  const BOOL created = win::WritePrivateProfileString("R", "a", "1", Path("new.rcq").c_str());
  ::umask(saved);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(StatOf(Path("new.rcq")).st_mode & 07777, 0640u);
}

TEST_F(ProfileTest, OwnerIsKept) {
  // An ordinary user may not change a file's owner, so the preparation below could not succeed.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\na=1\n");
  // The ids need not belong to an account, as chown takes plain numbers. A replacement made by
  // root would belong to root unless its owner is set.
  ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "2", file.c_str()), 1);
  const struct stat st = StatOf(file);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(ReadBytes(file), "[R]\na=2\n");
}

TEST_F(ProfileTest, UnchangedValueLeavesFileUntouched) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\na= 50\n");
  // A time far in the past, so any write to the file would show as a changed modification time.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
  const struct stat before = StatOf(file);
  // The value is compared with the raw text after the equals sign, blank included; "50" alone
  // would be a change. The key matches without regard to case, and the spelling in the file stays.
  EXPECT_EQ(win::WritePrivateProfileString("R", "A", " 50", file.c_str()), 1);
  const struct stat after = StatOf(file);
  // A new inode would show a replacement, a new modification time a rewrite in place; together
  // they show that neither took place.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

// ---------------------------------------------------------------------------------------
// The cache of the last file read must never hide a change on disk.

class ProfileCacheTest : public ProfileTest {
 protected:
  // Trust every file at once, so that the stamp comparison alone decides.
  void SetUp() override {
    // The base must run first, as it checks that the directory exists. The settle time belongs to
    // the service and not to this object, so TearDown undoes it with -1 for the tests that need
    // the built-in rule.
    ProfileTest::SetUp();
    win::profile_detail::SetCacheSettleTimeForTesting(0);
  }
  void TearDown() override { win::profile_detail::SetCacheSettleTimeForTesting(-1); }

  // Waits until a change made now gets another change time than `path` has.
  void AwaitNewTimestamp(const std::string& path) {
    // utimensat can set the access and modification times but not the change time, so the test has
    // to wait for the clock. It rewrites a probe file until the stamp given to that differs from
    // the one of `path`.
    const timespec was = StatOf(path).st_ctim;
    const std::string probe = Path("probe");
    for (;;) {
      WriteBytes(probe, "x");
      const timespec now = StatOf(probe).st_ctim;
      // Both parts are compared, as two stamps within one second differ in the nanoseconds alone.
      if (now.tv_sec != was.tv_sec || now.tv_nsec != was.tv_nsec) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::unlink(probe.c_str());
  }
};

// The old and new texts have the same length, so the size cannot reveal the change; the rename
// brings another inode. After the unlink the cached content must not be served for a file that is
// gone.
TEST_F(ProfileCacheTest, FileReplacedByAnother) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\n1=old\n");
  EXPECT_EQ(Read(file, "R", "1"), "old");
  WriteBytes(Path("next"), "[R]\n1=new\n");
  ASSERT_EQ(::rename(Path("next").c_str(), file.c_str()), 0);
  EXPECT_EQ(Read(file, "R", "1"), "new");
  ASSERT_EQ(::unlink(file.c_str()), 0);
  EXPECT_EQ(Read(file, "R", "1"), "!");
}

// Inode and size stay the same and the modification times are one nanosecond apart, so a
// comparison of whole seconds would miss the change.
TEST_F(ProfileCacheTest, SameSizeRewriteWithOtherModificationTime) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\n1=old\n");
  const timespec first[2] = {{2000000000, 0}, {2000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), first, 0), 0);
  EXPECT_EQ(Read(file, "R", "1"), "old");
  RewriteInPlace(file, "[R]\n1=new\n");
  const timespec second[2] = {{2000000000, 1}, {2000000000, 1}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), second, 0), 0);
  EXPECT_EQ(Read(file, "R", "1"), "new");
}

// Inode, size and modification time all end up as they were, which leaves the change time as the
// one sign of the rewrite.
TEST_F(ProfileCacheTest, SameSizeRewriteWithModificationTimeSetBack) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\n1=old\n");
  const timespec fixed[2] = {{2000000000, 0}, {2000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fixed, 0), 0);
  EXPECT_EQ(Read(file, "R", "1"), "old");
  // Must come before the rewrite. With a settle time of 0 the stamp decides alone, and a rewrite
  // within the same clock tick could leave the change time equal too.
  AwaitNewTimestamp(file);
  RewriteInPlace(file, "[R]\n1=new\n");
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fixed, 0), 0);
  EXPECT_EQ(Read(file, "R", "1"), "new");
}

TEST_F(ProfileCacheTest, AlternatingFiles) {
  WriteBytes(Path("a.rcq"), "[R]\n1=a\n");
  WriteBytes(Path("b.rcq"), "[R]\n1=b\n");
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(Read(Path("a.rcq"), "R", "1"), "a");
    EXPECT_EQ(Read(Path("b.rcq"), "R", "1"), "b");
  }
}

TEST_F(ProfileCacheTest, WriteStartsFromTheFileOnDisk) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\na=1\n");
  EXPECT_EQ(Read(file, "R", "a"), "1");
  // The earlier read has put the shorter content into the cache. A write built on that would drop
  // the comment and b=2 from the file.
  WriteBytes(file, "[R]\na=1\n; added in an editor\nb=2\n");
  EXPECT_EQ(win::WritePrivateProfileString("R", "c", "3", file.c_str()), 1);
  EXPECT_EQ(ReadBytes(file), "[R]\na=1\n; added in an editor\nb=2\nc=3\n");
  EXPECT_EQ(Read(file, "R", "c"), "3");
  EXPECT_EQ(Read(file, "R", "b"), "2");
}

// With the built-in rule, a file read right after a change is read again next time, since a
// second change within the same timestamp tick would leave its stamp as it was. (Kernels that
// give fine-grained timestamps to files whose status was just looked at never show the
// fault; kernels with coarse timestamps do.)
TEST_F(ProfileTest, ChangeWithinOneTimestampTickIsSeen) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\n1=old\n");
  const timespec fixed[2] = {{2000000000, 0}, {2000000000, 0}};
  // Inode, size and modification time match again after the rewrite below, as in the cache test,
  // but there is no wait and no settle time of 0 here; the built-in rule has to catch the change.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fixed, 0), 0);
  EXPECT_EQ(Read(file, "R", "1"), "old");
  RewriteInPlace(file, "[R]\n1=new\n");
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), fixed, 0), 0);
  EXPECT_EQ(Read(file, "R", "1"), "new");
}

// What this process has just written is read from what it wrote, however young the file;
// another program's change right after it is still seen, by rename or in place.
TEST_F(ProfileTest, AChangeRightAfterTheServicesOwnWriteIsSeen) {
  const std::string file = Path("q.rcq");
  // The first change brings another inode. The second keeps the inode but is longer than "mine",
  // so the size differs even if both writes fall into one timestamp tick.
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"saved by rename",
       [&] {
         WriteBytes(Path("next"), "[R]\n1=theirs\n");
         ASSERT_EQ(::rename(Path("next").c_str(), file.c_str()), 0);
       }},
      {"rewritten in place", [&] { RewriteInPlace(file, "[R]\n1=theirs, longer\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(file, "[R]\n1=old\n");
    ASSERT_EQ(win::WritePrivateProfileString("R", "1", "mine", file.c_str()), 1);
    EXPECT_EQ(Read(file, "R", "1"), "mine");
    c.change();
    // The first letter of the name picks the expected text, so a case added to the table has to
    // fit this rule or bring its own expected value.
    EXPECT_EQ(Read(file, "R", "1"), c.name[0] == 's' ? "theirs" : "theirs, longer");
  }
}

// One read of the whole file for many keys: the values as GetPrivateProfileString gives them,
// uncut, from the content as read even once the file has changed; nothing for no file.
TEST_F(ProfileTest, OneReadOfTheWholeFileKeepsTheContentItFound) {
  const std::string file = Path("q.rcq");
  const std::string longValue(2000, 'x');
  WriteBytes(file, "[R]\n  1 = \"one\" \n2=" + longValue + "\n[r]\n1=second section\n");
  const auto content = win::ReadProfileContent(file.c_str());
  ASSERT_NE(content, nullptr);
  // Overwrites the same inode, so a content object that went back to the file for its values would
  // now give "changed".
  WriteBytes(file, "[R]\n1=changed\n");
  // Shows three rules at once: names match without case, the first section of that name counts,
  // and blanks and one pair of quotes around the value are taken off.
  EXPECT_EQ(content->Value("r", "1"), "one");
  EXPECT_EQ(content->Value("R", "  2"), longValue);
  EXPECT_EQ(content->Value("R", "3"), std::nullopt);
  EXPECT_TRUE(content->HasSection("R"));
  EXPECT_EQ(Read(file, "R", "1"), "changed");
  // A missing file and a directory both give a null pointer, so a caller has to check it before
  // asking for a value.
  EXPECT_EQ(win::ReadProfileContent(Path("missing.rcq").c_str()), nullptr);
  EXPECT_EQ(win::ReadProfileContent(Dir().c_str()), nullptr);
}

// ---------------------------------------------------------------------------------------
// Several keys in one edit, the cause of a failure, and the version of a content.

using win::ProfileEditOptions;
using win::ProfileKeyValue;
using win::ProfileWriteError;

// Eight keys without the removal mark. The padded values have to reach the file with their blanks,
// since a value is written as it is given.
std::vector<ProfileKeyValue> Settings() {
  return {{"NoPriority", "  1"},        {"UseList", "  0"},      {"UseRange", "  0"},
          {"LowRange", "  1"},          {"HighRange", "  3"},    {"Frequency", " 50"},
          {"LastQuestionAdded", "  1"}, {"PriorityList", "0000"}};
}

// Makes an edit that ignores the content and asks for fixed keys. The lambda owns the list, so it
// outlives the caller's temporary, and it hands out a copy on each call because an edit may run
// more than once.
win::ProfileEdit Returning(std::vector<ProfileKeyValue> keys) {
  return [keys = std::move(keys)](const win::ProfileContent&) { return keys; };
}

// The edit gives the same bytes as the single writes one after another, in one replace of
// the file, and reports the version the file then has.
TEST_F(ProfileTest, EditWritesEveryKeyAtOnce) {
  const std::string original =
      "; deck\r\n[RECALLIX]\r\nMaximumQuestion=3\r\n1=Q\r\n"
      "frequency= 10\r\n; end\r\n[Other]\r\nx=1\r\n";
  const std::string single = Path("single.rcq");
  WriteBytes(single, original);
  // The expected bytes come from the service itself, one write per key, so this test shows that
  // the two ways agree; the table of write cases fixes what the bytes are. Frequency is already
  // there in lower case and is replaced, the other seven keys are added.
  for (const ProfileKeyValue& kv : Settings()) {
    ASSERT_EQ(win::WritePrivateProfileString("RECALLIX", kv.key.c_str(), kv.value.c_str(),
                                             single.c_str()),
              1);
  }
  const std::string file = Path("q.rcq");
  WriteBytes(file, original);
  const ino_t before = StatOf(file).st_ino;
  const win::ProfileVersion versionBefore = win::GetProfileVersion(file.c_str());
  // With no other writer in between, the edit has to run exactly once.
  int calls = 0;
  win::ProfileVersion written;
  const win::ProfileEdit edit = [&](const win::ProfileContent& content) {
    ++calls;
    EXPECT_TRUE(content.HasSection(" recallix "));
    EXPECT_FALSE(content.HasSection("Absent"));
    EXPECT_EQ(content.Value("RECALLIX", "Frequency"), "10");
    EXPECT_EQ(content.Value("RECALLIX", "NoPriority"), std::nullopt);
    // The version seen inside the edit has to be that of the content on disk, so a caller can
    // recognise there whether the file is still the one it knows.
    EXPECT_EQ(content.Version(), versionBefore);
    return Settings();
  };
  ASSERT_EQ(
      win::EditPrivateProfileSection("RECALLIX", file.c_str(), win::GetProfilePlace(file.c_str()),
                                     edit, {.mayCreate = false, .requireSection = true}, &written),
      1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(win::GetLastProfileWriteError(), ProfileWriteError::kNone);
  EXPECT_EQ(ReadBytes(file), ReadBytes(single));
  // The temporary file exists beside the original until it takes its place, so the two cannot
  // share an inode number.
  EXPECT_NE(StatOf(file).st_ino, before);
  EXPECT_EQ(Listing(Dir()), (std::set<std::string>{"q.rcq", "single.rcq"}));
  EXPECT_EQ(written, win::GetProfileVersion(file.c_str()));
  EXPECT_EQ(written.size, ReadBytes(file)->size());
}

// An edit is bound to the place the file was opened from: one whose place is not known (a
// writer that never looked) is refused, so no writer can follow whatever the name leads to.
TEST_F(ProfileTest, EditWithoutAKnownPlaceIsRefused) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\na=1\n");
  // The file is writable and the edit would change it, so the default ProfilePlace is the one
  // reason for a refusal. The other edits in these tests get their place from GetProfilePlace.
  EXPECT_EQ(win::EditPrivateProfileSection("R", file.c_str(), win::ProfilePlace{},
                                           Returning({{"a", "2"}}), {}, nullptr),
            0);
  EXPECT_EQ(win::GetLastProfileWriteError(), win::ProfileWriteError::kPath);
  EXPECT_EQ(ReadBytes(file), "[R]\na=1\n");
}

TEST_F(ProfileTest, EditOfNoChangeLeavesTheFileAndGivesItsVersion) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\na=1\n");
  const ino_t before = StatOf(file).st_ino;
  win::ProfileVersion written;
  // Succeeds without replacing the file: A matches a and the value is the same. The version is
  // still filled in, so a caller need not ask for it separately.
  ASSERT_EQ(win::EditPrivateProfileSection("R", file.c_str(), win::GetProfilePlace(file.c_str()),
                                           Returning({{"A", "1"}}), {}, &written),
            1);
  EXPECT_EQ(StatOf(file).st_ino, before);
  EXPECT_EQ(written, win::GetProfileVersion(file.c_str()));
}

// A key given twice takes its last value, in the place of the first.
TEST_F(ProfileTest, EditOfOneKeyTwiceKeepsTheLastValue) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\na=1\n");
  // The keys are taken in order: b=1 is added after a=1, a becomes 2, " B" is the same key as b
  // and sets it to 3, and A sets a to 4. The names keep the spelling of their first appearance.
  ASSERT_EQ(win::EditPrivateProfileSection(
                "R", file.c_str(), win::GetProfilePlace(file.c_str()),
                Returning({{"b", "1"}, {"a", "2"}, {" B", "3"}, {"A", "4"}}), {}, nullptr),
            1);
  EXPECT_EQ(ReadBytes(file), "[R]\na=4\nb=3\n");
}

// A removal takes the key's whole line out, blanks before the name and line ending with it,
// and nothing else; a key the section lacks stays absent, also one the same edit added.
TEST_F(ProfileTest, EditRemovesAKeysLineAndLeavesEveryOtherByte) {
  const std::string file = Path("q.rcq");
  // The third member marks a removal. A removal followed by a new value for the same key counts as
  // a replacement, so 7=z stands where 7=a stood; had the line been taken out and added again, it
  // would follow 9=b. In the last case the removed line was the final entry, and 5=n goes after
  // the entry that remains.
  const struct {
    const char* before;
    std::vector<ProfileKeyValue> keys;
    const char* after;
  } cases[] = {
      {"[R]\n  7=a\n9=b\n[S]\n7=c\n", {{"7", "", true}}, "[R]\n9=b\n[S]\n7=c\n"},
      {"[R]\r\n9=b\r\n 7 = a\r\n; end\r\n", {{"7", "", true}}, "[R]\r\n9=b\r\n; end\r\n"},
      {"[R]\n9=b\n", {{"7", "", true}, {"9", "c"}}, "[R]\n9=c\n"},
      {"[R]\n9=b\n", {{"7", "x"}, {"7", "", true}}, "[R]\n9=b\n"},
      {"[R]\n7=a\n9=b\n", {{"7", "", true}, {"7", "z"}}, "[R]\n7=z\n9=b\n"},
      {"[R]\n9=b\n7=a\n", {{"7", "", true}, {"5", "n"}}, "[R]\n9=b\n5=n\n"},
  };
  for (const auto& c : cases) {
    WriteBytes(file, c.before);
    ASSERT_EQ(win::EditPrivateProfileSection("R", file.c_str(), win::GetProfilePlace(file.c_str()),
                                             Returning(c.keys), {}, nullptr), 1)
        << c.before;
    EXPECT_EQ(ReadBytes(file), c.after) << c.before;
  }
}

// The edit decides from the file as it is when the write reads it: one that changed after
// that read, before the rename, is read again and the edit runs again on the new content.
TEST_F(ProfileTest, EditStartsAgainFromAFileChangedMeanwhile) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\nlist=0000\n");
  std::vector<std::string> seen;
  // The first run sees "0000" and would write "0100", but that result is dropped because the file
  // has changed. The second run sees "00200" and gives "01200". An edit therefore has to work
  // everything out from the content it is handed and must bear being called again.
  const win::ProfileEdit edit = [&](const win::ProfileContent& content) {
    seen.push_back(content.Value("R", "list").value_or("?"));
    // Just the first run disturbs the file; doing it each time would force yet another start.
    if (seen.size() == 1) {
      // Another program saves, with another length, while this write works.
      RewriteInPlace(file, "[R]\nlist=00200\nnote=kept\n");
    }
    // Reading the optional is fine here because both contents hold the key.
    std::string list = *content.Value("R", "list");
    list[1] = '1';
    return std::vector<ProfileKeyValue>{{"list", list}};
  };
  ASSERT_EQ(win::EditPrivateProfileSection("R", file.c_str(), win::GetProfilePlace(file.c_str()),
                                           edit, {}, nullptr),
            1);
  EXPECT_EQ(seen, (std::vector<std::string>{"0000", "00200"}));
  // The other program's extra line survives, which a write of the first result would have lost.
  EXPECT_EQ(ReadBytes(file), "[R]\nlist=01200\nnote=kept\n");
  EXPECT_EQ(Listing(Dir()), std::set<std::string>{"q.rcq"});
}

// Each failure names its cause and leaves the file as it was, with nothing beside it.
struct CauseCase {
  const char* name;
  // Called by the test with the fixture's directory, which does not exist yet when the table is
  // built.
  std::function<std::string(const std::string& dir)> prepare;  // Gives the name to write.
  ProfileEditOptions options;
  std::vector<ProfileKeyValue> keys;
  ProfileWriteError cause;
};

void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

std::vector<CauseCase> CauseCases() {
  // Gives a preparation that writes q.rcq with the given content and mode. Both are captured by
  // value because it runs long after CauseCases has returned.
  auto file = [](std::string content, mode_t mode = 0644) {
    return [content, mode](const std::string& dir) {
      const std::string path = dir + "/q.rcq";
      WriteBytes(path, content);
      ::chmod(path.c_str(), mode);
      return path;
    };
  };
  // Comes to 12 + (limit - 40) + 1 bytes, which leaves 27 free. The first two lines of Settings,
  // 15 and 12 bytes long, would fill that exactly and the third goes over, so the size of the
  // whole result has to be checked and not that of a single entry.
  const std::string nearLimit =
      "[RECALLIX]\n;" + std::string(win::kMaxProfileFileSize - 40, 'x') + "\n";
  // The two refused cases put a valid key first: the edit is all or nothing, so a=1 must not reach
  // the file when the second entry is refused. A dangling link fails with kPath and not kMissing,
  // even where creating is allowed. The name of 300 characters is beyond the 255 that common Linux
  // file systems accept.
  return {
      {"MissingFileNotCreated",
       [](const std::string& dir) { return dir + "/q.rcq"; },
       {.mayCreate = false, .requireSection = false},
       Settings(),
       ProfileWriteError::kMissing},
      {"MissingFolder",
       [](const std::string& dir) { return dir + "/gone/q.rcq"; },
       {.mayCreate = true, .requireSection = false},
       Settings(),
       ProfileWriteError::kMissing},
      {"FileWithoutTheSection",
       file("[Notes]\nx=1\n"),
       {.mayCreate = false, .requireSection = true},
       Settings(),
       ProfileWriteError::kNotAProfile},
      {"LinkToAnotherFile",
       [](const std::string& dir) {
         // The link's target is readable and writable but has no such section, so it is
         // requireSection that keeps the edit out of a file of another kind.
         WriteBytes(dir + "/notes.txt", "shopping\nmilk\n");
         ::symlink("notes.txt", (dir + "/q.rcq").c_str());
         return dir + "/q.rcq";
       },
       {.mayCreate = false, .requireSection = true},
       Settings(),
       ProfileWriteError::kNotAProfile},
      {"ResultAboveTheLimit", file(nearLimit), {}, Settings(), ProfileWriteError::kTooLarge},
      {"FileAboveTheLimit",
       [](const std::string& dir) {
         // The file starts with the right section and is then extended to one byte above the
         // limit, so the size is the cause that has to be named.
         WriteBytes(dir + "/q.rcq", "[RECALLIX]\n");
         ::truncate((dir + "/q.rcq").c_str(), win::kMaxProfileFileSize + 1);
         return dir + "/q.rcq";
       },
       {},
       Settings(),
       ProfileWriteError::kTooLarge},
      {"ReadOnlyFile",
       file("[RECALLIX]\n", 0444),
       {},
       Settings(),
       ProfileWriteError::kFileReadOnly},
      {"ReadOnlyFolder",
       [](const std::string& dir) {
         ::mkdir((dir + "/sub").c_str(), 0755);
         // The file goes in first, as the folder is closed to new entries right after.
         WriteBytes(dir + "/sub/q.rcq", "[RECALLIX]\n");
         ::chmod((dir + "/sub").c_str(), 0555);
         return dir + "/sub/q.rcq";
       },
       {},
       Settings(),
       ProfileWriteError::kFolderReadOnly},
      {"Directory",
       [](const std::string& dir) {
         ::mkdir((dir + "/q.rcq").c_str(), 0755);
         return dir + "/q.rcq";
       },
       {.mayCreate = true, .requireSection = false},
       Settings(),
       ProfileWriteError::kNotAFile},
      {"Fifo",
       [](const std::string& dir) {
         ::mkfifo((dir + "/q.rcq").c_str(), 0644);
         return dir + "/q.rcq";
       },
       {},
       Settings(),
       ProfileWriteError::kNotAFile},
      {"DanglingLink",
       [](const std::string& dir) {
         ::symlink("gone.rcq", (dir + "/q.rcq").c_str());
         return dir + "/q.rcq";
       },
       {.mayCreate = true, .requireSection = false},
       Settings(),
       ProfileWriteError::kPath},
      {"NameTooLong",
       [](const std::string& dir) { return dir + "/" + std::string(300, 'n'); },
       {.mayCreate = true, .requireSection = false},
       Settings(),
       ProfileWriteError::kPath},
      {"KeyTheServiceNeverWrites",
       file("[RECALLIX]\n"),
       {},
       {{"a", "1"}, {"b=c", "2"}},
       ProfileWriteError::kRefused},
      {"ValueHoldingLineBreak",
       file("[RECALLIX]\n"),
       {},
       {{"a", "1"}, {"b", "2\r"}},
       ProfileWriteError::kRefused},
  };
}

class ProfileWriteCauseTest : public ProfileTest,
                              public ::testing::WithParamInterface<CauseCase> {};

TEST_P(ProfileWriteCauseTest, FailureNamesItsCause) {
  const CauseCase& c = GetParam();
  const std::string name = c.prepare(Dir());
  // Taken after the preparation, so the files and folders it made belong to the expected listing.
  const std::set<std::string> listing = Listing(Dir());
  // A FIFO is not opened: that would wait for a writer.
  struct stat st {};
  // True for whatever ReadBytes can be called on without waiting, which includes directories and
  // names that do not exist; for the latter the content is nullopt before and after.
  const bool regular = ::lstat(name.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode);
  const std::optional<std::string> before = regular ? ReadBytes(name) : std::nullopt;
  EXPECT_EQ(
      win::EditPrivateProfileSection("RECALLIX", name.c_str(), win::GetProfilePlace(name.c_str()),
                                     Returning(c.keys), c.options, nullptr),
      0);
  // The cause is that of the latest write, so it is asked for before any other write could replace
  // it.
  EXPECT_EQ(win::GetLastProfileWriteError(), c.cause);
  if (regular) {
    EXPECT_EQ(ReadBytes(name), before);
  }
  EXPECT_EQ(Listing(Dir()), listing);
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileWriteCauseTest, ::testing::ValuesIn(CauseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Like the full-disk test, with smaller numbers and the cause checked as well: the original has 8
// bytes, the result would have 207, and the limit is 100. The cause is read in the child because
// the failed write took place in that process; the exit code carries the verdict back.
TEST_F(ProfileTest, DiskRefusalIsAnIoFailure) {
  const std::string file = Path("q.rcq");
  WriteBytes(file, "[R]\na=1\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    const BOOL ok =
        win::WritePrivateProfileString("R", "a", std::string(200, 'v').c_str(), file.c_str());
    ::_exit(ok == 0 && win::GetLastProfileWriteError() == ProfileWriteError::kIo ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes(file), "[R]\na=1\n");
}

// The answer is about whether a write could succeed, not about the file's bits alone. sub/q.rcq is
// writable itself but cannot be replaced in a read-only folder, a link is judged by its target,
// and a directory or a missing name gives false.
TEST_F(ProfileTest, WritabilityOfWhatStandsUnderTheName) {
  WriteBytes(Path("q.rcq"), "[R]\n");
  WriteBytes(Path("ro.rcq"), "[R]\n");
  ASSERT_EQ(::chmod(Path("ro.rcq").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  WriteBytes(Path("sub/q.rcq"), "[R]\n");
  ASSERT_EQ(::chmod(Path("sub").c_str(), 0555), 0);
  ASSERT_EQ(::symlink("q.rcq", Path("link.rcq").c_str()), 0);
  const struct {
    std::string name;
    bool writable;
  } cases[] = {{Path("q.rcq"), true},      {Path("link.rcq"), true}, {Path("ro.rcq"), false},
               {Path("sub/q.rcq"), false}, {Path("sub"), false},     {Path("none.rcq"), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(win::IsProfileFileWritable(c.name.c_str()), c.writable) << c.name;
  }
  EXPECT_FALSE(win::IsProfileFileWritable(nullptr));
  // Asking must not touch the content.
  EXPECT_EQ(ReadBytes(Path("q.rcq")), "[R]\n");
}

// A version describes bytes by size and digest and not by time, inode or name, so a copy under
// another name has an equal version. Where there is no regular file, exists is false.
TEST_F(ProfileTest, VersionTellsContentsApart) {
  const std::string file = Path("q.rcq");
  EXPECT_FALSE(win::GetProfileVersion(file.c_str()).exists);
  WriteBytes(file, "[R]\na=1\n");
  const win::ProfileVersion first = win::GetProfileVersion(file.c_str());
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(first.size, 8u);
  EXPECT_EQ(win::GetProfileVersion(file.c_str()), first);
  WriteBytes(Path("copy.rcq"), "[R]\na=1\n");
  EXPECT_EQ(win::GetProfileVersion(Path("copy.rcq").c_str()), first) << "same bytes, same version";
  RewriteInPlace(file, "[R]\na=2\n");
  const win::ProfileVersion second = win::GetProfileVersion(file.c_str());
  // The two contents are equally long, so the digest has to tell them apart.
  EXPECT_EQ(second.size, first.size);
  EXPECT_NE(second.digest, first.digest);
  ASSERT_EQ(::mkdir(Path("dir").c_str(), 0755), 0);
  EXPECT_FALSE(win::GetProfileVersion(Path("dir").c_str()).exists);
  EXPECT_FALSE(win::GetProfileVersion(nullptr).exists);
}

// --- messages without a program to show them --------------------------------------------

// A program that installed no sink (a command-line tool) neither blocks on a question nor
// answers it Yes; the message is not lost either.
TEST(MessageTest, WithoutASinkAMessageGoesToStandardErrorAndAQuestionIsAnsweredNo) {
  // Removes any sink for the first part and keeps the one that was set. The checks below are
  // EXPECTs, so a failure still reaches the last line, which puts it back.
  const win::MessageSink none = win::SetMessageSink({});
  struct Case {
    win::UINT style;
    int answer;
  };
  // The first style has no question in it and is answered with IDOK; the second adds MB_YESNO and
  // must get IDNO. Both print one line made of caption and text.
  for (const Case& c : {Case{win::MB_ICONEXCLAMATION, win::IDOK},
                        Case{win::MB_ICONSTOP | win::MB_YESNO, win::IDNO}}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(win::ShowMessage({"Caption", "Text", c.style}), c.answer) << c.style;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Caption: Text\n");
  }
  // A sink takes every message, with its answer.
  std::vector<std::string> seen;
  // The lambda holds a reference to the local vector, so it has to be taken out again before this
  // test returns.
  win::SetMessageSink([&seen](const win::Message& m) {
    seen.push_back(std::string(m.caption) + "|" + m.text);
    return win::IDYES;
  });
  // The sink's own answer comes back to the caller, where without a sink the same kind of question
  // was answered with IDNO.
  EXPECT_EQ(win::ShowMessage({"Question", "Sure?", win::MB_YESNO}), win::IDYES);
  EXPECT_EQ(seen, std::vector<std::string>{"Question|Sure?"});
  win::SetMessageSink(none);
}

}  // namespace
