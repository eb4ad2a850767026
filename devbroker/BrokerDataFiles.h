#pragma once

// Where the broker finds its default data files, "devbroker/fixtures/
// accounts.json" and "resources/universe.json" (paths of the source tree):
// below the folder of the program or of one of the three folders above it
// (the build copies both into the build folder, and a build inside the
// source tree finds the originals), else below the working folder.

#include <filesystem>
#include <optional>
#include <vector>

namespace devbroker {

inline constexpr const char* kDefaultAccountsFile = "devbroker/fixtures/accounts.json";
inline constexpr const char* kDefaultUniverseFile = "resources/universe.json";

// The places looked at for `relative`, in order.
std::vector<std::filesystem::path> dataFileCandidates(const std::filesystem::path& relative,
                                                      const std::filesystem::path& programFolder,
                                                      const std::filesystem::path& workingFolder);
// The first candidate that is a regular file.
std::optional<std::filesystem::path> findDataFile(const std::filesystem::path& relative,
                                                  const std::filesystem::path& programFolder,
                                                  const std::filesystem::path& workingFolder);
// The same for the running program and the current working folder.
std::optional<std::filesystem::path> findDataFile(const std::filesystem::path& relative);

// The folder of the running program (empty when unknown).
std::filesystem::path programFolder();

}  // namespace devbroker
