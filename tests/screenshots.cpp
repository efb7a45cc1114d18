// Pictures of the program for the documentation, rendered on a real X server with the
// desktop's default style and fonts, as users see the program, and with a fixed clock so that
// the drill asks the same question every time: the main window, the About box, and a drill of
// the science example with its question, answer and options dialog, and the answer of a review
// with its four grades, and the statistics of a reviewed deck. tests/screenshots.sh runs it on a scratch Xvfb.
//
//   recallix-screenshots [directory]    (default: docs/screenshots of the source tree)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/drillapplication.h"
#include "app/mainwindow.h"
#include "../bench/simulated_student.h"
#include "drill/drillloop.h"
#include "platform/files/random.h"
#include "platform/windows/testseam.h"
#include "review/reviewloop.h"
#include "review/schedule.h"

namespace {

// Always the same time of day, so the drill asks the same question every time.
class FixedClock : public win::Clock {
 public:
  win::TimeOfDay Now() override { return {10, 30, 0, 0}; }
  void Sleep(std::chrono::microseconds) override {}
};

}  // namespace

int main(int argc, char** argv) {
  win::testing::InitScreenApplication(argc, argv);
  const std::filesystem::path directory =
      argc > 1 ? std::filesystem::path(argv[1])
               : std::filesystem::path(RECALLIX_SOURCE_DIR) / "docs" / "screenshots";
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  auto picture = [&](const char* name) { return (directory / name).string(); };

  // The drill writes its settings into the file, so it works on a copy of the example.
  const std::filesystem::path work = std::filesystem::temp_directory_path() / "recallix-shots";
  std::filesystem::create_directories(work, error);
  const std::filesystem::path file = work / "science.rcq";
  std::filesystem::copy_file(
      std::filesystem::path(RECALLIX_SOURCE_DIR) / "examples" / "science.rcq", file,
      std::filesystem::copy_options::overwrite_existing, error);
  FixedClock clock;
  win::SetClock(&clock);

  // 2026-03-02 09:30 UTC, for the review.
  recallix::review::SetClock([] { return recallix::review::UnixTime{1772443800}; });

  recallix::DrillApplication application(recallix::MainWindow::DrillQuestionFile,
                                         recallix::MainWindow::DrillQuestionFileAt,
                                         recallix::review::RunReview);
  win::testing::Seam seam;
  bool saved = true;
  auto save = [&](win::testing::Modal& m, const char* name) {
    saved = win::testing::SaveWindowImage(m.Handle(), picture(name)) && saved;
  };
  seam.Expect([&](win::testing::Modal& about) {
    save(about, "about.png");
    about.Click(1);
  });
  seam.Expect([&](win::testing::Modal& open) { open.ChooseFile(file.string()); });
  seam.ExpectMessage();  // the first-time initialisation of the file
  seam.Expect([&](win::testing::Modal& question) {
    save(question, "question.png");
    question.Click(21);
    question.PressEnter();
  });
  seam.Expect([&](win::testing::Modal& options) {
    save(options, "options.png");
    options.PressEscape();
  });
  seam.ExpectMessage();  // "Previous Settings Retained"
  seam.Expect([&](win::testing::Modal& answer) {
    save(answer, "answer.png");
    answer.Click(2);
  });
  // File | Review reviews the file just drilled, without asking for it.
  seam.Expect([&](win::testing::Modal& question) { question.PressEnter(); });
  seam.Expect([&](win::testing::Modal& answer) {
    save(answer, "review-answer.png");
    answer.PressEscape();
  });
  seam.Expect([&](win::testing::Modal& summary) { summary.PressEnter(); });
  // The statistics of a deck reviewed for four months.
  const std::filesystem::path reviewed = work / "spanish.rcq";
  {
    const recallix::testing::SimulatedDeck deck =
        recallix::testing::SimulateStudent(300, 120, 1772443800 - 120 * 86400, 11);
    std::ofstream(reviewed) << deck.text;
    std::ofstream(reviewed.string() + ".log") << deck.log;
  }
  seam.Expect([&](win::testing::Modal& open) { open.ChooseFile(reviewed.string()); });
  seam.Expect([&](win::testing::Modal& statistics) {
    save(statistics, "statistics.png");
    statistics.PressEscape();
  });
  win::testing::RunInLoop([&] {
    application.MainWindow->Command(recallix::CM_SHOWABOUT);
    application.MainWindow->Command(recallix::CM_RUNQUESTIONFILE);
    // After the drill: the file, its counts and the drill's summary.
    saved = win::testing::SaveWindowImage(application.MainWindow->HWindow,
                                          picture("main-window.png")) &&
            saved;
    application.MainWindow->Command(recallix::CM_RUNREVIEW);
    application.MainWindow->Command(recallix::CM_SHOWSTATISTICS);
    application.MainWindow->Command(recallix::CM_EXITPROGRAM);
  });
  const int code = application.Run();
  win::SetClock(nullptr);
  recallix::review::SetClock({});
  std::filesystem::remove_all(work, error);

  if (!saved || code != 0 || !seam.Failures().empty() || seam.Pending() != 0) {
    for (const std::string& failure : seam.Failures())
      std::fprintf(stderr, "%s\n", failure.c_str());
    std::fprintf(stderr, "recallix-screenshots: could not write the pictures to %s\n",
                 directory.string().c_str());
    return 1;
  }
  std::printf("%s\n", directory.string().c_str());
  return 0;
}
