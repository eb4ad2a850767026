#include "platform/Paths.h"

#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "platform/Log.h"
#include "platform/PrivateFiles.h"

namespace platform {

namespace {

const char* nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::filesystem::path homeFolder() {
  if (const char* home = nonEmptyEnv("HOME")) return home;
  // No $HOME (a service account): the password database knows.
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return std::filesystem::temp_directory_path();
}

// A folder of the program: created 0700, and set so when it was there.
std::filesystem::path ensureFolder(std::filesystem::path folder) {
  std::string error;
  if (!createPrivateFolders(folder, &error)) {
    LOG_ERROR("cannot create folder {}: {}", folder.string(), error);
    return folder;
  }
  makeFolderPrivate(folder);
  return folder;
}

// The data root, made private with everything in it the first time a process
// uses it: an earlier version left folders 0755 and files 0644.
std::filesystem::path ensureRoot(std::filesystem::path root) {
  static std::mutex mutex;
  static std::set<std::string>* swept = new std::set<std::string>;  // lives for the process
  ensureFolder(root);
  std::lock_guard lock(mutex);
  if (swept->insert(root.string()).second) makeTreePrivate(root);
  return root;
}

}  // namespace

std::filesystem::path dataRoot() {
  if (const char* home = nonEmptyEnv("QUELMO_HOME")) return ensureRoot(home);
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
  if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return ensureRoot(std::filesystem::path(xdg) / "quelmo");
  return ensureRoot(homeFolder() / ".local" / "share" / "quelmo");
}

std::filesystem::path documentsFolder() { return dataRoot(); }

std::filesystem::path localFolder() { return ensureFolder(documentsFolder() / "Local"); }

std::filesystem::path logFolder() { return ensureFolder(dataRoot() / "Logs"); }

bool excludeFromBackup(const std::filesystem::path& folder) {
  static constexpr char kValue[] = "false";
  return ::setxattr(folder.c_str(), "user.xdg.robots.backup", kValue, sizeof kValue - 1, 0) == 0;
}

}  // namespace platform
