// Entry point of the GUI test binaries: a QApplication on the offscreen platform, then the
// tests, which act as the user through the test seam.
#include <gtest/gtest.h>

#include "platform/windows/testseam.h"

int main(int argc, char** argv) {
  win::testing::InitTestApplication(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
