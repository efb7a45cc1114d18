#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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

namespace {

// The desktop file of the default application for text/plain, or empty. xdg-mime answers at
// once from the MIME lists; a desktop whose query hangs is given two seconds.
QString DefaultTextEditor() {
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (query.isEmpty()) return {};
  QProcess process;
  process.start(query,
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
  if (!process.waitForFinished(2000) || process.exitCode() != 0) {
    process.kill();
    return {};
  }
  const QString id = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
  // Question files are text files, and this program claims them: it is no text editor.
  if (id.isEmpty() || id == QLatin1String(kDesktopEntryName) + QStringLiteral(".desktop")) {
    return {};
  }
  const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
  return path;
}

}  // namespace

BOOL OpenInTextEditor(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0' || QCoreApplication::instance() == nullptr) {
    return 0;
  }
  const QString file = QFile::decodeName(fileName);
  const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
  if (const QString editor = DefaultTextEditor(); !editor.isEmpty() && !gio.isEmpty()) {
    if (QProcess::startDetached(gio, {QStringLiteral("launch"), editor, file})) return 1;
  }
  QString command = qEnvironmentVariable("VISUAL").trimmed();
  if (command.isEmpty()) command = qEnvironmentVariable("EDITOR").trimmed();
  if (command.isEmpty()) return 0;
  QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
  if (terminal.isEmpty()) terminal = QStandardPaths::findExecutable(QStringLiteral("xterm"));
  if (terminal.isEmpty()) return 0;
  // The shell splits the editor's command line (no globbing) and hands it the file name as
  // its own argument: nothing in the name is read as shell syntax.
  const QStringList arguments{QStringLiteral("-e"),
                              QStringLiteral("sh"),
                              QStringLiteral("-c"),
                              QStringLiteral("set -f; exec $1 \"$2\""),
                              QStringLiteral("sh"),
                              command,
                              file};
  return QProcess::startDetached(terminal, arguments, QDir::currentPath()) ? 1 : 0;
}

}  // namespace win
