#pragma once

// Stand-in of the IPO manager until IPO subscription is built: the
// application delegate asks it for the list of IPOs after each login. It
// records the requests; the IPO screens will replace it (setSharedInstance
// or this file). Main thread only.

#include <memory>

class JWIPOManager {
 public:
  static JWIPOManager& sharedInstance();
  // Replaces the shared manager (nullptr: a fresh stand-in).
  static void setSharedInstance(std::shared_ptr<JWIPOManager> manager);

  virtual ~JWIPOManager() = default;
  // Asks for the IPOs open for subscription; returns at once.
  virtual void requestIpoStockList();

  int requestCount() const { return requests_; }

 private:
  int requests_ = 0;
};
