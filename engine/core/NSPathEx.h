#pragma once

// The engine's private folder: "Local" inside the documents folder. Every
// engine file (databases, caches, "errors.dat", per-user folders...) lives
// there.

#include <string>

class NSPathEx {
 public:
  // The folder's path, created (and marked as not to be backed up) on the
  // first call of the installation's life; the path is then kept for the
  // life of the process. Safe to call from any thread.
  static const std::string& docPath();
};
