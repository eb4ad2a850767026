#pragma once

// Ending the process when the user chose to leave (an upgrade that must be
// installed first). The program may install a hook that saves before it
// goes. Main thread only.

#include <functional>

namespace uikit {

class ApplicationExit {
 public:
  using Hook = std::function<void(int code)>;

  // Runs the hook, or ends the process with `code` (exit handlers run).
  static void exit(int code);
  // Replaces the hook (empty: end the process); returns the previous one.
  static Hook setHook(Hook hook);
};

}  // namespace uikit
