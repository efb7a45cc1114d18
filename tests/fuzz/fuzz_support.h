// What the fuzzers share: a loud failure, a reader that takes numbers and texts from the
// input, and a private scratch directory for the files they make.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace recallix::fuzz {

// A fuzzer reports a fault by dying; the input that caused it is kept by libFuzzer.
[[noreturn]] inline void Fail(const char* check, const std::string& detail) {
  std::fprintf(stderr, "check failed: %s\n%s\n", check, detail.c_str());
  std::abort();
}

// The detail is built only when the check fails.
#define FUZZ_CHECK(condition, detail)                               \
  do {                                                              \
    if (!(condition)) ::recallix::fuzz::Fail(#condition, (detail)); \
  } while (false)

/// Bytes of an input, taken from the front. Past the end every byte is 0 and every text empty,
/// so a short input is still a valid one.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}
  bool Empty() const { return rest_.empty(); }
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  /// A text that ends at a backslash followed by any byte but a backslash (both are dropped),
  /// at `maxLength` bytes, or at the end; a doubled backslash stands for one. Mutations then
  /// grow and shrink texts without shifting what follows them.
  std::string Text(std::size_t maxLength) {
    std::string text;
    while (!rest_.empty() && text.size() < maxLength) {
      const char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '\\') {
        if (rest_.empty()) break;
        const char next = rest_.front();
        rest_.remove_prefix(1);
        if (next != '\\') break;
      }
      text.push_back(c);
    }
    return text;
  }

 private:
  std::string_view rest_;
};

/// Text for a failure report: printable bytes as they are, the others as \xNN.
inline std::string Shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f && c != '\\') {
      out.push_back(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
      out += escaped;
    }
  }
  return out;
}

/// A directory of this process's own, in $TMPDIR (else /tmp), removed when the process ends
/// normally. Files written by the profile service are synced, which costs milliseconds on a
/// disk and nothing in memory: point TMPDIR at a memory file system for a fast run.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::string pattern = base + "/recallix-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp", pattern);
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& Path() const { return path_; }

  /// Gives `name` the content `bytes` as a new file (a new inode, by a rename), so that no
  /// earlier state of the name can be mistaken for this one.
  void Put(const std::string& name, std::string_view bytes) const {
    const std::string temp = path_ + "/.put";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("open", temp);
    for (std::string_view rest = bytes; !rest.empty();) {
      const ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n <= 0) Fail("write", temp);
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (::rename(temp.c_str(), (path_ + "/" + name).c_str()) != 0) Fail("rename", name);
  }

 private:
  std::string path_;
};

}  // namespace recallix::fuzz
