/*
 * Finds data files by trying a list of folders in order, nearest to the program first and the
 * working folder last. Folders that can't be determined are passed on as empty paths and drop out
 * of the list, so a failed lookup ends in nullopt rather than an exception.
 */
#include "devbroker/BrokerDataFiles.h"

#include <system_error>

namespace devbroker {

namespace {
constexpr int kFoldersAbove = 3;
}

std::vector<std::filesystem::path> dataFileCandidates(const std::filesystem::path& relative,
                                                      const std::filesystem::path& programFolder,
                                                      const std::filesystem::path& workingFolder) {
  std::vector<std::filesystem::path> out;
  auto folder = programFolder;
  // With the program in /a/b/build/bin this tries that folder, then /a/b/build, /a/b and /a.
  for (int up = 0; up <= kFoldersAbove && !folder.empty(); ++up) {
    out.push_back(folder / relative);
    // The root is its own parent; without this stop it would be listed again.
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  if (!workingFolder.empty()) out.push_back(workingFolder / relative);
  return out;
}

std::optional<std::filesystem::path> findDataFile(const std::filesystem::path& relative,
                                                  const std::filesystem::path& programFolder,
                                                  const std::filesystem::path& workingFolder) {
  for (const auto& path : dataFileCandidates(relative, programFolder, workingFolder)) {
    std::error_code ec;
    // With the error_code, an unreadable or missing path counts as no match and the search goes
    // on.
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> findDataFile(const std::filesystem::path& relative) {
  std::error_code ec;
  auto working = std::filesystem::current_path(ec);
  if (ec) working.clear();
  return findDataFile(relative, programFolder(), working);
}

std::filesystem::path programFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace devbroker
