#include "platform/windows/commdlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <algorithm>
#include <cstring>

#include "platform/windows/qtbridge.h"
#include "platform/windows/user.h"
#include "util/uitext.h"

namespace win {

namespace {

DWORD g_lastError = 0;

BOOL Fail(DWORD code) {
  g_lastError = code;
  return 0;
}

// Qt's file dialog keeps its history, shortcuts and layout in a settings file of the user's.
// This program stores nothing outside the question file, so such files are sent below a path
// that is no directory, where they can be neither read nor written. Nothing else here uses
// settings files.
void KeepNoSettingsFile() {
  static const bool done = [] {
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
    return true;
  }();
  (void)done;
}

// Pairs of "description\0patterns\0" become Qt's "description (patterns)"; the dialog shows
// the description alone.
QStringList NameFilters(const char* filter) {
  QStringList filters;
  if (filter == nullptr) return filters;
  for (const char* p = filter; *p != '\0';) {
    const char* description = p;
    p += std::strlen(p) + 1;
    if (*p == '\0') break;  // A description without patterns closes the list.
    const char* patterns = p;
    p += std::strlen(p) + 1;
    QStringList list;
    for (QString pattern : QFile::decodeName(patterns).split(u';', Qt::SkipEmptyParts)) {
      pattern = pattern.trimmed();
      // "*.*" means every file, also one whose name has no dot.
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
      if (!pattern.isEmpty()) list << pattern;
    }
    filters << Translated(description) + QLatin1String(" (") + list.join(u' ') + u')';
  }
  return filters;
}

// What the dialog says of a file that it will not take (the subject, a line break, the
// sentence, composed with its number and so translated here), or nothing when it takes it:
// the checks of its OK, in their order.
QByteArray Refusal(const OPENFILENAME& ofn, const QFileInfo& info) {
  const QByteArray path = QFile::encodeName(info.absoluteFilePath());
  const QByteArray name = QFile::encodeName(info.fileName());
  // First: a path longer than the system takes cannot even be looked up, and would be
  // called missing.
  if (static_cast<DWORD>(path.size()) >= ofn.nMaxFile) {
    return path + '\n' +
           Translated(N_("This path is longer than %1 characters, the most that can be taken "
                         "here. Choose a file with a shorter path."))
               .arg(ofn.nMaxFile - 1)
               .toUtf8();
  }
  const bool mustExist = ofn.Flags & OFN_FILEMUSTEXIST;
  if ((mustExist || (ofn.Flags & OFN_PATHMUSTEXIST)) && !QFileInfo(info.absolutePath()).isDir()) {
    return path + '\n' +
           Translated(N_("There is no folder of this name. Check the path and try again."))
               .toUtf8();
  }
  if (mustExist && !info.exists()) {
    return path + '\n' +
           Translated(N_("There is no file of this name. Check the name and the folder and try "
                         "again."))
               .toUtf8();
  }
  if (ofn.lpstrFileTitle && static_cast<DWORD>(name.size()) >= ofn.nMaxFileTitle) {
    return name + '\n' +
           Translated(N_("This name is longer than %1 characters, the most that can be taken "
                         "here. Choose a shorter name."))
               .arg(std::max<DWORD>(ofn.nMaxFileTitle, 1) - 1)
               .toUtf8();
  }
  return {};
}

class FileDialogWidget final : public QFileDialog {
 public:
  FileDialogWidget(QWidget* parent, OPENFILENAME& ofn, bool save)
      : QFileDialog(parent), ofn_(ofn), save_(save) {
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    // The overwrite question is asked here, through the program's own message boxes.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(!save && (ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
    setWindowModality(Qt::ApplicationModal);
    if (auto* model = findChild<QFileSystemModel*>()) {
      // Connected before any folder is shown: the listing is read on another thread and its
      // end is reported through this loop.
      connect(model, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        QStringList loaded = property(kLoadedDirectoriesProperty).toStringList();
        loaded << path;
        setProperty(kLoadedDirectoriesProperty, loaded);
      });
    }
    nameEdit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameEdit_) {
      nameEdit_->installEventFilter(this);
      Window::Of(nameEdit_)->id = edt1;
    }
    if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
      for (QAbstractButton* button : buttons->buttons()) {
        const QDialogButtonBox::ButtonRole role = buttons->buttonRole(button);
        if (role == QDialogButtonBox::AcceptRole) Window::Of(button)->id = IDOK;
        if (role == QDialogButtonBox::RejectRole) Window::Of(button)->id = IDCANCEL;
      }
    }
    if (auto* list = findChild<QListView*>(QStringLiteral("listView"))) {
      Window::Of(list)->id = lst1;
    }
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
      Window::Of(types)->id = cmb1;
    }
    if (auto* folders = findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
      Window::Of(folders)->id = cmb2;
    }
  }

  UINT Hook(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!(ofn_.Flags & OFN_ENABLEHOOK) || !ofn_.lpfnHook) return 0;
    return ofn_.lpfnHook(Window::Of(this), message, wParam, lParam);
  }

  bool Confirmed() const { return confirmed_; }
  const QByteArray& ChosenPath() const { return chosenPath_; }
  const QByteArray& ChosenName() const { return chosenName_; }

  /// However the dialog went away without a file, the hook has heard the cancel command.
  void EnsureCancelReported() {
    if (!confirmed_ && !cancelReported_) {
      cancelReported_ = true;
      Hook(WM_COMMAND, IDCANCEL, 0);
    }
  }

 protected:
  void accept() override {
    if (Hook(WM_COMMAND, IDOK, 0) != 0) return;
    const QString file = FileAsked();
    if (file.isEmpty()) return;
    const QFileInfo info(file);
    if (info.isDir()) {
      // A folder is opened, not chosen.
      setDirectory(info.absoluteFilePath());
      if (nameEdit_) nameEdit_->clear();
      return;
    }
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    if (const QByteArray refusal = Refusal(ofn_, info); !refusal.isEmpty()) {
      Tell(refusal);
      return;
    }
    if (save_ && (ofn_.Flags & OFN_OVERWRITEPROMPT) && info.exists()) {
      const QByteArray text =
          path + '\n' + Translated(N_("This file exists already. Replace it?")).toUtf8();
      if (MessageBox(Window::Of(this), text.constData(), WidgetText(this).constData(),
                     MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        return;
      }
    }
    chosenPath_ = path;
    chosenName_ = name;
    confirmed_ = true;
    // Not the file dialog's own accept: every check is made above, in the program's words.
    QDialog::accept();
  }

  void reject() override {
    if (Hook(WM_COMMAND, IDCANCEL, 0) != 0) return;
    cancelReported_ = true;
    QFileDialog::reject();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Enter in the name field is the OK command, even while the dialog's own OK button is
    // disabled for a name it cannot find: then the user hears why.
    if (watched == nameEdit_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        accept();
        return true;
      }
    }
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  // The name field is what OK takes, as the user sees it; a name without a folder is in the
  // folder shown, unless the list has put the name of a file it selected elsewhere into the
  // field. An empty field takes the list's selection.
  QString FileAsked() const {
    const QString typed = nameEdit_ ? nameEdit_->text() : QString();
    const QStringList selected = selectedFiles();
    QString path = typed.isEmpty() ? selected.value(0) : directory().absoluteFilePath(typed);
    for (const QString& file : selected) {
      if (!typed.isEmpty() && QFileInfo(file).fileName() == typed) path = file;
    }
    if (path.isEmpty()) return path;
    path = QDir::cleanPath(path);
    const QFileInfo info(path);
    if (!defaultSuffix().isEmpty() && !info.isDir() && !info.fileName().contains(u'.')) {
      path += u'.' + defaultSuffix();
    }
    return path;
  }

  void Tell(const QByteArray& text) {
    MessageBox(Window::Of(this), text.constData(), WidgetText(this).constData(),
               MB_OK | MB_ICONEXCLAMATION);
  }

  OPENFILENAME& ofn_;
  bool save_;
  QLineEdit* nameEdit_ = nullptr;
  bool confirmed_ = false;
  bool cancelReported_ = false;
  QByteArray chosenPath_;
  QByteArray chosenName_;
};

void CopyOut(char* buffer, const QByteArray& text) {
  std::memcpy(buffer, text.constData(), static_cast<std::size_t>(text.size()));
  buffer[text.size()] = '\0';
}

WORD ClampWord(qsizetype value) { return static_cast<WORD>(std::min<qsizetype>(value, 0xFFFF)); }

// A confirmed file: its path and name into the record, and the current directory after it.
void TakeFile(OPENFILENAME* ofn, const QByteArray& path, const QByteArray& name) {
  CopyOut(ofn->lpstrFile, path);
  const qsizetype nameStart = path.lastIndexOf('/') + 1;
  const qsizetype dot = path.lastIndexOf('.');
  // A leading dot marks a hidden name, not an extension.
  ofn->nFileOffset = ClampWord(nameStart);
  ofn->nFileExtension = ClampWord(dot > nameStart ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle) CopyOut(ofn->lpstrFileTitle, name);
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
    QDir::setCurrent(QFileInfo(QFile::decodeName(path)).absolutePath());
  }
}

BOOL RunFileDialog(OPENFILENAME* ofn, bool save) {
  g_lastError = 0;
  if (ofn == nullptr) return Fail(CDERR_INITIALIZATION);
  if (ofn->lStructSize != sizeof(OPENFILENAME)) return Fail(CDERR_STRUCTSIZE);
  if (ofn->lpstrFile == nullptr) return Fail(CDERR_INITIALIZATION);
  if (ofn->nMaxFile == 0) return Fail(FNERR_BUFFERTOOSMALL);
  if (std::memchr(ofn->lpstrFile, '\0', ofn->nMaxFile) == nullptr) {
    return Fail(FNERR_INVALIDFILENAME);
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) return Fail(CDERR_NOHOOK);
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return Fail(CDERR_DIALOGFAILURE);
  }
  KeepNoSettingsFile();

  QWidget* owner = WidgetOf(ofn->hwndOwner);
  FileDialogWidget dialog(owner ? owner->window() : nullptr, *ofn, save);
  const QByteArray title =
      ofn->lpstrTitle ? QByteArray(ofn->lpstrTitle) : QByteArray(save ? N_("Save As") : N_("Open"));
  // The title is the program's text, as a template's caption is.
  SetProgramText(&dialog, title.constData());

  const QStringList filters = NameFilters(ofn->lpstrFilter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const DWORD index = ofn->nFilterIndex;
    dialog.selectNameFilter(filters.at(index >= 1 && index <= static_cast<DWORD>(filters.size())
                                           ? static_cast<qsizetype>(index - 1)
                                           : 0));
  }
  if (ofn->lpstrDefExt && *ofn->lpstrDefExt) {
    dialog.setDefaultSuffix(QFile::decodeName(ofn->lpstrDefExt));
  }

  QString directory = QDir::currentPath();
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    const QFileInfo initial(QFile::decodeName(ofn->lpstrInitialDir));
    if (initial.isDir()) directory = initial.absoluteFilePath();
  }
  QString name = QFile::decodeName(ofn->lpstrFile);
  if (name.contains(u'/')) {
    // An initial name with a folder opens that folder.
    const QFileInfo initial(QDir(directory), name);
    if (initial.absoluteDir().exists()) {
      directory = initial.absolutePath();
      name = initial.fileName();
    }
  }
  dialog.setDirectory(directory);
  if (!name.isEmpty()) dialog.selectFile(name);

  dialog.Hook(WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
  ModalInfo info;
  info.kind = testing::ModalKind::FileDialog;
  info.owner = ofn->hwndOwner;
  info.caption = title.toStdString();
  ArmModalHook(&dialog, info);
  dialog.exec();

  if (!dialog.Confirmed()) {
    dialog.EnsureCancelReported();
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) QDir::setCurrent(dialog.directory().absolutePath());
    return 0;
  }
  TakeFile(ofn, dialog.ChosenPath(), dialog.ChosenName());
  if (!filters.isEmpty()) {
    ofn->nFilterIndex = static_cast<DWORD>(filters.indexOf(dialog.selectedNameFilter()) + 1);
  }
  return 1;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return RunFileDialog(ofn, false); }

BOOL GetSaveFileName(OPENFILENAME* ofn) { return RunFileDialog(ofn, true); }

BOOL CheckOpenFileName(OPENFILENAME* ofn, const char* path) {
  g_lastError = 0;
  if (ofn == nullptr || ofn->lpstrFile == nullptr || path == nullptr) {
    return Fail(CDERR_INITIALIZATION);
  }
  if (ofn->lStructSize != sizeof(OPENFILENAME)) return Fail(CDERR_STRUCTSIZE);
  // As the dialog takes a typed name: relative to the current directory, "." and ".." folded.
  const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(path))));
  if (const QByteArray refusal = Refusal(*ofn, info); !refusal.isEmpty()) {
    const QByteArray title = ofn->lpstrTitle ? QByteArray(ofn->lpstrTitle) : QByteArray("Open");
    MessageBox(ofn->hwndOwner, refusal.constData(), title.constData(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  TakeFile(ofn, QFile::encodeName(info.absoluteFilePath()), QFile::encodeName(info.fileName()));
  return 1;
}

DWORD CommDlgExtendedError() { return g_lastError; }

}  // namespace win
