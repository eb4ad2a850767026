#pragma once

// What the root container answers for the trade button of the bars: open an
// order ticket (US when the sender's tag is 2, Hong Kong otherwise).

namespace uikit {
class Button;
}

class JWTradeViewPresenting {
 public:
  virtual ~JWTradeViewPresenting() = default;
  virtual void showTradeViewWithOrder(uikit::Button& sender) = 0;
};
