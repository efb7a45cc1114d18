// What the tests that act out a drill share: a clock that moves on at every reading, and an
// application object without a main window for the dialogs to belong to.
#pragma once

#include <chrono>

#include "platform/owl.h"
#include "platform/random.h"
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

}  // namespace recallix::testing
