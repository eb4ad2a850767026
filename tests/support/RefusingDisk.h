#pragma once

// A disk that refuses the bytes of chosen files with an errno, as a full or
// failing disk would, and writes every other file as the system's does. It
// is handed to the stores it stands under; a refusal may change while their
// writers run.
//
//   auto disk = std::make_shared<testsupport::RefusingDisk>();
//   disk->refuse(file, ENOSPC);   // writes of `file` fail, the old file stays
//   disk->accept();               // every write goes through again

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <span>

#include "platform/Disk.h"

namespace testsupport {

class RefusingDisk final : public platform::Disk {
 public:
  // Writes of `file` fail with `errorNumber`.
  void refuse(std::filesystem::path file, int errorNumber) {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    errorNumber_ = errorNumber;
  }
  // Writes of every file fail with `errorNumber`.
  void refuseAll(int errorNumber) { refuse({}, errorNumber); }
  void accept() { refuse({}, 0); }

  int write(const std::filesystem::path& path, int fd, std::span<const std::uint8_t> data) const override {
    {
      std::lock_guard lock(mutex_);
      if (errorNumber_ != 0 && (file_.empty() || file_ == path)) return errorNumber_;
    }
    return platform::Disk::write(path, fd, data);
  }

 private:
  mutable std::mutex mutex_;
  std::filesystem::path file_;
  int errorNumber_ = 0;
};

}  // namespace testsupport
