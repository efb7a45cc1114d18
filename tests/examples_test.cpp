// The example question files that ship with Recallix open cleanly: the first-time
// initialisation is the only message, and every question has its answer. The test drills
// copies without the program's settings lines, so an example that someone has opened from the
// clone (which wrote its settings into it) is tested as it was shipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/files/profile.h"
#include "platform/windows/testseam.h"
#include "question_file_fixture.h"
#include "questionfile/format.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "questionfile/settings.h"

namespace recallix {
namespace {

// The file's lines without those of the keys that the program writes.
std::string WithoutSettings(const std::string& bytes) {
  const char* const keys[] = {kNoPriorityKey,        kUseListKey,     kUseRangeKey,
                              kLowRangeKey,          kHighRangeKey,   kFrequencyKey,
                              kLastQuestionAddedKey, kPriorityListKey};
  auto lower = [](std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    return t;
  };
  std::istringstream in(bytes);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    std::string key = line.substr(0, line.find('='));
    key.erase(0, key.find_first_not_of(" \t"));
    key.erase(key.find_last_not_of(" \t\r") + 1);
    const bool setting = line.find('=') != std::string::npos &&
                         std::any_of(std::begin(keys), std::end(keys),
                                     [&](const char* k) { return lower(key) == lower(k); });
    if (!setting) out += line + "\n";
  }
  return out;
}

class ExamplesTest : public testing::QuestionFileTest,
                     public ::testing::WithParamInterface<const char*> {};

TEST_P(ExamplesTest, OpensWithOnlyTheFirstTimeInitialisation) {
  const std::filesystem::path example =
      std::filesystem::path(RECALLIX_SOURCE_DIR) / "examples" / GetParam();
  testing::WriteBytes(file_, WithoutSettings(testing::ReadBytes(example)));
  win::testing::Seam seam;
  seam.ExpectMessage();
  OpenFile().FileUsable = 1;
  LoadPrioritySettings();
  EXPECT_TRUE(seam.Failures().empty()) << seam.Failures().front();
  ASSERT_EQ(seam.Messages().size(), 1u);
  EXPECT_EQ(seam.Messages()[0].caption, kFileInitialization.caption);
  EXPECT_EQ(OpenFile().FileUsable, 1);

  const int maximum = OpenFile().MaximumQuestion;
  EXPECT_GE(maximum, 31) << "an example worth drilling";
  for (int n = 1; n <= maximum + 1; ++n) {
    char entry[kEntryTextSize];
    win::GetPrivateProfileString(kSection, EntryKey(static_cast<std::int16_t>(n)).c_str(), "!",
                                 entry, sizeof entry, OpenFile().QuestionFileName);
    EXPECT_NE(entry[0], '!') << GetParam() << " lacks entry " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ExamplesTest,
                         ::testing::Values("capitals.rcq", "french-vocabulary.rcq", "science.rcq"));

}  // namespace
}  // namespace recallix
