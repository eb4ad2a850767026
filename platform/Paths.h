#pragma once

// Where the program keeps its files. The data root is $QUELMO_HOME, else
// $XDG_DATA_HOME/quelmo, else ~/.local/share/quelmo. The environment is read
// on every call, so pointing QUELMO_HOME elsewhere takes effect at once.
// Every function creates its folder (and missing parents) on demand.

#include <filesystem>

namespace platform {

// The data root; it is also the documents folder.
std::filesystem::path dataRoot();
std::filesystem::path documentsFolder();
// The engine's private folder "Local" inside the documents folder.
std::filesystem::path localFolder();
// The rolling log files.
std::filesystem::path logFolder();

// Marks a folder as not to be backed up (the freedesktop extended attribute
// "user.xdg.robots.backup" = "false"). False when the file system refuses it.
bool excludeFromBackup(const std::filesystem::path& folder);

}  // namespace platform
