// Writing files whole: for a program that makes new files (an importer) rather than editing
// one key of an existing file. Every file of a set is first written in full to a temporary file
// beside its target and synced; only then are they renamed into place, so a failure at any
// point leaves no partial file and, short of a rename failing half-way through a set, no new
// file at all. Plain POSIX: no Qt.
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
  /// under a name that was free when it was staged is never replaced (RENAME_NOREPLACE). When a
  /// rename fails, the files this set created are removed again (those it replaced cannot be
  /// given back) and the rest stay unwritten.
  bool Commit();

  const std::string& Error() const { return error_; }

 private:
  struct Staged {
    std::string target;     ///< The resolved path the temporary becomes.
    std::string temporary;  ///< Empty once renamed.
    bool existed = false;   ///< Something stood under the name when it was staged.
    bool created = false;   ///< Renamed into a name that did not exist.
  };
  bool Fail(const std::string& path, const std::string& what, int error);

  std::vector<Staged> staged_;
  std::string error_;
};

}  // namespace win
