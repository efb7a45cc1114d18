// Pictures of the main window and the About box for the documentation, rendered offscreen
// with a fixed style and font so that they come out the same on every machine.
//
//   recallix-screenshots [directory]    (default: docs/screenshots of the source tree)
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/drillapplication.h"
#include "app/mainwindow.h"
#include "platform/testseam.h"

int main(int argc, char** argv) {
  win::testing::InitTestApplication(argc, argv);
  win::testing::UseStableAppearance();
  const std::filesystem::path directory =
      argc > 1 ? std::filesystem::path(argv[1])
               : std::filesystem::path(RECALLIX_SOURCE_DIR) / "docs" / "screenshots";
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  const std::string mainPicture = (directory / "main-window.png").string();
  const std::string aboutPicture = (directory / "about.png").string();

  recallix::DrillApplication application;
  win::testing::Seam seam;
  bool saved = true;
  seam.Expect([&](win::testing::Modal& about) {
    saved = win::testing::SaveWindowImage(about.Handle(), aboutPicture) && saved;
    about.Click(1);
  });
  QTimer::singleShot(0, [&] {
    saved = win::testing::SaveWindowImage(application.MainWindow->HWindow, mainPicture) && saved;
    application.MainWindow->Command(recallix::CM_SHOWABOUT);
    application.MainWindow->Command(recallix::CM_EXITPROGRAM);
  });
  const int code = application.Run();

  if (!saved || code != 0 || !seam.Failures().empty()) {
    std::fprintf(stderr, "recallix-screenshots: could not write the pictures to %s\n",
                 directory.string().c_str());
    return 1;
  }
  std::printf("%s\n%s\n", mainPicture.c_str(), aboutPicture.c_str());
  return 0;
}
