#pragma once

// Where the IPO service's money goes: the subscriber's Hong Kong paper
// account, which the Hong Kong trade service keeps.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devbroker {

// The money and shares of one subscription as they stand.
struct IpoSettlement {
  std::string tradeID;
  int64_t frozen = 0;  // held back from the cash (thousandths)
  int64_t paid = 0;    // taken from the cash, after any refund
  std::string code, name;
  uint64_t delivered = 0;  // allotted shares, once listed
  uint32_t price = 0;      // the offer price
};

class IpoFunds {
 public:
  virtual ~IpoFunds() = default;
  // Cash of the user's Hong Kong account free for a subscription; nullopt
  // when the user has no Hong Kong account.
  virtual std::optional<int64_t> ipoAvailable(uint64_t userID) = 0;
  // The user's subscriptions as they stand now; changes are pushed.
  virtual void settleIpo(uint64_t userID, const std::vector<IpoSettlement>& subscriptions) = 0;
};

}  // namespace devbroker
