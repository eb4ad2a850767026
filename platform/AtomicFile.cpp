/*
 * Replaces files whole and reads them back under a size cap. Both public write overloads end in
 * writeOnce, which takes the bytes through a temporary file, a sync, a close and a rename, in that
 * order, and returns 0 or an errno value. The span overload then hands that result to the
 * process-wide observer, whose slot is guarded by one mutex, and turns it into a bool. Reads share
 * only the descriptor wrapper and the error helpers with the write path.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>

#include "platform/PrivateFiles.h"

namespace platform {

namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string describe(const char* what, const std::filesystem::path& path, int err) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

// Closes the descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Forgetting the descriptor makes a second call do nothing and return 0, so an explicit close
  // followed by the destructor never closes a number that another thread may have reused.
  int close() {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Never destroyed: writes at exit (the settings' last synchronize) still
// reach them.
std::mutex& hooksMutex() {
  static auto* m = new std::mutex();
  return *m;
}
WriteObserver& observerSlot() {
  static auto* observer = new WriteObserver();
  return *observer;
}
int writeOnce(const std::filesystem::path& path, std::span<const std::uint8_t> data, std::string* error,
              const Disk& disk) {
  // A path such as "dir/" names no file to replace, so it is refused before any folder is created.
  if (path.filename().empty()) {
    setError(error, "no file name in " + path.string());
    return EINVAL;
  }
  // A bare name such as "a.txt" has no parent, so "." stands in for the folder.
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::string folderError;
  if (!createPrivateFolders(folder, &folderError)) {
    // The EIO fallback keeps a failure from being returned as 0, which means success.
    const int err = errno != 0 ? errno : EIO;
    setError(error, std::move(folderError));
    return err;
  }
  // mkstemp makes the file 0600, so the file renamed into place is private.
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkstemp overwrites the X's in place, so from here on `temp` holds the real name that unlink
  // and rename need.
  FileDescriptor fd(::mkstemp(temp.data()));
  if (fd.get() < 0) {
    const int err = errno;
    setError(error, describe("cannot create a temporary file for", path, err));
    return err;
  }
  // `err` arrives by value, so the close and unlink here cannot change the errno that gets
  // reported.
  auto fail = [&](const char* what, int err) {
    fd.close();
    ::unlink(temp.c_str());
    setError(error, describe(what, path, err));
    return err != 0 ? err : EIO;
  };
  if (const int err = disk.write(path, fd.get(), data); err != 0) return fail("cannot write", err);
  if (::fsync(fd.get()) != 0) return fail("cannot sync", errno);
  // Closed by hand before the rename because a close error still counts as a failed write, and the
  // destructor would drop it.
  if (fd.close() != 0) return fail("cannot close", errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot rename over", errno);

  // Make the rename itself durable; failing here leaves a complete file either way.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return 0;
}

}  // namespace

void setWriteObserver(WriteObserver observer) {
  std::lock_guard lock(hooksMutex());
  observerSlot() = std::move(observer);
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> data, std::string* error,
                         const Disk& disk) {
  const int err = writeOnce(path, data, error, disk);
  WriteObserver observer;
  {
    std::lock_guard lock(hooksMutex());
    // Copied under the lock but called after it is released, so an observer may itself write a
    // file or replace the observer without deadlock.
    observer = observerSlot();
  }
  if (observer) observer(path, err);
  return err == 0;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view data, std::string* error,
                         const Disk& disk) {
  return writeFileAtomically(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), error,
      disk);
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path, std::size_t maxBytes,
                                                       std::string* error) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    setError(error, describe("cannot open", path, errno));
    return std::nullopt;
  }
  struct stat st {};
  // Checks the open descriptor rather than the path, so the checks apply to the very file that is
  // read.
  if (::fstat(fd.get(), &st) != 0) {
    setError(error, describe("cannot stat", path, errno));
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    setError(error, path.string() + " is not a regular file");
    return std::nullopt;
  }
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    setError(error, path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
    return std::nullopt;
  }

  // Reads up to the cap plus one byte, so a file that grew since fstat is still caught.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  // Adding one to the largest size_t would wrap to 0, so that cap is used as it is.
  const std::size_t limit = maxBytes == std::numeric_limits<std::size_t>::max() ? maxBytes : maxBytes + 1;
  std::size_t used = 0;
  for (;;) {
    // A full buffer grows before the next read, since a zero-length read would look like the end
    // of the file. With a cap of 10 and a 10-byte file, the buffer grows to 11 and the next read
    // returns 0; had the file gained a byte, `used` would reach 11 and be refused below.
    if (used == bytes.size()) {
      if (bytes.size() >= limit) break;
      bytes.resize(bytes.size() + std::min<std::size_t>(limit - bytes.size(), 4096));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      setError(error, describe("cannot read", path, errno));
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > maxBytes) {
    setError(error, path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
    return std::nullopt;
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace platform
