// The program's own settings, kept between runs in one profile file of the user's:
// $XDG_CONFIG_HOME/recallix/recallix.conf, or ~/.config/recallix/recallix.conf when that
// variable is unset, empty or not an absolute path. Read and written through the profile
// service, so a write is atomic and a person may edit the file; a missing or unreadable file
// reads as the defaults. Question files never hold these.
//
//   [Collection]
//   Folder=/home/ana/decks      the folder last opened as the collection
//   NewPerDay=20                new questions a day across the whole collection
//   [MainWindow]
//   Left=40  Top=40  Width=540  Height=240  Maximized=0     (one key a line in the file)
#pragma once

#include <string>

namespace recallix::collection {

inline constexpr char kCollectionSection[] = "Collection";
inline constexpr char kFolderKey[] = "Folder";
inline constexpr char kCollectionNewPerDayKey[] = "NewPerDay";
inline constexpr int kDefaultCollectionNewPerDay = 20;
/// The section of the main window's place, kept by the main window.
inline constexpr char kMainWindowSection[] = "MainWindow";

/// The settings file's path; empty when neither the variable nor HOME gives a folder.
std::string SettingsFile();

/// The value of `key` in `section`, or `defaultValue`.
std::string ReadSetting(const char* section, const char* key, const std::string& defaultValue);
/// The number in `key`, or `defaultValue` when it is absent or not a whole number.
int ReadSettingNumber(const char* section, const char* key, int defaultValue);
/// Sets `key`, making the settings folder when needed; false when it cannot be written.
bool WriteSetting(const char* section, const char* key, const std::string& value);

/// The collection's folder last opened; empty when none has been.
std::string RememberedFolder();
/// Keeps `folder` (made absolute) as the collection's folder; false when it cannot be kept.
bool RememberFolder(const std::string& folder);
/// The collection's NewPerDay: the setting when it is 0 or more, else 20.
int CollectionNewPerDay();

}  // namespace recallix::collection
