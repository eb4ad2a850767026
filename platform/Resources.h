#pragma once

// Where the program's shipped resources ("appdata.db", "theme.plist", ...)
// are looked up: the folder set here when there is one, else
// $QUELMO_RESOURCES, else a "resources" folder next to the program or above
// it (the build tree). Any thread.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

void setResourceFolder(std::filesystem::path folder);
// The file "name.type" there; none when it is missing.
std::optional<std::filesystem::path> resourcePath(const std::string& name, const std::string& type);

}  // namespace platform
