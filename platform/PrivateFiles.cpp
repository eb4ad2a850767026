/*
 * Creates, copies and tightens files and folders so that only their owner has access. Folders end
 * at 0700 and regular files at 0600; modes are read first, so chmod runs only where they differ,
 * except on newly made folders. The functions share no state and report through their return value
 * and an optional error text, while the tree walk passes over what it cannot change.
 */
#include "platform/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace platform {

namespace {

constexpr mode_t kPrivateFolder = S_IRWXU;          // 0700
constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;  // 0600

// Sets the mode of what `path` names (not following a link) when it differs.
void setModeIfNeeded(const std::filesystem::path& path, const struct stat& st, mode_t mode) {
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: 040755
  // gives 0755, which differs from 0700.
  if ((st.st_mode & 07777) != mode) ::chmod(path.c_str(), mode);
}

}  // namespace

bool createPrivateFolders(const std::filesystem::path& folder, std::string* error) {
  if (folder.empty()) return true;
  // The missing components, outermost first.
  std::vector<std::filesystem::path> missing;
  // Climbs until something exists. For /a/b/c with only /a present, the list becomes c, b, and the
  // reverse loop below makes b before c. A relative path ends at the empty parent, an absolute one
  // at the root, which is its own parent.
  for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        if (error) *error = p.string() + " is not a folder";
        return false;
      }
      break;
    }
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because another process may have made the folder since the check above.
    if (::mkdir(it->c_str(), kPrivateFolder) != 0 && errno != EEXIST) {
      if (error) *error = "cannot create " + it->string() + ": " + std::strerror(errno);
      return false;
    }
    // mkdir's mode passes through the umask; the mode asked for is already
    // the narrowest, so only a umask wider than usual could change it.
    ::chmod(it->c_str(), kPrivateFolder);
  }
  return true;
}

bool makeFolderPrivate(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & 07777) == kPrivateFolder) return true;
  return ::chmod(folder.c_str(), kPrivateFolder) == 0;
}

bool makeFilePrivate(const std::filesystem::path& file) {
  struct stat st {};
  // lstat describes a link itself, so a symbolic link is refused here and chmod never reaches its
  // target.
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & 07777) == kPrivateFile) return true;
  return ::chmod(file.c_str(), kPrivateFile) == 0;
}

bool createPrivateFile(const std::filesystem::path& file) {
  // O_EXCL makes open fail on an existing file, whose contents stay untouched; only its mode is
  // then set.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFile);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == EEXIST && makeFilePrivate(file);
}

bool copyPrivateFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  // The copy takes the seed's mode; the seed is readable by everyone.
  if (!makeFilePrivate(to)) {
    if (error) *error = "cannot make " + to.string() + " private";
    return false;
  }
  return true;
}

void makeTreePrivate(const std::filesystem::path& root) {
  struct stat st {};
  if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // Each folder gets its mode before the iterator steps into it, so one that lacked owner access
  // can still be entered.
  setModeIfNeeded(root, st, kPrivateFolder);
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      setModeIfNeeded(it->path(), st, kPrivateFolder);
    else if (S_ISREG(st.st_mode))
      setModeIfNeeded(it->path(), st, kPrivateFile);
  }
}

}  // namespace platform
