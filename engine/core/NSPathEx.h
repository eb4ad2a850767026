#pragma once

// The engine's private folder: "Local" inside the documents folder. Every
// engine file (databases, caches, "errors.dat", per-user folders...) lives
// there.

#include <string>

class NSPathEx {
 public:
  // The folder's path, created (and marked as not to be backed up) on the
  // first call of the installation's life; the path is then remembered and
  // handed back, anew when the data root changes. Safe to call from any
  // thread.
  static std::string docPath();
};
