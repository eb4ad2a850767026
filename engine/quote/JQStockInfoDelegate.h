#pragma once

#include <memory>

class JQStockInfo;

// Receives the information lists of a stock it registered for. Called on the
// asking thread, the utility queue or the quote queue: a receiver that
// touches the user interface moves to the main queue itself.
class JQStockInfoDelegate {
 public:
  virtual ~JQStockInfoDelegate() = default;
  // nullptr when no lists can be given.
  virtual void didFetchedStockInfo(std::shared_ptr<JQStockInfo> info) = 0;
};
