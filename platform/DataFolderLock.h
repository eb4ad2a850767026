#pragma once

// One copy of the program per data folder: a lock on the file "quelmo.lock"
// in the folder, held for the life of the process. The lock is the kernel's
// (flock), so it goes with the process that held it, however that process
// ended: the lock of a copy that crashed or was killed is simply taken over.
// The file keeps the holder's process ID, to name it to a second copy.

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace platform {

class DataFolderLock {
 public:
  enum class Result {
    kHeld,           // this process holds the folder now
    kHeldElsewhere,  // another process holds it
    kUnavailable,    // no lock could be made (the folder cannot hold the file)
  };
  struct Outcome {
    Result result = Result::kUnavailable;
    // The holder's process ID as its file names it, for kHeldElsewhere.
    std::optional<pid_t> holder;
  };

  static constexpr const char* kFileName = "quelmo.lock";

  // Takes the lock of `folder` (created 0700 when missing) unless this
  // process holds it already. The lock stays until the process ends.
  static Outcome acquire(const std::filesystem::path& folder);
  // Whether this process holds the lock of `folder`.
  static bool isHeld(const std::filesystem::path& folder);
};

}  // namespace platform
