/*
 * Runs the system's open or save dialog on buffers of its own and hands the chosen path back to
 * the caller's buffer. The constructor splits the caller's path into a starting folder and a name,
 * the inherited modal run reaches RunCommonDialog, and the destructor copies the result out. The
 * caller's buffer must therefore outlive the object, and holds the choice only once the object is
 * destroyed.
 */
#include "filedialog/fileopendialog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "util/uitext.h"

namespace recallix {

namespace {

constexpr win::DWORD kMaxPath = FileOpenDialog::kFileBufferSize - 1;

// Lexical, as the file system is not asked: a ".." after a symbolic link goes back along the
// text, not along the link.
std::string FullPath(const char* text) {
  // Null counts as empty, and an empty text becomes the current directory with a trailing slash,
  // as in "/home/u/", so the constructor gets a folder and no name.
  std::filesystem::path path(text ? text : "");
  if (path.is_relative()) {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // Without a current directory (it was removed) the text stays relative.
    if (!error) path = current / path;
  }
  return path.lexically_normal().string();
}

// Cuts the text to size - 1 bytes and always terminates it; size must be at least 1, or the
// subtraction wraps.
void Store(char* buffer, std::size_t size, const std::string& text) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

FileOpenDialog::FileOpenDialog(win::TWindowsObject* parent, win::DWORD flags, win::BYTE mode,
                               char* callerBuffer, win::WORD callerCapacity)
    : CommonDialog(parent),
      OpenFileRecord{},
      Mode(mode),
      CallerBuffer(callerBuffer),
      CallerCapacity(callerCapacity) {
  win::OPENFILENAME& r = OpenFileRecord;
  r.lStructSize = sizeof(win::OPENFILENAME);
  if (parent) r.hwndOwner = parent->HWindow;
  // The flag makes the dialog call lpfnHook, the way its cancel command reaches this object and
  // sets Cancelled.
  r.Flags = flags | win::OFN_ENABLEHOOK;
  r.hInstance = win::GetApplication() ? win::GetApplication()->Instance : nullptr;
  r.lpfnHook = MessageEntry();
  // During construction a derived class's overrides are not yet in force, so this sets the class's
  // own texts.
  ApplyTypeTexts();
  r.nFilterIndex = 1;
  r.lpstrFile = fileBuffer_.data();
  // A path that the caller could not hold whole is refused by the dialog, not cut here.
  const win::DWORD callerLimit = callerBuffer ? win::DWORD{callerCapacity} + 1 : kFileBufferSize;
  // The capacity leaves out the terminator: 100 gives a limit of 101 bytes, capped by the object's
  // own buffer.
  r.nMaxFile = std::min(kFileBufferSize, callerLimit);
  r.lpstrFileTitle = nullptr;
  r.nMaxFileTitle = 0;
  r.lpstrInitialDir = directoryBuffer_.data();

  const std::string full = FullPath(callerBuffer);
  const std::size_t slash = full.rfind('/');
  const std::string directory =
      slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  // A cut folder would be another folder, or none.
  const bool directoryFits = directory.size() < kDirectoryBufferSize;
  Store(directoryBuffer_.data(), kDirectoryBufferSize, directoryFits ? directory : std::string());
  // Folder and name together must stay within kMaxPath, so an 8-byte folder such as "/home/u/"
  // leaves 8 bytes fewer for the name.
  const std::size_t room = kMaxPath - (directoryFits ? directory.size() : 0);
  Store(fileBuffer_.data(), kFileBufferSize, name.substr(0, room));
}

FileOpenDialog::~FileOpenDialog() {
  // Cancelled alone holds the copy back, so code that refuses a path without running the dialog
  // has to set it before deleting the object.
  if (Cancelled == 0 && CallerBuffer != nullptr) {
    const std::size_t n =
        std::min<std::size_t>(strnlen(fileBuffer_.data(), kFileBufferSize), CallerCapacity);
    std::memcpy(CallerBuffer, fileBuffer_.data(), n);
    // With n at most CallerCapacity, the terminator may land at that index, so the caller's buffer
    // needs CallerCapacity + 1 bytes.
    CallerBuffer[n] = '\0';
  }
}

const char* FileOpenDialog::FilterText() { return nullptr; }

const char* FileOpenDialog::TitleText() { return Mode == 1 ? N_("Save File As") : N_("Open File"); }

const char* FileOpenDialog::DefaultExtension() { return nullptr; }

bool FileOpenDialog::RunCommonDialog() {
  return (Mode == 1 ? win::GetSaveFileName(&OpenFileRecord)
                    : win::GetOpenFileName(&OpenFileRecord)) != 0;
}

void FileOpenDialog::ApplyTypeTexts() {
  OpenFileRecord.lpstrFilter = FilterText();
  OpenFileRecord.lpstrTitle = TitleText();
  OpenFileRecord.lpstrDefExt = DefaultExtension();
}

}  // namespace recallix
