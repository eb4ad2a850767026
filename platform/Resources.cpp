/*
 * Finds a resource file in the first place that is configured, be it the set folder, the
 * environment variable or the folders around the program. A configured place is final: a file
 * missing there is not searched for further on. A Resources object with its own folder bypasses
 * this search.
 */
#include "platform/Resources.h"

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>

namespace platform {

namespace {

std::mutex& resourceFolderMutex() {
  static std::mutex m;
  return m;
}
std::filesystem::path& resourceFolderSlot() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

void setResourceFolder(std::filesystem::path folder) {
  std::lock_guard lock(resourceFolderMutex());
  resourceFolderSlot() = std::move(folder);
}

std::optional<std::filesystem::path> Resources::path(const std::string& name, const std::string& type) const {
  if (folder_.empty()) return resourcePath(name, type);
  std::error_code ec;
  auto file = folder_ / (name + "." + type);
  if (std::filesystem::is_regular_file(file, ec)) return file;
  return std::nullopt;
}

std::optional<std::filesystem::path> resourcePath(const std::string& name, const std::string& type) {
  const std::string file = name + "." + type;
  std::error_code ec;
  {
    std::lock_guard lock(resourceFolderMutex());
    if (!resourceFolderSlot().empty()) {
      auto path = resourceFolderSlot() / file;
      if (std::filesystem::is_regular_file(path, ec)) return path;
      return std::nullopt;
    }
  }
  if (const char* env = std::getenv("QUELMO_RESOURCES"); env != nullptr && *env != '\0') {
    auto path = std::filesystem::path(env) / file;
    if (std::filesystem::is_regular_file(path, ec)) return path;
    return std::nullopt;
  }
  // Next to the program, or in the build tree above it.
  auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  // At most six folders are tried: for a program in /a/b these are /a/b, /a and /, where the root
  // being its own parent ends the loop. A failed read_symlink() leaves ec set, so nothing is
  // tried.
  for (int level = 0; !ec && level < 6 && !folder.empty(); ++level) {
    auto path = folder / "resources" / file;
    // Kept apart from ec, which would end the loop at the first missing file.
    std::error_code missing;
    if (std::filesystem::is_regular_file(path, missing)) return path;
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

}  // namespace platform
