/*
 * Runs a screen where three tab buttons choose between two embedded lists that share one frame.
 * viewDidLoad builds the buttons, then the two child controllers, and only then observes the
 * account's orders, because the first report already needs all of them. Each report goes through
 * demineShowOrdersOrTrade, which picks a button and passes it to handleTopButtons, the same method
 * a tap reaches. That method restyles the tabs, sets the filter of the orders list and swaps which
 * list is hidden.
 */
#include "ui/trade/JWHistoryController.h"

#include "engine/core/JQSubAccount.h"
#include "ui/kit/JWFactory.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWOrdersArtwork.h"
#include "ui/trade/JWOrdersMetrics.h"
#include "ui/trade/JWRecordsController.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationBar.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

JWHistoryController::JWHistoryController() : JWHistoryController(false, false) {}
JWHistoryController::JWHistoryController(FromStoryboard) : JWHistoryController(false, true) {}

// Only the storyboard route sets an account here, and it is the Hong Kong one for either market;
// viewDidLoad puts the US account in its place when us_ is set.
JWHistoryController::JWHistoryController(bool us, bool fromStoryboard) : us_(us) {
  if (fromStoryboard) JWSubAccountViewController::setSubAccount(orderactions::userAccount(false));
}

void JWHistoryController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  jwartwork::registerOrdersArtwork();
  setTitle(localized(us_ ? "美股订单" : "港股订单"));
  View* root = view().get();
  root->setBackgroundColor(jworders::screenBackground());

  tradeButton_ = JWFactory::setButtonToBeTradeButton(std::make_shared<Button>(Rect{0, 0, 50, 28}));
  // The tag carries the market on the button itself: 1 for Hong Kong, 2 for the US.
  tradeButton_->setTag(us_ ? 2 : 1);
  navigationItem().rightBarButtonItem = std::make_shared<BarButtonItem>(BarButtonItem{tradeButton_, {}});
  navigationItem().hidesBackButton = true;

  selectedImage_ = Image::named("order_tab_seg.png").stretchableImage(10, 10);
  const double width = root->bounds().width();
  topView_ = std::make_shared<View>(Rect{0, 0, width, kTabRowHeight});
  topView_->setBackgroundColor(jworders::headerBackground());
  root->addSubview(topView_);
  const char* titles[] = {"今日委托", "今日成交", "历史记录"};
  std::shared_ptr<Button>* buttons[] = {&todayOrdersButton_, &successButton_, &tradesButton_};
  // The controller owns the buttons and the observation, so their callbacks hold it weakly; a
  // strong reference would form a cycle and keep the screen alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  for (int i = 0; i < 3; ++i) {
    // The row keeps 4 points free on each side. On a width of 320 each button is (320 - 8) / 3 =
    // 104 wide, at x 4, 108 and 212, and the last ends at 316.
    auto button = std::make_shared<Button>(Rect{4 + (width - 8) / 3 * i, 4, (width - 8) / 3, kTabRowHeight - 8});
    button->setTitle(localized(titles[i]), ControlStateNormal);
    button->titleLabel()->setFont(Font::boldSystemFont(14));
    // The button keeps its own callback, so it is captured as a bare pointer; a shared one would
    // make the button own itself.
    Button* raw = button.get();
    button->addTarget(
        [weak, raw](Control&) {
          if (auto self = std::static_pointer_cast<JWHistoryController>(weak.lock())) self->handleTopButtons(raw);
        },
        ControlEventTouchUpInside);
    topView_->addSubview(button);
    *buttons[i] = button;
  }

  const double content = Screen::isTall() ? 504 : 416;
  // Both lists fill what the tab row leaves: 504 - 36 = 468 points on a tall screen, 416 - 36 =
  // 380 on others.
  const Rect frame{0, topView_->frame().height(), 320, content - topView_->frame().height()};
  auto nav = ownNavController();

  todayOrderController_ =
      std::dynamic_pointer_cast<JWOrderController>(ScreenRegistry::instantiateViewControllerWithIdentifier(
          us_ ? JWUOrderController::kInRecordsIdentifier : JWOrderController::kInRecordsIdentifier));
  // The cast gives null both when the registry has no such screen and when it answers with another
  // type, so the list is then made directly.
  if (!todayOrderController_) {
    todayOrderController_ = us_ ? std::make_shared<JWUOrderController>(FromStoryboard{})
                                : std::make_shared<JWOrderController>(FromStoryboard{});
    todayOrderController_->setShowsTitleBand(false);
  }
  todayOrderController_->setNavController(nav);
  todayOrderController_->setManagers(managers_);
  todayOrderController_->view()->setFrame(frame);

  recordsController_ = std::dynamic_pointer_cast<JWRecordsController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier("JWRecordsController"));
  if (!recordsController_) recordsController_ = std::make_shared<JWRecordsController>();
  // Managers and account go in before view() is first asked for, so a view that loads at that
  // moment finds them.
  recordsController_->setManagers(managers_);
  recordsController_->setSubAccount(orderactions::userAccount(us_));
  recordsController_->view()->setFrame(frame);
  recordsController_->view()->setHidden(true);
  recordsController_->setNavController(nav);

  addChildViewController(todayOrderController_);
  root->addSubview(todayOrderController_->view());
  addChildViewController(recordsController_);
  root->addSubview(recordsController_->view());

  // This must come before subAccount() is read below, or the observation would follow the Hong
  // Kong account on a US screen.
  if (us_) setSubAccount(orderactions::userAccount(true));
  if (auto account = subAccount()) {
    // Initial reports the present orders at once, without waiting for a change, and so makes the
    // first tab choice.
    ordersToken_ = account->observe(JQSubAccount::kOrdersKey,
                                    platform::ObservingOptions::Initial | platform::ObservingOptions::New,
                                    [weak](const platform::ObservedChange&) {
                                      if (auto self = std::static_pointer_cast<JWHistoryController>(weak.lock()))
                                        self->demineShowOrdersOrTrade();
                                    });
  } else {
    // Without an account there is nothing to observe, so the choice is made once here and falls on
    // the records.
    demineShowOrdersOrTrade();
  }
}

// Turns the bare pointer into a shared one through the object's own owner; null while the screen
// is in no navigation controller.
std::shared_ptr<NavigationController> JWHistoryController::ownNavController() {
  NavigationController* nav = navigationController();
  return nav ? std::static_pointer_cast<NavigationController>(nav->shared_from_this()) : nullptr;
}

// The screen may be put in its navigation controller after its view loaded.
void JWHistoryController::viewWillAppear(bool animated) {
  JWSubAccountViewController::viewWillAppear(animated);
  auto nav = ownNavController();
  if (todayOrderController_) todayOrderController_->setNavController(nav);
  if (recordsController_) recordsController_->setNavController(nav);
}

void JWHistoryController::setManagers(orderactions::Managers managers) {
  // Kept as well as passed on, so this works before the view has loaded, when viewDidLoad hands
  // them over, and afterwards.
  managers_ = std::move(managers);
  if (todayOrderController_) todayOrderController_->setManagers(managers_);
  if (recordsController_) recordsController_->setManagers(managers_);
}

void JWHistoryController::demineShowOrdersOrTrade() {
  auto account = subAccount();
  handleTopButtons(account && !account->orders().empty() ? todayOrdersButton_.get() : tradesButton_.get());
}

void JWHistoryController::handleTopButtons(Button* button) {
  // Before viewDidLoad there is no tab row and the call does nothing. Afterwards both child
  // controllers exist, which is why they are used below without a check.
  if (!topView_ || !button) return;
  for (const auto& sub : topView_->subviews()) {
    auto* tab = dynamic_cast<Button*>(sub.get());
    if (!tab) continue;
    if (tab == button) {
      tab->setBackgroundImage(selectedImage_, ControlStateNormal);
      tab->setTitleColor(jworders::lightTitle(), ControlStateNormal);
    } else {
      tab->setBackgroundImage(Image(), ControlStateNormal);
      tab->setTitleColor(jworders::dimTitle(), ControlStateNormal);
    }
  }
  // The first two tabs share one controller and differ only by filter, 0 or 1; the records tab
  // leaves the filter as it was.
  if (button == todayOrdersButton_.get()) todayOrderController_->filterOrdersWithType(0);
  if (button == successButton_.get()) todayOrderController_->filterOrdersWithType(1);
  const bool records = button == tradesButton_.get();
  // The closure holds the views themselves, not the controller, so they outlive the animation even
  // if the screen goes.
  auto today = todayOrderController_->view();
  auto history = recordsController_->view();
  Animator::animate(0.25, [today, history, records] {
    today->setHidden(records);
    history->setHidden(!records);
  });
}

JWUHistoryController::JWUHistoryController() : JWHistoryController(true, false) {}
JWUHistoryController::JWUHistoryController(FromStoryboard) : JWHistoryController(true, true) {}
