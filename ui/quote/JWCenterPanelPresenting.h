#pragma once

// What the root container answers for the watch list, its centre panel:
// sliding the centre panel back in (so a coach-mark tip is seen) and
// switching the user's quotes to real time.

class JWCenterPanelPresenting {
 public:
  virtual ~JWCenterPanelPresenting() = default;
  virtual void showCenterPanelControllerAnimated(bool animated) = 0;
  virtual void exchangeQuoteToRealtime() = 0;
};
