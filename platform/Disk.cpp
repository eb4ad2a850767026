/*
 * Writes a whole buffer to a descriptor. A short write continues where it stopped: if 6 of 10
 * bytes go out, the next round writes the last 4. EINTR retries; other errors return with part
 * possibly written.
 */
#include "platform/Disk.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

int Disk::write(const std::filesystem::path&, int fd, std::span<const std::uint8_t> data) const {
  const std::uint8_t* next = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, next, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno != 0 ? errno : EIO;
    }
    next += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

const std::shared_ptr<const Disk>& Disk::system() {
  // Never destroyed: writes at exit still go through it.
  static const auto* disk = new std::shared_ptr<const Disk>(std::make_shared<const Disk>());
  return *disk;
}

}  // namespace platform
