#include "engine/core/NSPathEx.h"

#include <filesystem>
#include <system_error>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"

namespace {

std::string makeDocPath() {
  const std::filesystem::path folder = platform::documentsFolder() / "Local";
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

const std::string& NSPathEx::docPath() {
  // Never destroyed: the reference stays valid for any thread until exit.
  static const std::string* path = new std::string(makeDocPath());
  return *path;
}
