// What the tests that act out a drill share: a clock that moves on at every reading, an
// application object without a main window for the dialogs to belong to, and a fixture that
// holds both with the main window, the test seam and the question file.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/files/random.h"
#include "platform/windows/owl.h"
#include "platform/windows/testseam.h"
#include "platform/windows/user.h"
#include "question_file_fixture.h"
#include "resources/resources.h"

namespace recallix::testing {

// Every reading is one hundredth later than the one before, so draws are repeatable and a
// wait for the clock always ends.
class SteppingClock : public win::Clock {
 public:
  win::TimeOfDay Now() override {
    ++ticks_;
    return {static_cast<int>(ticks_ / 360000 % 24), static_cast<int>(ticks_ / 6000 % 60),
            static_cast<int>(ticks_ / 100 % 60), static_cast<int>(ticks_ % 100)};
  }
  void Sleep(std::chrono::microseconds) override {}

 private:
  long ticks_ = 0;
};

class TestApplication : public win::TApplication {
 public:
  TestApplication() : TApplication("Recallix", recallix::Instance()) {}
  void InitMainWindow() override {}
};

// Dialog base units fixed at 8 and 16, the stepping clock in place, and the main window made;
// at the end every modal a test expected must have come up.
class DrillFixture : public QuestionFileTest {
 protected:
  void SetUp() override {
    QuestionFileTest::SetUp();
    win::SetDialogBaseUnits(8, 16);
    win::SetClock(&clock_);
    main_.Create();
  }
  void TearDown() override {
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << failure;
    EXPECT_EQ(seam_.Pending(), 0u) << "the drill ended before every expected modal came up";
    win::SetClock(nullptr);
    win::SetDialogBaseUnits(0, 0);
    QuestionFileTest::TearDown();
  }

  // The file dialog, answered with the question file.
  void ExpectOpen() {
    seam_.Expect([this](win::testing::Modal& m) {
      ASSERT_EQ(m.Kind(), win::testing::ModalKind::FileDialog);
      m.ChooseFile(file_.string());
    });
  }
  // The dialog made from template `name`, answered by `act`.
  void ExpectDialog(const char* name, std::function<void(win::testing::Modal&)> act) {
    seam_.Expect([name, act](win::testing::Modal& m) {
      ASSERT_EQ(m.TemplateName(), name) << m.Caption() << " / " << m.Text();
      act(m);
    });
  }

  TestApplication app_;
  win::TWindow main_{nullptr, "Recallix"};
  win::testing::Seam seam_;
  SteppingClock clock_;
};

}  // namespace recallix::testing
