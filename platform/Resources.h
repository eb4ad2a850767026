#pragma once

// Where the program's shipped resources ("appdata.db", "theme.plist", ...)
// are looked up: the folder set here when there is one, else
// $QUELMO_RESOURCES, else a "resources" folder next to the program or above
// it (the build tree). Any thread.
//
// The engine's stores read their seeds through the Resources they are made
// with (the program's, or a folder of a test's own); the folder set here is
// what the theme kit's shared manager reads, which nobody hands anything.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace platform {

void setResourceFolder(std::filesystem::path folder);
// The file "name.type" there; none when it is missing.
std::optional<std::filesystem::path> resourcePath(const std::string& name, const std::string& type);

// A place resources are read from: the program's (resourcePath above), or
// the files of one folder.
class Resources {
 public:
  Resources() = default;
  explicit Resources(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The file "name.type"; none when it is missing.
  std::optional<std::filesystem::path> path(const std::string& name, const std::string& type) const;

 private:
  // Empty: the program's.
  std::filesystem::path folder_;
};

}  // namespace platform
