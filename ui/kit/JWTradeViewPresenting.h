#pragma once

// What the root container answers for the screens that open an order
// ticket: the trade button of the bars (US when the sender's tag is 2, Hong
// Kong otherwise), an order to edit or to place (a JQHOrder opens the Hong
// Kong ticket, a JQUOrder the US one, none the Hong Kong one), and closing
// the ticket again. Every path passes the user's trade-password gate.

#include <memory>

#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

namespace uikit {
class Button;
}
class JQOrder;

// Posted by the positions list's sell button; userInfo "JQOrder".
inline constexpr const char* kJQNotifyOrderMakeRequest = "kJQNotifyOrderMakeRequest";

class JWTradeViewPresenting {
 public:
  virtual ~JWTradeViewPresenting() = default;
  virtual void showTradeViewWithOrder(uikit::Button& sender) = 0;
};

// The same for an order, and closing the ticket (the order rows' edit
// buttons, the tickets' back buttons).
class JWOrderTradeViewPresenting {
 public:
  virtual ~JWOrderTradeViewPresenting() = default;
  virtual void showTradeViewWithOrder(const std::shared_ptr<JQOrder>& order) = 0;
  virtual void dismissTradeController() = 0;
};

// An order ticket: the root hands it the order to show.
class JWOrderTicket {
 public:
  virtual ~JWOrderTicket() = default;
  virtual std::shared_ptr<JQOrder> order() const = 0;
  virtual void setOrder(std::shared_ptr<JQOrder> order) = 0;
};

// What the screens ask of the root container: sliding the centre panel back
// in (so a coach-mark tip is seen), sliding today's orders in, switching
// the user's quotes to real time, and asking the open-platform manager which
// platforms the user has bound, before a screen offers sharing (the manager
// lives with the shell, which the screens below it do not reach).
class JWRootContainerPresenting {
 public:
  virtual ~JWRootContainerPresenting() = default;
  virtual void showCenterPanelControllerAnimated(bool animated) = 0;
  virtual void showTodayOrders() = 0;
  virtual void exchangeQuoteToRealtime() = 0;
  virtual void getWhetherBindingOpenPlatforms() = 0;

  // The application window's root, when it is such a container.
  static JWRootContainerPresenting* windowRoot() {
    uikit::Window* window = uikit::Window::applicationWindow();
    auto root = window ? window->rootViewController() : nullptr;
    return dynamic_cast<JWRootContainerPresenting*>(root.get());
  }
};
