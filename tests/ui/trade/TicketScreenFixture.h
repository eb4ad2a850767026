#pragma once

// A ticket screen as the program shows it: the logged-in user's ticket at the
// root of a navigation controller in its own window, a screen of the height
// asked for; what a case leaves open (an alert, the ticket) goes at its end.

#include <memory>

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"
#include "tests/ui/support/EngineUiTest.h"
#include "tests/ui/trade/TicketTestSupport.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTipsView.h"
#include "ui/trade/JWTicketController.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

namespace tickettest {

template <class Market>
class TicketScreenFixture : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    user_ = logInWithPassword();
  }
  // The type tip counts as shown: the ticket goes straight to the keyboard.
  void keepTypeTipShown() { keptTip_ = JWTipsView::initWithTipsID(15); }
  void TearDown() override {
    if (auto alert = JWAlertView::currentAlertView()) alert->dismissAnimated(false);
    advance(0.6);
    JWAlertView::clearSharedQueue();
    if (window_) window_->setRootViewController(nullptr);
    ticket_.reset();
    window_.reset();
    JQAppData::shareInstance()->setUser(nullptr);
    uikit::Screen::setBounds({320, 480});
    EngineUiTest::TearDown();
  }
  Market& market() const { return static_cast<Market&>(ticket_->market()); }
  void open(double height = 480) {
    uikit::Screen::setBounds({320, height});
    ticket_ = JWTicketController::make<Market>();
    window_ = std::make_shared<uikit::Window>(uikit::Rect{0, 0, 320, height});
    window_->setRootViewController(std::make_shared<uikit::NavigationController>(ticket_));
    window_->makeKeyAndVisible();
    advance(0.5);
  }

  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<JWTipsView> keptTip_;
  std::shared_ptr<JWTicketController> ticket_;
  std::shared_ptr<uikit::Window> window_;
};

}  // namespace tickettest
