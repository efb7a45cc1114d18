// Writing files whole: for a program that makes new files (an importer) rather than editing
// one key of an existing file. Every file of a set is first written in full to a temporary file
// beside its target and synced; only then are they renamed into place, so a failure at any
// point leaves no partial file, and a set that cannot be put in place whole leaves every file
// as it was. Plain POSIX: no Qt.
#pragma once

#include <string>
#include <vector>

namespace win {

class WholeFileSet {
 public:
  WholeFileSet() = default;
  WholeFileSet(const WholeFileSet&) = delete;
  WholeFileSet& operator=(const WholeFileSet&) = delete;
  /// Removes every temporary file still waiting.
  ~WholeFileSet();

  /// Writes `bytes` to a temporary file beside `path` and syncs it. With `replace`, an existing
  /// regular file under `path` will be replaced and its owner, attributes, access list and
  /// permission bits are kept (KeepFileAccess); without it, an existing name makes this fail.
  /// A symbolic link is followed only when it and the file it leads to are the user's own;
  /// any other link is itself replaced by the new file, its target left alone.
  /// A new file gets 0666 less the umask. On failure `Error()` says why, naming the file.
  bool Stage(const std::string& path, const std::string& bytes, bool replace);

  /// Renames every staged file into place and syncs their directories. A file that appeared
  /// under a name that was free when it was staged is never replaced (RENAME_NOREPLACE). The
  /// new names come first, then the replacements, each an exchange of names
  /// (RENAME_EXCHANGE) that keeps the old file until the whole set is in place. When a rename
  /// fails, the files this set created are removed again and those it replaced are given back:
  /// nothing is written. Only on a file system without the exchange can a replacement not be
  /// given back; Error() then names the files replaced.
  bool Commit();

  const std::string& Error() const { return error_; }
  /// The file the last failure is about, and what went wrong with it (Error() without the name).
  const std::string& ErrorPath() const { return errorPath_; }
  const std::string& ErrorText() const { return errorText_; }
  /// After a failed Commit: whether a file stays replaced (no exchange of names).
  bool WroteAny() const { return wroteAny_; }

 private:
  struct Staged {
    std::string target;      ///< The resolved path the temporary becomes.
    std::string temporary;   ///< Empty once renamed.
    bool existed = false;    ///< Something stood under the name when it was staged.
    bool created = false;    ///< Renamed into a name that did not exist.
    bool exchanged = false;  ///< In place; the old file waits under the temporary name.
    bool replaced = false;   ///< In place; the old file is gone (no exchange of names).
  };
  bool Fail(const std::string& path, const std::string& what, int error);
  bool PutInPlace(Staged& s);
  /// Undoes what the set has put in place so far, as far as it can.
  void GiveBack();

  std::vector<Staged> staged_;
  std::string errorPath_;
  std::string errorText_;
  std::string error_;
  bool wroteAny_ = false;
};

}  // namespace win
