/*
 * Finds the settings file, reads and writes single values in it, and checks the few settings that
 * have rules of their own. The readers all go through ReadSetting and the writers through
 * WriteSetting. Both work out the path again on every call and keep nothing in memory, so an edit
 * to the file shows at the next read.
 */
#include "collection/settings.h"

#include <cstdlib>
#include <filesystem>

#include "platform/files/profile.h"
#include "util/numbertext.h"

namespace recallix::collection {

namespace {
// Bytes for one value as read, terminator included; a longer value does not come back whole.
constexpr std::size_t kSettingSize = 4096;
}  // namespace

std::string SettingsFile() {
  std::filesystem::path base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return (base / "recallix" / "recallix.conf").string();
}

std::string ReadSetting(const char* section, const char* key, const std::string& defaultValue) {
  const std::string file = SettingsFile();
  if (file.empty()) return defaultValue;
  char buffer[kSettingSize];
  win::GetPrivateProfileString(section, key, defaultValue.c_str(), buffer, kSettingSize,
                               file.c_str());
  return buffer;
}

int ReadSettingNumber(const char* section, const char* key, int defaultValue) {
  // The empty default makes an absent key fail the parse, just as text that is no number does.
  const std::string text = ReadSetting(section, key, "");
  int value = 0;
  return ParseWholeNumber(text, value) ? value : defaultValue;
}

bool WriteSetting(const char* section, const char* key, const std::string& value) {
  const std::string file = SettingsFile();
  if (file.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
  if (error) return false;
  return win::WritePrivateProfileString(section, key, value.c_str(), file.c_str()) != 0;
}

std::string RememberedFolder() { return ReadSetting(kCollectionSection, kFolderKey, ""); }

bool RememberFolder(const std::string& folder) {
  std::error_code error;
  // A relative folder is resolved now, because the next run may start in another directory.
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) return false;
  return WriteSetting(kCollectionSection, kFolderKey, absolute.lexically_normal().string());
}

int CollectionNewPerDay() {
  const int perDay =
      ReadSettingNumber(kCollectionSection, kCollectionNewPerDayKey, kDefaultCollectionNewPerDay);
  // Zero is kept and allows no new questions, while -5 gives 20.
  return perDay >= 0 ? perDay : kDefaultCollectionNewPerDay;
}

}  // namespace recallix::collection
