/*
 * Sets a damaged file aside under a numbered name and limits how many such copies stay. The folder
 * listing is the only record: asideEntries() reads the numbers back from the file names, and both
 * public functions build on it. moveDamagedAside() moves the main file first, then its companions,
 * and prunes last, so the older copies are untouched when the main rename fails.
 */
#include "platform/DamagedFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include "platform/Log.h"

namespace platform {

namespace {

constexpr const char* kAsideMark = ".damaged-";

struct AsideEntry {
  unsigned long number;
  bool companion;  // "<name>.damaged-<n><suffix>"
  std::filesystem::path path;
};

// The copies and companions beside `path`, by number.
std::vector<AsideEntry> asideEntries(const std::filesystem::path& path) {
  std::vector<AsideEntry> out;
  const std::string prefix = path.filename().string() + kAsideMark;
  std::error_code ec;
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // An unreadable folder ends the loop without an error, with the entries found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    size_t at = prefix.size();
    unsigned long number = 0;
    // The bound keeps the number at 9 digits or fewer, so neither it nor the next number
    // overflows. A longer run of digits leaves a digit where the "-" check below expects the
    // suffix, and the name is skipped.
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && number < 100000000) {
      number = number * 10 + static_cast<unsigned long>(name[at] - '0');
      ++at;
    }
    if (at == prefix.size()) continue;
    const bool companion = at != name.size();
    // "a.damaged-12-wal" gives number 12 and a companion. Only suffixes that begin with "-" are
    // recognised here, and so numbered and pruned with their copy.
    if (companion && name[at] != '-') continue;
    out.push_back({number, companion, it->path()});
  }
  return out;
}

// rename(2) that never replaces what is at `to`.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: the number is new, so nothing is there.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    // Set by hand because the caller builds its message from errno.
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::optional<std::filesystem::path> moveDamagedAside(const std::filesystem::path& path,
                                                      std::span<const char* const> companionSuffixes,
                                                      std::string* error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (error) *error = path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  unsigned long next = 1;
  // One above the highest number, not the count: beside copies 3 and 4 the new one is 5, and
  // pruning then removes 3.
  for (const auto& entry : asideEntries(path)) next = std::max(next, entry.number + 1);
  std::filesystem::path aside = path;
  aside += kAsideMark + std::to_string(next);
  if (!renameWithoutReplacing(path, aside)) {
    if (error) *error = "cannot move " + path.string() + " aside: " + std::strerror(errno);
    return std::nullopt;
  }
  for (const char* suffix : companionSuffixes) {
    std::filesystem::path companion = path;
    companion += suffix;
    // lstat does not follow links, so a dangling link counts as a companion too. A missing one is
    // normal and skipped.
    if (::lstat(companion.c_str(), &st) != 0) continue;
    std::filesystem::path companionAside = aside;
    companionAside += suffix;
    // A companion left behind would be taken for the new file's own.
    if (!renameWithoutReplacing(companion, companionAside)) {
      std::error_code ec;
      std::filesystem::remove_all(companion, ec);
      LOG_WARN("cannot move {} aside; removed", companion.string());
    }
  }

  // The oldest copies go, with their companions, beyond the ones kept.
  std::map<unsigned long, std::vector<std::filesystem::path>> byNumber;
  for (auto& entry : asideEntries(path)) byNumber[entry.number].push_back(std::move(entry.path));
  // The map is ordered by number, so its first entry is the oldest. A number counts once, however
  // many companions share it.
  while (byNumber.size() > static_cast<size_t>(kDamagedCopiesKept)) {
    for (const auto& old : byNumber.begin()->second) {
      std::error_code ec;
      std::filesystem::remove_all(old, ec);
    }
    byNumber.erase(byNumber.begin());
  }
  return aside;
}

std::vector<std::filesystem::path> damagedCopies(const std::filesystem::path& path) {
  std::vector<AsideEntry> entries = asideEntries(path);
  std::sort(entries.begin(), entries.end(),
            [](const AsideEntry& a, const AsideEntry& b) { return a.number < b.number; });
  std::vector<std::filesystem::path> out;
  for (auto& entry : entries)
    if (!entry.companion) out.push_back(std::move(entry.path));
  return out;
}

}  // namespace platform
