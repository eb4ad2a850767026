#pragma once

// One copy of the program per data folder: the program claims the folder's
// lock before it opens any store. A second copy started on the same folder
// is told that the program already runs there, and stops before it touches
// a file.

#include <string>

namespace quelmo {

struct DataFolderClaim {
  bool mayRun = true;
  // For the user when another copy holds the folder.
  std::string message;
};

// Claims the data folder ($QUELMO_HOME, ...) for this process. A folder that
// cannot hold a lock (read-only, full of inodes) does not stop the program.
DataFolderClaim claimDataFolder();

}  // namespace quelmo
