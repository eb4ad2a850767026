#include "platform/Paths.h"

#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/Log.h"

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

std::filesystem::path ensureFolder(std::filesystem::path folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) LOG_ERROR("cannot create folder {}: {}", folder.string(), ec.message());
  return folder;
}

}  // namespace

std::filesystem::path dataRoot() {
  if (const char* home = nonEmptyEnv("QUELMO_HOME")) return ensureFolder(home);
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
  if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return ensureFolder(std::filesystem::path(xdg) / "quelmo");
  return ensureFolder(homeFolder() / ".local" / "share" / "quelmo");
}

std::filesystem::path documentsFolder() { return dataRoot(); }

std::filesystem::path localFolder() { return ensureFolder(documentsFolder() / "Local"); }

std::filesystem::path logFolder() { return ensureFolder(dataRoot() / "Logs"); }

bool excludeFromBackup(const std::filesystem::path& folder) {
  static constexpr char kValue[] = "false";
  return ::setxattr(folder.c_str(), "user.xdg.robots.backup", kValue, sizeof kValue - 1, 0) == 0;
}

}  // namespace platform
