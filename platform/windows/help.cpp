#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include "platform/windows/user.h"

namespace win {

BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data) {
  // The viewer is a process of its own: it neither belongs to the owner nor needs the data
  // of the index command.
  (void)owner;
  (void)data;
  if (helpFile == nullptr || *helpFile == '\0' || QCoreApplication::instance() == nullptr) {
    return 0;
  }
  const QString viewer = QCoreApplication::applicationDirPath() + QStringLiteral("/recallix-help");
  // Each argument reaches the viewer as it is: the process is started directly, no shell
  // reads the file name.
  const QStringList arguments{QFile::decodeName(helpFile), QString::number(command)};
  return QProcess::startDetached(viewer, arguments, QDir::currentPath()) ? 1 : 0;
}

}  // namespace win
