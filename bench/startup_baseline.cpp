// The least a Qt Widgets program does before its main window shows: an application, a main
// window with a File menu, shown at Recallix's place and size. bench/startup.sh times it
// beside Recallix, so the difference is what Recallix itself adds to its start-up.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QMainWindow window;
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("E&xit"), &application, &QCoreApplication::quit);
  window.setWindowTitle(QStringLiteral("Startup Baseline"));
  window.setGeometry(40, 40, 540, 240);
  window.show();
  return QApplication::exec();
}
