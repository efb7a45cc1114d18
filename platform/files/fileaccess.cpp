#include "platform/files/fileaccess.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace win {

namespace {

std::optional<std::string> XattrValue(int fd, const char* name) {
  std::string value;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  return std::nullopt;
}

// The names of `fd`'s extended attributes; empty where the file system has none.
std::optional<std::vector<std::string>> XattrNames(int fd) {
  std::string list;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<std::string>{};
      return std::nullopt;
    }
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      std::vector<std::string> names;
      for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\0', at);
        names.push_back(list.substr(at, end - at));
        at = end == std::string::npos ? list.size() : end + 1;
      }
      return names;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  return std::nullopt;
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

// Gives the temporary file every extended attribute of the original, the access control
// list (system.posix_acl_access) among them, and takes away an access list it inherited from
// the folder's default list that the original does not have. An attribute the system set on
// the new file by itself (a security label) counts as kept when it holds the same value.
bool CopyAttributes(int from, int to) {
  const auto names = XattrNames(from);
  const auto present = XattrNames(to);
  if (!names || !present) return false;
  for (const std::string& name : *names) {
    const auto value = XattrValue(from, name.c_str());
    if (!value) {
      if (errno == ENODATA) continue;  // Removed since it was listed.
      return false;
    }
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0 &&
        XattrValue(to, name.c_str()) != value) {
      return false;
    }
  }
  for (const std::string& name : *present) {
    if (name == kAccessAcl && std::find(names->begin(), names->end(), name) == names->end() &&
        ::fremovexattr(to, name.c_str()) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool KeepFileAccess(int original, const struct stat& st, int temp) {
  struct stat made {};
  if (::fstat(temp, &made) != 0) return false;
  if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
      ::fchown(temp, st.st_uid, st.st_gid) != 0) {
    return false;
  }
  if (!CopyAttributes(original, temp) || ::fchmod(temp, st.st_mode & 07777) != 0 ||
      ::fstat(temp, &made) != 0) {
    return false;
  }
  return (made.st_mode & 07777) == (st.st_mode & 07777) && made.st_uid == st.st_uid &&
         made.st_gid == st.st_gid;
}

}  // namespace win
