#pragma once

// Every order request a trade service received, as it read it, with the
// answer it gave: accepted (result 0, the order's ID) or refused (the
// refusal's code). Refused requests change no account, so this is where a
// test finds what the client asked for and what the broker said.

#include <cstdint>
#include <string>

namespace devbroker {

struct OrderRequestRecord {
  uint64_t connection = 0;
  uint64_t userID = 0;
  uint16_t command = 0;   // Hong Kong 2211-2213, 2241-2243; US 2535-2537
  uint64_t time = 0;      // the broker's clock, Unix seconds
  bool readable = false;  // the body held every field the command carries
  bool sell = false;
  int orderType = 0;  // Hong Kong JQHOrderType, US JQUOrderType
  std::string code;
  uint64_t orderID = 0;  // the order placed, or the one acted on
  uint64_t quantity = 0;
  int64_t price = 0;  // Hong Kong: thousandths; US: five implied decimals
  uint32_t triggerPrice = 0;
  int action = -1;  // order settings: 0 cancel, 1 disable, 2 enable, 3 delete
  bool all = false;
  int result = 0;     // 0 accepted; else the refusal's error code (US: "Result")
  std::string error;  // US: the refusal's text
};

}  // namespace devbroker
