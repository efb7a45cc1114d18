// A fresh temporary directory per test holding the question file under test, and byte-exact
// reading and writing of files in it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/profile.h"
#include "questionfile/openfile.h"

namespace recallix::testing {

class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "recallix-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDirectory() {
    if (path_.empty()) return;
    std::error_code ignored;
    // A test may have taken the write permission away.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// Starts every test from the program's start-up state with the question file `q.rcq` in a
/// fresh directory named as the open file.
class QuestionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenFile() = {};
    ASSERT_FALSE(dir_.Path().empty());
    file_ = dir_.Path() / "q.rcq";
    UseFile(file_);
  }
  void TearDown() override { OpenFile() = {}; }

  // Makes `path` the open file's name, opened from the place it leads to now (as the load
  // records it), so that a save without a load first writes there.
  void UseFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    ASSERT_LT(name.size(), kFileNameSize) << "temporary path too long for a question file name";
    std::memset(OpenFile().QuestionFileName, 0, kFileNameSize);
    std::memcpy(OpenFile().QuestionFileName, name.data(), name.size());
    OpenFile().Place = win::GetProfilePlace(OpenFile().QuestionFileName);
  }

  TempDirectory dir_;
  std::filesystem::path file_;
};

}  // namespace recallix::testing
