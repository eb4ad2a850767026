/*
 * Hands out the path of the "Local" folder, checking the disk only when the path differs from the
 * remembered one.
 */
#include "engine/core/NSPathEx.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"

namespace {

std::string makeDocPath(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::string error;
    if (!platform::createPrivateFolders(folder, &error)) {
      LOG_ERROR("Fail to create {}: {}", folder.string(), error);
    } else if (!platform::excludeFromBackup(folder)) {
      LOG_ERROR("Fail to excluded from backup");
    }
  }
  return folder.string();
}

}  // namespace

std::string NSPathEx::docPath() {
  const std::filesystem::path folder = platform::documentsFolder() / "Local";
  // Never destroyed: any thread may ask until exit.
  static auto* mutex = new std::mutex;
  static auto* remembered = new std::string;
  // Held while the folder is being made, so threads asking at the same time wait until that
  // attempt has finished.
  std::lock_guard lock(*mutex);
  if (*remembered != folder.string()) *remembered = makeDocPath(folder);
  return *remembered;
}
