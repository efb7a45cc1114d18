// Entry point of the GUI test binaries: a QApplication on the offscreen platform, then the
// tests, which act as the user through the test seam. The program's settings (the collection
// remembered, the main window's place) go to a folder of this process's own, never the user's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/windows/testseam.h"

int main(int argc, char** argv) {
  std::string config = (std::filesystem::temp_directory_path() / "recallix-config-XXXXXX").string();
  const bool ownConfig = ::mkdtemp(config.data()) != nullptr;
  if (ownConfig) ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  win::testing::InitTestApplication(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  if (ownConfig) std::filesystem::remove_all(config, ignored);
  return status;
}
