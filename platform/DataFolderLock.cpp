/*
 * Takes an flock on a file in the data folder and remembers it for the rest of the process.
 * acquire() and isHeld() share one map of folders to descriptors, guarded by one mutex and keyed
 * by the resolved path. The descriptor is the lock: closing it would release the folder, so a
 * successful acquire() leaves it open.
 */
#include "platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/Log.h"
#include "platform/PrivateFiles.h"

namespace platform {

namespace {

std::mutex& heldMutex() {
  static std::mutex m;
  return m;
}
// Folder -> the descriptor that holds its lock, open until the process ends.
std::map<std::filesystem::path, int>& heldFolders() {
  static auto* held = new std::map<std::filesystem::path, int>();
  return *held;
}

// Resolves links in the part of the path that exists, so different spellings of an existing folder
// share a key.
std::filesystem::path canonicalFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  auto path = std::filesystem::weakly_canonical(folder, ec);
  return ec ? folder.lexically_normal() : path;
}

std::optional<pid_t> holderOf(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  // An empty or unreadable file names no holder; "4321\n" gives 4321, as parsing stops at the line
  // break.
  if (n <= 0) return std::nullopt;
  long pid = 0;
  const auto [end, ec] = std::from_chars(text, text + n, pid);
  if (ec != std::errc() || end == text || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace

DataFolderLock::Outcome DataFolderLock::acquire(const std::filesystem::path& folder) {
  const auto key = canonicalFolder(folder);
  std::lock_guard lock(heldMutex());
  // Checked before opening: flock treats a second descriptor in this process as a rival, which
  // would report our own lock as held elsewhere.
  if (heldFolders().count(key) != 0) return {Result::kHeld, std::nullopt};
  std::string error;
  if (!createPrivateFolders(key, &error)) {
    LOG_ERROR("cannot lock the data folder: {}", error);
    return {};
  }
  const auto file = key / kFileName;
  // No O_TRUNC, which would wipe the holder's number before the lock is tried. O_CLOEXEC keeps a
  // program we start from inheriting the descriptor and holding the lock after us.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    LOG_ERROR("cannot open {}: {}", file.string(), std::strerror(errno));
    return {};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before the calls below can change errno.
    const int err = errno;
    Outcome outcome;
    if (err == EWOULDBLOCK) {
      outcome.result = Result::kHeldElsewhere;
      outcome.holder = holderOf(fd);
    } else {
      LOG_ERROR("cannot lock {}: {}", file.string(), std::strerror(err));
    }
    ::close(fd);
    return outcome;
  }
  // Our number for a second copy to name; a full disk leaves the file empty,
  // which changes nothing about the lock.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    LOG_WARN("cannot write the process number into {}", file.string());
  }
  heldFolders()[key] = fd;
  return {Result::kHeld, std::nullopt};
}

bool DataFolderLock::isHeld(const std::filesystem::path& folder) {
  const auto key = canonicalFolder(folder);
  std::lock_guard lock(heldMutex());
  return heldFolders().count(key) != 0;
}

}  // namespace platform
