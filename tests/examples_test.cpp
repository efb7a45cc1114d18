// The example question files that ship with Recallix open cleanly: the first-time
// initialisation is the only message, and every question has its answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/profile.h"
#include "platform/testseam.h"
#include "question_file_fixture.h"
#include "questionfile/format.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "questionfile/settings.h"

namespace recallix {
namespace {

class ExamplesTest : public testing::QuestionFileTest,
                     public ::testing::WithParamInterface<const char*> {};

TEST_P(ExamplesTest, OpensWithOnlyTheFirstTimeInitialisation) {
  const std::filesystem::path example =
      std::filesystem::path(RECALLIX_SOURCE_DIR) / "examples" / GetParam();
  std::filesystem::copy_file(example, file_, std::filesystem::copy_options::overwrite_existing);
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
