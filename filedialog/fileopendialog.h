// The open and save file dialogs as dialog objects: the caller's text gives the initial file
// name, and the chosen path is copied back into it when the object is released.
#pragma once

#include <array>
#include <climits>

#include "filedialog/commondialog.h"

namespace recallix {

class FileOpenDialog : public CommonDialog {
 public:
  /// Every path the system takes (PATH_MAX counts the NUL), for the file and its folder.
  static constexpr win::DWORD kFileBufferSize = PATH_MAX;
  static constexpr win::DWORD kDirectoryBufferSize = PATH_MAX;

  /// Fills OpenFileRecord for a run over `parent`'s window (none without a parent). The
  /// caller's text is made a full path: relative to the current directory, "." and ".."
  /// resolved, letters and name lengths left as they are. Its folder (with the closing '/')
  /// becomes the initial directory when it fits DirectoryBuffer, else the initial directory
  /// is empty (the current one); its name becomes the initial file name, cut where folder and
  /// name together pass kFileBufferSize - 1 characters. The dialog takes no path longer than
  /// the caller can hold (`callerCapacity` characters, at most kFileBufferSize - 1). `mode` 1 is
  /// the save dialog, any other value the open dialog. A derived type that overrides FilterText,
  /// TitleText or DefaultExtension calls ApplyTypeTexts at the end of its constructor.
  FileOpenDialog(win::TWindowsObject* parent, win::DWORD flags, win::BYTE mode, char* callerBuffer,
                 win::WORD callerCapacity);
  /// Unless the user cancelled, copies FileBuffer into CallerBuffer: at most CallerCapacity
  /// characters, then a NUL.
  ~FileOpenDialog() override;

  win::OPENFILENAME OpenFileRecord;
  win::BYTE Mode;
  char* CallerBuffer;
  win::WORD CallerCapacity;

  const std::array<char, kFileBufferSize>& FileBuffer() const { return fileBuffer_; }
  const std::array<char, kDirectoryBufferSize>& DirectoryBuffer() const { return directoryBuffer_; }

  /// Filter pairs as OPENFILENAME takes them; none (every file) here.
  virtual const char* FilterText();
  /// "Open File" for the open dialog, "Save File As" for the save dialog.
  virtual const char* TitleText();
  /// Added to a name typed without an extension; none here.
  virtual const char* DefaultExtension();

 protected:
  bool RunCommonDialog() override;
  /// Takes the filter, title and default extension of this object's type into the record.
  void ApplyTypeTexts();

 private:
  std::array<char, kFileBufferSize> fileBuffer_{};
  std::array<char, kDirectoryBufferSize> directoryBuffer_{};
};

}  // namespace recallix
