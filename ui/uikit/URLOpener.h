#pragma once

// Opening an address outside the application: the store page, the browser,
// tel: and mailto: links. The desktop hands it to the system's handler,
// unless another handler is installed. Main thread only.

#include <functional>
#include <string>

namespace uikit {

class URLOpener {
 public:
  // True when the address was handed on.
  using Handler = std::function<bool(const std::string& url)>;

  static bool openURL(const std::string& url);
  // Replaces the handler (an empty one restores the system's); returns the previous.
  static Handler setHandler(Handler handler);
};

}  // namespace uikit
