// A file at the end of a path of an exact length, made and removed one folder at a time, so
// that paths up to and beyond what one system call takes (PATH_MAX) can be tested.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace recallix::testing {

class DeepFile {
 public:
  /// Under the folder `root`, folders of at most 200 characters `letter` and then a file
  /// holding `content`, named so that its full path has exactly `length` characters (at
  /// least root's length + 210). Ok() tells whether it was made.
  DeepFile(const std::string& root, std::size_t length, const std::string& content,
           char letter = 'd')
      : root_(root) {
    int dir = ::open(root.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    std::string path = root;
    // Each folder adds "/" and its name; the file needs "/" and at least 9 characters.
    while (dir >= 0 && length - path.size() > 211) {
      const std::size_t n = std::min<std::size_t>(200, length - path.size() - 211);
      const std::string name(n, letter);
      if (::mkdirat(dir, name.c_str(), 0700) != 0) break;
      const int next = ::openat(dir, name.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
      ::close(dir);
      dir = next;
      folders_.push_back(name);
      path += "/" + name;
    }
    if (dir < 0) return;
    const std::size_t nameLength = length - path.size() - 1;
    name_ = std::string(nameLength - 4, 'n') + ".rcq";
    const int fd = ::openat(dir, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ok_ = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
      ::close(fd);
    }
    ::close(dir);
    path_ = path + "/" + name_;
  }
  ~DeepFile() {
    // From the inside out, each name relative to its folder.
    std::vector<int> dirs{::open(root_.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC)};
    for (const std::string& f : folders_) {
      dirs.push_back(::openat(dirs.back(), f.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    }
    if (!name_.empty()) ::unlinkat(dirs.back(), name_.c_str(), 0);
    for (std::size_t i = folders_.size(); i > 0; --i) {
      ::close(dirs[i]);
      ::unlinkat(dirs[i - 1], folders_[i - 1].c_str(), AT_REMOVEDIR);
    }
    ::close(dirs[0]);
  }
  DeepFile(const DeepFile&) = delete;
  DeepFile& operator=(const DeepFile&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }
  /// The file's bytes, read through its folders.
  std::string Read() const {
    int dir = ::open(root_.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    for (const std::string& f : folders_) {
      const int next = ::openat(dir, f.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
      ::close(dir);
      dir = next;
    }
    std::string bytes;
    const int fd = ::openat(dir, name_.c_str(), O_RDONLY | O_CLOEXEC);
    char chunk[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
    if (fd >= 0) ::close(fd);
    ::close(dir);
    return bytes;
  }

 private:
  std::string root_;
  std::vector<std::string> folders_;
  std::string name_;
  std::string path_;
  bool ok_ = false;
};

}  // namespace recallix::testing
