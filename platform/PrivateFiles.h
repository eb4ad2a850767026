#pragma once

// The program's files are the user's alone: its folders are made 0700 and
// its files 0600 (the log names the user, the databases hold the watch
// list). The data root is put right once a process, so files and folders an
// earlier version left readable by others become private too.

#include <filesystem>
#include <string>

namespace platform {

// Creates `folder` and its missing parents, each 0700; folders already
// there are left as they are. False (with why) on failure.
bool createPrivateFolders(const std::filesystem::path& folder, std::string* error = nullptr);

// Sets an existing folder to 0700. False when it is missing or cannot be set.
bool makeFolderPrivate(const std::filesystem::path& folder);

// Sets an existing file to 0600. False when it is missing or cannot be set.
bool makeFilePrivate(const std::filesystem::path& file);

// Creates `file` empty with 0600 when it is missing, else sets it to 0600.
bool createPrivateFile(const std::filesystem::path& file);

// Copies `from` over `to` (a seed database, say); the copy is 0600.
bool copyPrivateFile(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::string* error = nullptr);

// Every folder under `root`, and `root` itself, becomes 0700, and every
// regular file 0600. Symbolic links are neither followed nor changed.
void makeTreePrivate(const std::filesystem::path& root);

}  // namespace platform
