#pragma once

// Where a file write's bytes go: the system's file system, or a disk that
// stands in for it (one that is full, say). The owner of a store hands it the
// disk its files are written to.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace platform {

class Disk {
 public:
  virtual ~Disk() = default;
  // Writes the whole of `data` to `fd`, the temporary file that becomes
  // `path`: 0, or the errno that stopped it (ENOSPC for a full disk).
  virtual int write(const std::filesystem::path& path, int fd, std::span<const std::uint8_t> data) const;
  // The system's; lives for the process.
  static const std::shared_ptr<const Disk>& system();
};

}  // namespace platform
