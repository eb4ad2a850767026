/*
 * Puts placeholder screens into ScreenRegistry under the names that callers ask for, and builds
 * the few that need more than a title and a note. registerShellStandIns is the entry point; it
 * skips a name that is already taken, so a screen registered earlier under the same name keeps its
 * place. Names with a "_nav" twin get a second factory, which wraps whatever the plain name yields
 * in a navigation controller. The free-quote page and the account summary each hold a callback
 * that runs only after their closing animation is done.
 */
#include "ui/shell/JWShellStandIns.h"

#include <string>

#include "ui/quote/JWIndexController.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

namespace {

// A close button at the top right, for stand-ins shown modally.
void addCloseButton(ViewController& screen, std::function<void()> onClose) {
  // The button spans from 70 to 10 points off the right edge, and the flexible left margin keeps
  // it there when the view changes width.
  auto button = std::make_shared<Button>(Rect{screen.view()->bounds().width() - 70, 26, 60, 30});
  button->setTitle(localized("关闭"), ControlStateNormal);
  button->setTitleColor(shellmetrics::kLightGrey, ControlStateNormal);
  button->setAutoresizingMask(AutoresizingFlexibleLeftMargin);
  button->addTarget([onClose = std::move(onClose)](Control&) { onClose(); }, ControlEventTouchUpInside);
  screen.view()->addSubview(button);
}

class JWModalStandIn : public JWStandInController {
 public:
  using JWStandInController::JWStandInController;
  void viewDidLoad() override {
    JWStandInController::viewDidLoad();
    // The screen's view holds the button and the button holds this handler, so a strong reference
    // here would keep the screen alive for good.
    std::weak_ptr<ViewController> weak = weak_from_this();
    addCloseButton(*this, [weak] {
      auto self = weak.lock();
      if (!self) return;
      // Closing has to act on the outermost container, since this screen may be nested in a
      // navigation controller. If that container is a JWADNavController its own close() is used,
      // because a plain dismissal would not run the callback it was given.
      ViewController* top = self.get();
      while (top->parentViewController()) top = top->parentViewController();
      if (auto* page = dynamic_cast<JWADNavController*>(top))
        page->close();
      else
        top->dismissViewController(true);
    });
  }
};

// The factory keeps its own copies of the arguments, so it can run long after this call returns
// and builds a new screen on each run.
template <class T, class... Args>
void registerStandIn(const std::string& name, Args... args) {
  // The first registration of a name wins; a later one is dropped without notice.
  if (!ScreenRegistry::contains(name))
    ScreenRegistry::registerScreen(name, [args...] { return std::make_shared<T>(args...); });
}

// A screen and its navigation controller "<name>_nav".
template <class T>
void registerWithNav(const std::string& name, const char* title, const char* note) {
  // The strings are built here because the arguments are deduced: passed on as they are, the
  // factory would store bare pointers.
  registerStandIn<T>(name, std::string(title), std::string(note));
  const std::string nav = name + "_nav";
  if (!ScreenRegistry::contains(nav))
    ScreenRegistry::registerScreen(nav, [name] {
      // The root screen is looked up by name when this factory runs, not when it is registered, so
      // the wrapper holds whatever the registry yields for the plain name at that time.
      return JWBaseNavController::initWithCoder(ScreenRegistry::instantiateViewControllerWithIdentifier(name));
    });
}

}  // namespace

// ---- watch list

JWSymbolsStandIn::JWSymbolsStandIn() : JWStandInController("自选股", "自选股将在后续版本提供") {}

// The panel is created in viewDidLoad, so it is null here if the view was never loaded.
JWSymbolsStandIn::~JWSymbolsStandIn() {
  if (indexPanel_) indexPanel_->invalidateTimer();
}

void JWSymbolsStandIn::viewDidLoad() {
  JWStandInController::viewDidLoad();
  accountLabel_ = std::make_shared<Label>(Rect{20, 70, view()->bounds().width() - 40, 30});
  accountLabel_->setTextAlignment(TextAlignment::Center);
  accountLabel_->setFont(Font::boldSystemFont(18));
  accountLabel_->setTextColor(shellmetrics::kLightGrey);
  accountLabel_->setBackgroundColor(Color::clear());
  accountLabel_->setAutoresizingMask(AutoresizingFlexibleWidth);
  view()->addSubview(accountLabel_);
  indexPanel_ = std::make_shared<JWIndexController>();
  placeIndexPanel();
  view()->addSubview(indexPanel_->view());
}

// The screen's height is settled only once it is in its container.
void JWSymbolsStandIn::placeIndexPanel() {
  // Both frames share the view's bottom edge: the details frame differs only in height, so it
  // covers the mini frame and reaches further up. The last line puts the panel at its mini size on
  // every call.
  const Rect bounds = view()->bounds();
  indexPanel_->setMiniViewFrame({0, bounds.height() - kIndexPanelHeight, bounds.width(), kIndexPanelHeight});
  indexPanel_->setDetailsViewFrame(
      {0, bounds.height() - kIndexDetailsHeight, bounds.width(), kIndexDetailsHeight});
  indexPanel_->view()->setFrame(indexPanel_->miniViewFrame());
}

// Relies on viewDidLoad having made the label and the panel. Without a delegate or a user the
// label is left as it is. A user with an empty identifier is shown by number: userID 42 gives the
// prefix followed by 42.
void JWSymbolsStandIn::viewWillAppear(bool animated) {
  JWStandInController::viewWillAppear(animated);
  placeIndexPanel();
  auto* delegate = JWAppDelegate::sharedDelegate();
  if (!delegate) return;
  if (auto user = delegate->engine().user()) {
    const std::string who = !user->identifier.empty() ? user->identifier : std::to_string(user->userID);
    accountLabel_->setText(localized("已登录：") + who);
  }
}

// Repeats the placement because the bounds read in viewWillAppear may not be final yet.
void JWSymbolsStandIn::viewDidAppear(bool animated) {
  JWStandInController::viewDidAppear(animated);
  placeIndexPanel();
}

// ---- account summary

JWMiniAccountController::JWMiniAccountController() : JWStandInController("账户概览", "账户概览将在后续版本提供") {}

// The view gets a fixed size of 320 by kHeight instead of filling its container. The note is moved
// after the base class has created it and ends at x 220, which leaves room for the button starting
// at 240.
void JWMiniAccountController::viewDidLoad() {
  JWStandInController::viewDidLoad();
  view()->setFrame({0, 0, 320, kHeight});
  noteLabel()->setFrame({20, 20, 200, 60});
  auto hide = std::make_shared<Button>(Rect{240, kHeight - 40, 70, 30});
  hide->setTitle(localized("收起"), ControlStateNormal);
  hide->setTitleColor(shellmetrics::kLightGrey, ControlStateNormal);
  std::weak_ptr<ViewController> weak = weak_from_this();
  hide->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWMiniAccountController>(weak.lock())) self->handleHideButton();
      },
      ControlEventTouchUpInside);
  view()->addSubview(hide);
}

// Slides the view to hideFrame_ and detaches the controller only when the animation ends. The
// completion holds a strong reference, so the controller lives until then even if its owner lets
// go. closing_ runs last, when the view has already left the hierarchy, and an empty one is
// skipped.
void JWMiniAccountController::handleHideButton() {
  auto self = std::static_pointer_cast<JWMiniAccountController>(shared_from_this());
  auto view = this->view();
  const Rect to = hideFrame_;
  Animator::animate(0.25, [view, to] { view->setFrame(to); },
                    [self](bool) {
                      self->removeFromParentViewController();
                      self->view()->removeFromSuperview();
                      if (auto closing = std::move(self->closing_)) closing();
                    });
}

// ---- free-quote page

std::shared_ptr<JWADNavController> JWADNavController::initWithPageID(int pageID, std::function<void()> closed) {
  // The page is a JWModalStandIn because its close button climbs to this controller and calls
  // close(). The page id is only stored here and has no effect on what the page shows.
  auto page = std::make_shared<JWModalStandIn>("免费行情", "免费实时行情页面将在后续版本提供");
  auto nav = std::shared_ptr<JWADNavController>(new JWADNavController(page));
  nav->pageID_ = pageID;
  nav->closed_ = std::move(closed);
  return nav;
}

// The strong reference carries the controller through the dismissal, and the callback runs once
// that has completed. It is moved to a local first, so the function being run is not a member of
// the controller.
void JWADNavController::close() {
  auto self = std::static_pointer_cast<JWADNavController>(shared_from_this());
  dismissViewController(true, [self] {
    if (auto closed = std::move(self->closed_)) closed();
  });
}

// A second call changes nothing, as the names are taken by then. Screens that are also opened
// inside their own navigation controller go through registerWithNav; the others get the plain name
// only.
void registerShellStandIns() {
  registerStandIn<JWTicketStandIn>("JWOrderController", std::string("今日订单"), std::string("港股今日订单将在后续版本提供"));
  registerStandIn<JWTicketStandIn>("JWUOrderController", std::string("今日订单"), std::string("美股今日订单将在后续版本提供"));
  if (!ScreenRegistry::contains("JWSymbolsController"))
    ScreenRegistry::registerScreen("JWSymbolsController", [] { return std::make_shared<JWSymbolsStandIn>(); });
  if (!ScreenRegistry::contains("JWSymbolsController_nav"))
    ScreenRegistry::registerScreen("JWSymbolsController_nav", [] {
      return JWBaseNavController::initWithCoder(ScreenRegistry::instantiateViewControllerWithIdentifier("JWSymbolsController"));
    });
  registerWithNav<JWTicketStandIn>("JWHistoryController", "港股订单", "港股历史订单将在后续版本提供");
  registerWithNav<JWTicketStandIn>("JWUHistoryController", "美股订单", "美股历史订单将在后续版本提供");
  registerWithNav<JWTicketStandIn>("JWTriggersController", "条件交易管理", "条件单管理将在后续版本提供");
  registerWithNav<JWTicketStandIn>("JWAccountController", "持仓", "持仓将在后续版本提供");
  registerWithNav<JWTicketStandIn>("JWCapitalAccountController", "账户", "账户资金将在后续版本提供");
  registerWithNav<JWTicketStandIn>("JWWarrantKingController", "港股窝轮王", "窝轮王将在后续版本提供");
  registerWithNav<JWTicketStandIn>("JWMailBoxController", "系统消息", "系统消息将在后续版本提供");
  registerWithNav<JWTicketStandIn>("JWFeedbackController", "意见反馈", "意见反馈将在后续版本提供");
  registerStandIn<JWModalStandIn>("JWSetPswController", std::string("设置交易密码"), std::string("设置交易密码将在后续版本提供"));
  registerStandIn<JWMiniAccountController>("JWMiniAccountController");
  if (!ScreenRegistry::contains("JWADNavController"))
    ScreenRegistry::registerScreen("JWADNavController", [] { return JWADNavController::initWithPageID(18006, {}); });
}
