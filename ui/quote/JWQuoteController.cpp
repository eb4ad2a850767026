/*
 * Runs the quote screen of one stock: a table holding the price and chart panels above a details
 * or news tab, with a tool bar, an index panel and a switcher in the navigation bar. setStock
 * stores the stock and, once the view is loaded, stockChanged hands it to the children, sets the
 * table's layout flags and refreshes the buttons. Children observe their stock until they are
 * given null, so a hidden tab and a hidden screen are given none. viewDidDisappear puts the stock
 * away and viewWillAppear brings it back. Callbacks hold the controller weakly, so a shared
 * pointer must own it before the view loads.
 */
#include "ui/quote/JWQuoteController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/MainQueue.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWSegment.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/kit/JWTipsView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/quote/JWIndexController.h"
#include "ui/quote/JWKLineController.h"
#include "ui/quote/JWMiniStockPriceScrollView.h"
#include "ui/quote/JWNewsController.h"
#include "ui/quote/JWQMiniPositionShowing.h"
#include "ui/quote/JWQuoteTopController.h"
#include "ui/quote/JWStockNameLabel.h"
#include "ui/quote/JWTickerController.h"
#include "ui/quote/QuoteHandlerAccess.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/PanGestureRecognizer.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/TableViewCell.h"
#include "ui/uikit/Window.h"

#include "ui/kit/JWControlsArtwork.h"
#include "ui/kit/JWKitArtwork.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {

// The middle row is the top panel plus the 190-point chart: 110 + 190 = 300, or 130 + 190 = 320
// with the taller top. Change a top height and its row height together.
constexpr double kTopHeight = 110;
constexpr double kTopHeightBullBear = 130;
constexpr double kMiddleRow = 300;
constexpr double kMiddleRowBullBear = 320;
constexpr double kBottomRow = 522;
constexpr double kHeaderHeight = 30;
constexpr double kIndexBarHeight = 50;
const Color kTitleBarText = palette::kSecondaryGrey;

// Null when the registry's controller is not a T; viewDidLoad then makes the panel itself.
template <class T>
std::shared_ptr<T> fromRegistry(const char* identifier) {
  return std::dynamic_pointer_cast<T>(ScreenRegistry::instantiateViewControllerWithIdentifier(identifier));
}

std::shared_ptr<Button> toolButton(const Rect& frame, const std::string& title) {
  auto button = std::make_shared<Button>(frame);
  button->setTitle(title, ControlStateNormal);
  button->setTitleColor(quotestyle::kLightText, ControlStateNormal);
  button->titleLabel()->setFont(Font::boldSystemFont(14));
  return button;
}

}  // namespace

JWQuoteController::JWQuoteController() {
  // Registered ahead of the Image::named calls in this constructor, which look pictures up by
  // name.
  jwartwork::registerKitArtwork();
  jwartwork::registerControlsArtwork();
  backButton_ = std::make_shared<Button>(Rect{5, 8, 50, 28});
  backButton_->setBackgroundImage(Image::named("topbtn_back.png"), ControlStateNormal);
  backButton_->titleLabel()->setFont(Font::boldSystemFont(15));
  backButton_->setTitleEdgeInsets({0, 11, 0, 0});
  backButton_->setTitleColor(quotestyle::kCodeText, ControlStateNormal);
  auto left = std::make_shared<BarButtonItem>();
  left->customView = backButton_;
  navigationItem().leftBarButtonItem = left;
  navigationItem().hidesBackButton = true;

  // The shift moves the name and the price line only. With 20 the price line covers x 20 to 200,
  // just short of the trade button at 202.
  const double d = jwIsSystemVersion7() ? 20 : 0;
  rightItemsView_ = std::make_shared<View>(Rect{70, 0, 250, 44});
  rightItemsView_->setBackgroundColor(Color::clear());
  nameLabel_ = std::make_shared<JWStockNameLabel>(Rect{23 + d, 2, 134, 20});
  nameLabel_->setFont(Font::boldSystemFont(17));
  nameLabel_->setTextColor(Color::whiteColor());
  nameLabel_->setTextAlignment(TextAlignment::Center);
  nameLabel_->setBackgroundColor(Color::clear());
  nameLabel_->setLineBreakMode(LineBreakMode::CharWrap);
  nameLabel_->setAdjustsFontSizeToFitWidth(true);
  nameLabel_->setMinimumScaleFactor(0.7);
  nameLabel_->setMinimumFontSize(13);
  priceLine_ = std::make_shared<JWMiniStockPriceScrollView>(Rect{d, 25, 180, 18});
  tradeButton_ = std::make_shared<Button>(Rect{202, 9, 48, 25});
  tradeButton_->setBackgroundImage(Image::named("topbtn_finish.png").stretchableImage(10, 10), ControlStateNormal);
  tradeButton_->setTitle(localized("交易"), ControlStateNormal);
  tradeButton_->titleLabel()->setFont(Font::boldSystemFont(15));
  tradeButton_->setTitleColor(quotestyle::kLightText, ControlStateNormal);
  tradeButton_->setTitleEdgeInsets({0, 1, 0, 0});
  rightItemsView_->addSubview(nameLabel_);
  rightItemsView_->addSubview(priceLine_);
  rightItemsView_->addSubview(tradeButton_);
  auto right = std::make_shared<BarButtonItem>();
  right->customView = rightItemsView_;
  navigationItem().rightBarButtonItem = right;

}

JWQuoteController::~JWQuoteController() {
  // The observation and the timer go first, so neither can call in while the rest is taken apart.
  watchStocksObservation_.reset();
  refreshTimer_ = platform::Timer();
  // The children, table and panels are made in viewDidLoad or later, so without a view there are
  // none to let go of.
  if (!isViewLoaded()) return;
  if (indexPanel_) {
    indexPanel_->setDelegate({});
    indexPanel_->invalidateTimer();
  }
  if (auto* panel = dynamic_cast<JWQSharedShowing*>(sharedController_.get())) panel->setQuoteDelegate({});
  // The header, the table and its pan recognizer were given plain pointers to this controller, and
  // another owner may keep them longer than it lives.
  if (refreshView_) refreshView_->setDelegate(nullptr);
  if (tableView_) {
    tableView_->panGestureRecognizer()->setDelegate(nullptr);
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
  if (auto nav = quoteNav_.lock(); nav && ownsStockSwitching(*nav)) {
    nav->setQuoteDelegate({});
    nav->setLeftNavBtn({});
    nav->setRightNavBtn({});
    nav->setEnabledSwitchStock(false);
  }
  // Everything below ends its observation with the stock.
  if (topController_) topController_->setStock(nullptr);
  if (chartPanel_) chartPanel_->setStock(nullptr);
  if (detailsTab_) detailsTab_->setStock(nullptr);
  if (newsTab_) newsTab_->setStock(nullptr);
  if (underlyingStrip_) underlyingStrip_->setUnderylingStock(nullptr);
}

// Another screen may have become the navigation controller's quote delegate since this one
// appeared; its buttons and switching must then be left alone. The cast makes both sides point at
// the same base, whose address can differ from that of the controller itself.
bool JWQuoteController::ownsStockSwitching(const JWQuoteNavController& nav) const {
  return nav.quoteDelegate().get() == static_cast<const JWQuoteNavDelegate*>(this);
}

double JWQuoteController::screenHeight() const { return Screen::isTall() ? 568 : 480; }

std::shared_ptr<JQStock> JWQuoteController::defaultStock() const {
  return JQAppData::shareInstance()->stockByCode(kDefaultStockCode);
}

// ---- loading

void JWQuoteController::loadView() {
  // Below the status bar and the navigation bar.
  setView(std::make_shared<View>(Rect{0, 0, 320, screenHeight() - 64}));
}

void JWQuoteController::viewDidLoad() {
  View& root = *view();
  root.setBackgroundColor(quotestyle::kScreenBackground);
  const double h = root.bounds().height();
  // The controller owns the buttons, the segment and the observation, so a strong capture in their
  // callbacks would keep it alive for good. self() gives null once the controller is gone, and
  // each callback tests for that.
  std::weak_ptr<ViewController> weak = weak_from_this();
  const auto self = [weak] { return std::static_pointer_cast<JWQuoteController>(weak.lock()); };

  // Navigation bar (its views are made with the screen, for the bar to show them at the push).
  backButton_->addTarget(
      [self](Control&) {
        auto me = self();
        if (auto* nav = me ? me->navigationController() : nullptr) nav->handleBackButton();
      },
      ControlEventTouchUpInside);
  tradeButton_->addTarget(
      [self](Control& sender) {
        if (auto me = self()) me->onTradeInQuote(&sender);
      },
      ControlEventTouchUpInside);
  // Children.
  topController_ = fromRegistry<JWQuoteTopController>(JWQuoteTopController::kIdentifier);
  if (!topController_) topController_ = std::make_shared<JWQuoteTopController>();
  chartPanel_ = fromRegistry<JWKLineController>(JWKLineController::kIdentifier);
  if (!chartPanel_) chartPanel_ = std::make_shared<JWKLineController>();
  detailsTab_ = fromRegistry<JWTickerController>(JWTickerController::kIdentifier);
  if (!detailsTab_) detailsTab_ = std::make_shared<JWTickerController>();
  for (const std::shared_ptr<ViewController>& child :
       std::initializer_list<std::shared_ptr<ViewController>>{topController_, chartPanel_, detailsTab_})
    addChildViewController(child);
  // The chart starts where the top panel ends, and together they fill the 300-point middle row.
  // cellForRowAtIndexPath places both again for the taller layout.
  topController_->view()->setFrame({0, 0, 320, kTopHeight});
  chartPanel_->view()->setFrame({0, kTopHeight, 320, 190});
  detailsTab_->view()->setFrame({0, 0, 320, kBottomRow});

  // Table and tool bar.
  const double toolBarTop = h - kToolBarHeight;
  // The table ends 30 points above the tool bar while the index panel starts 50 above it, so the
  // panel covers the table's last 20 points.
  tableView_ = std::make_shared<TableView>(Rect{0, 0, 320, toolBarTop - kHeaderHeight});
  tableView_->setBackgroundColor(quotestyle::kScreenBackground);
  tableView_->setAllowsSelection(false);
  tableView_->setDataSource(this);
  tableView_->setTableDelegate(this);
  tableView_->panGestureRecognizer()->setDelegate(this);
  root.addSubview(tableView_);
  // Lies wholly above the content, from y -200 to 0, so it comes into sight only when the table is
  // pulled down past its top.
  refreshView_ = std::make_shared<RefreshTableHeaderView>(Rect{0, -200, 320, 200});
  refreshView_->setDelegate(this);
  tableView_->addSubview(refreshView_);
  refreshView_->refreshLastUpdatedDate();

  quoteToolBar_ = std::make_shared<View>(Rect{0, toolBarTop, 320, kToolBarHeight});
  quoteToolBar_->setBackgroundColor(palette::kBarBackground);
  // The three widths, 107 + 106 + 107, fill the 320 points. This first title is replaced by
  // updateButtonState as soon as the watch list has been checked.
  addButton_ = toolButton({0, 0, 107, kToolBarHeight}, localized("添加自选"));
  positionButton_ = toolButton({107, 0, 106, kToolBarHeight}, localized("持仓详情"));
  sharedButton_ = toolButton({213, 0, 107, kToolBarHeight}, localized("分享个股"));
  addButton_->addTarget(
      [self](Control& s) {
        if (auto me = self()) me->onAddButton(&s);
      },
      ControlEventTouchUpInside);
  positionButton_->addTarget(
      [self](Control& s) {
        if (auto me = self()) me->onPositionButton(&s);
      },
      ControlEventTouchUpInside);
  sharedButton_->addTarget(
      [self](Control& s) {
        if (auto me = self()) me->onSharedButton(&s);
      },
      ControlEventTouchUpInside);
  for (const auto& b : {addButton_, positionButton_, sharedButton_}) quoteToolBar_->addSubview(b);
  root.addSubview(quoteToolBar_);

  // Segment, news title bar, index panel.
  segment_ = JWFactory::creatSegmentWithArray({localized("明细"), localized("新闻")}, {0, 0, 320, kHeaderHeight},
                                              nullptr);
  // The target is handed over weakly too, so the segment does not keep the controller alive.
  segment_->addTarget(std::weak_ptr<const void>(shared_from_this()), [self](View* sender) {
    if (auto me = self()) me->onSegmentSelected(sender);
  });
  auto titleBar = std::make_shared<ImageView>(Rect{0, 0, 320, kHeaderHeight});
  titleBar->setImage(Image::named("title_bg.png").stretchableImage(5, 5));
  titleBar->setUserInteractionEnabled(true);
  newsTitleBar_ = titleBar;
  auto newsTitle = std::make_shared<Label>(Rect{10, 5, 100, 20});
  newsTitle->setBackgroundColor(Color::clear());
  newsTitle->setTextColor(kTitleBarText);
  newsTitle->setFont(Font::boldSystemFont(14));
  newsTitle->setText(localized("新闻"));
  newsTitleBar_->addSubview(newsTitle);

  indexPanel_ = fromRegistry<JWIndexController>(JWIndexController::kIdentifier);
  if (!indexPanel_) indexPanel_ = std::make_shared<JWIndexController>();
  const double indexTop = toolBarTop - kIndexBarHeight;
  // Both frames end at the tool bar's top edge, since the details frame starts 236 above it and is
  // 236 high. Opening the panel therefore grows it upwards.
  indexPanel_->setMiniViewFrame({0, indexTop, 320, kIndexBarHeight});
  indexPanel_->setDetailsViewFrame({0, indexTop + kIndexBarHeight - 236, 320, 236});
  indexPanel_->view()->setFrame(indexPanel_->miniViewFrame());
  // The panel's delegate stays empty here: a tap on it opens nothing.
  root.insertSubviewBelow(indexPanel_->view(), quoteToolBar_.get());

  // A screen opened by name alone shows the default stock.
  if (!stock_ && !stockGiven_) stock_ = defaultStock();

  // Initial asks for a first call without waiting for a change, so the add button that
  // watchStocksChanged updates has to exist by now.
  const auto opts = platform::ObservingOptions::Initial | platform::ObservingOptions::New;
  watchStocksObservation_ =
      JQAppData::shareInstance()->observe(platform::keyPath(JQAppData::kUserKey, JQUserData::kWatchStocksKey), opts,
                                          [self](const platform::ObservedChange&) {
                                            if (auto me = self()) me->watchStocksChanged();
                                          });
  // A stock given before the view was loaded has only been stored; this hands it to the children
  // made above.
  stockChanged();
}

// ---- stock

void JWQuoteController::setStock(std::shared_ptr<JQStock> stock) {
  // Set even for a null stock, so viewDidLoad does not put the default stock in place of a
  // deliberate null.
  stockGiven_ = true;
  stock_ = std::move(stock);
  // Before loading there are no children to tell, and stockChanged uses them without a check.
  if (isViewLoaded()) stockChanged();
}

void JWQuoteController::takeListByRule() {
  // With the watch list as source but no user, hasStocks_ is true and stocks_ empty, which is why
  // the previous and next buttons test both.
  hasStocks_ = stockFrom_ == kFromWatchList;
  stocks_.clear();
  if (!hasStocks_) return;
  if (auto user = JQAppData::shareInstance()->user()) stocks_ = user->watchStocks();
}

// Passes the current stock, or null, to everything that shows it. It needs a loaded view, and it
// runs again in full for every setStock, even with the same stock.
void JWQuoteController::stockChanged() {
  topController_->setStock(stock_);
  chartPanel_->setStock(stock_);
  const int index = segment_->selectedSegmentIndex();
  // Only the tab in front holds the stock; null ends the other one's observation. A US stock goes
  // to the news tab whatever the segment says, because the bottom row then shows news alone.
  detailsTab_->setStock(index == 0 ? stock_ : nullptr);
  if (newsTab_) {
    const bool us = stock_ && stock_->stockMarketType() == JQStockMarketTypeUS;
    newsTab_->setStock(index == 1 || us ? stock_ : nullptr);
  }
  takeListByRule();
  JQAppData* data = JQAppData::shareInstance();
  // The strip needs an underlying stock that can be found. The null test comes first because
  // setShouldShowUnderyling reads stock_ when the flag is true.
  setShouldShowUnderyling(stock_ && stock_->stockType() == 5 && data->stockByID(stock_->underlineID()));
  setOnlyShowNewsForUSStock(stock_ && stock_->stockMarketType() == JQStockMarketTypeUS);
  // Gives the middle row 320 points instead of 300, with the extra 20 going to the top panel.
  setAddSecondSectionHeight(stock_ && stock_->stockType() == 5 &&
                            (stock_->warrantType() == 3 || stock_->warrantType() == 4));
  nameLabel_->setText(stock_ ? stock_->name() : std::string());
  nameLabel_->setNeedsDisplay();
  priceLine_->setStock(stock_);
  // Before the first appearance quoteNav_ is empty and this is skipped; viewWillAppear then hands
  // over the list and the stock itself.
  if (auto nav = quoteNav_.lock(); nav && ownsStockSwitching(*nav)) nav->setupWithStocks(stocks(), stock_);
  updateButtonState();
}

void JWQuoteController::watchStocksChanged() {
  takeListByRule();
  updateButtonState();
}

// With a true flag stock_ must not be null. Unlike the two setters below it does not stop at an
// unchanged flag, since two stocks in a row may both show the strip but with different
// underlyings.
void JWQuoteController::setShouldShowUnderyling(bool flag) {
  shouldShowUnderyling_ = flag;
  if (flag) {
    if (!underlyingStrip_) {
      underlyingStrip_ = std::make_shared<JWWarrantUnderylingStockInfoView>(Rect{0, 0, 320, kHeaderHeight});
      // This pointer shares the controller's ownership count but points at its delegate base, so
      // it matches the controller's real lifetime.
      underlyingStrip_->setDelegate(std::shared_ptr<JWUnderylingStockInfoViewDelegate>(
          shared_from_this(), static_cast<JWUnderylingStockInfoViewDelegate*>(this)));
    }
    underlyingStrip_->setUnderylingStock(JQAppData::shareInstance()->stockByID(stock_->underlineID()));
  } else if (underlyingStrip_) {
    // The strip is kept for the next stock that needs it; null ends its observation meanwhile.
    underlyingStrip_->setUnderylingStock(nullptr);
  }
  if (tableView_) tableView_->reloadData();
  updateButtonState();
  // The price line's whole travel is spread over this scroll distance: 18 / 45 moves it 0.4 points
  // for each point scrolled, and 18 / 75 moves it 0.24 when the strip is shown.
  exchangeDistance_ = flag ? 75 : 45;
  scrollScale_ = (priceLine_ ? priceLine_->bounds().height() : 18) / exchangeDistance_;
}

void JWQuoteController::setOnlyShowNewsForUSStock(bool flag) {
  // Moving between two stocks of the same kind changes neither the header nor the bottom row's
  // choice, so it needs no reload here.
  if (flag == onlyShowNewsForUSStock_) return;
  onlyShowNewsForUSStock_ = flag;
  if (newsTab_) newsTab_->setStock(stock_);
  // setShouldShowUnderyling asked for its reload before this flag changed, so the new header and
  // bottom row need one of their own.
  if (tableView_) tableView_->reloadData();
}

void JWQuoteController::setAddSecondSectionHeight(bool flag) {
  // The flag alone sets the row height, so an equal value leaves the table as it is.
  if (flag == addSecondSectionHeight_) return;
  addSecondSectionHeight_ = flag;
  if (tableView_) tableView_->reloadData();
}

void JWQuoteController::updateButtonState() {
  // setShouldShowUnderyling calls this as well, so the button may be asked for before it is made.
  if (!addButton_) return;
  bool watched = false;
  if (auto user = JQAppData::shareInstance()->user(); user && stock_) {
    const auto& list = user->watchStocks();
    // Stocks match by pointer, not by code. Without a user or a stock nothing counts as watched
    // and the button offers to add.
    watched = std::find(list.begin(), list.end(), stock_) != list.end();
  }
  addButton_->setTitle(localized(watched ? "取消自选" : "添加自选"), ControlStateNormal);
  addButton_->setBackgroundImage(Image::named(watched ? "btn_quote_delete.png" : "btn_quote_add.png"),
                                 ControlStateNormal);
  addButton_->setTag(watched ? kDeleteTag : kAddTag);
}

// Makes the news tab at its first use, from a segment tap or from building the bottom row of a US
// stock. It is made without a stock, so the caller has to give it one.
void JWQuoteController::ensureNewsTab() {
  if (newsTab_) return;
  newsTab_ = std::make_shared<JWNewsController>();
  newsTab_->view()->setFrame({0, 0, 320, kBottomRow});
  if (auto* nav = navigationController())
    newsTab_->setNavController(std::static_pointer_cast<NavigationController>(nav->shared_from_this()));
  addChildViewController(newsTab_);
}

// ---- actions

void JWQuoteController::onTradeInQuote(View*) {
  std::shared_ptr<JQOrder> order;
  // -1 matches neither market, so without a stock no order is made and the presenter below
  // receives a null one.
  const auto market = stock_ ? int(stock_->stockMarketType()) : -1;
  if (market == JQStockMarketTypeUS)
    order = std::make_shared<JQUOrder>();
  else if (market == JQStockMarketTypeHK)
    order = std::make_shared<JQHOrder>();
  // An order exists only if stock_ does, so the read needs no test. Types 6 and 7 give an order
  // that keeps its market but names no stock.
  if (order) order->setStock(stock_->stockType() == 6 || stock_->stockType() == 7 ? nullptr : stock_);
  Window* window = Window::applicationWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // A root that takes whole orders is preferred; the other kind learns only the market, from the
  // sender's tag.
  if (auto* presenter = dynamic_cast<JWOrderTradeViewPresenting*>(root.get())) {
    presenter->showTradeViewWithOrder(order);
  } else if (auto* tickets = dynamic_cast<JWTradeViewPresenting*>(root.get())) {
    // A root that opens tickets by market only: the US one for tag 2.
    Button marketSender;
    // Every case but US gives 1, including having no stock at all.
    marketSender.setTag(market == JQStockMarketTypeUS ? 2 : 1);
    tickets->showTradeViewWithOrder(marketSender);
  }
}

void JWQuoteController::onAddButton(View*) {
  auto user = JQAppData::shareInstance()->user();
  if (!stock_) return;
  const bool watched = user && std::find(user->watchStocks().begin(), user->watchStocks().end(), stock_) !=
                                   user->watchStocks().end();
  // Adding takes effect at once, while removing waits for the alert's confirmation. Without a user
  // the stock counts as not watched and goes the adding way.
  if (!watched) {
    watchList_.watchListToggle(stock_);
    return;
  }
  auto alert = std::make_shared<JWAlertView>(localized("确认取消自选？"), 0);
  alert->setCornerRadius(8);
  alert->addButtonWithTitle(localized("返回"), JWAlertViewButtonTypeCancel, {});
  // The alert may outlast this screen's stock or the screen itself, so it keeps its own copy of
  // watchList_ and a weak stock, not the controller. Confirming acts on the stock that was shown
  // when the alert opened, even if another has replaced it.
  std::weak_ptr<JQStock> weakStock = stock_;
  alert->addButtonWithTitle(localized("确定"), JWAlertViewButtonTypeDefault,
                            [weakStock, watchList = watchList_](JWAlertView&) {
                              if (auto stock = weakStock.lock()) watchList.watchListToggle(stock);
                            });
  alert->show();
}

void JWQuoteController::slidePanelUp(View& panel) {
  // Panels start at 504 or 416, and these tops lie 200 higher, which is exactly the panel's
  // height: 504 - 200 = 304 and 416 - 200 = 216.
  const double top = Screen::isTall() ? 304 : 216;
  Animator::animate(kPanelDuration, 0, AnimationOptions{AnimationCurve::EaseInOut, true}, [&panel, top] {
    Rect f = panel.frame();
    f.origin.y = top;
    panel.setFrame(f);
  });
}

void JWQuoteController::onPositionButton(View*) {
  // The index panel is collapsed first, whether or not a position panel can be made.
  hideIndexController();
  auto panel = JWQMiniPositionShowing::makePositionController();
  if (!panel) return;
  // Starts just under the visible area, as the root view is 568 - 64 = 504 or 480 - 64 = 416
  // points high.
  panel->view()->setFrame({0, Screen::isTall() ? 504.0 : 416.0, 320, 200});
  if (auto* showing = dynamic_cast<JWQMiniPositionShowing*>(panel.get())) showing->setStock(stock_);
  addChildViewController(panel);
  // Above the tool bar, so the raised panel covers it.
  view()->insertSubviewAbove(panel->view(), quoteToolBar_.get());
  positionPanel_ = panel;
  slidePanelUp(*panel->view());
}

void JWQuoteController::onSharedButton(View*) {
  hideIndexController();
  const bool tall = Screen::isTall();
  // Made at the first press and kept, so later presses reuse the same panel and its delegate is
  // set only once.
  if (!sharedController_) {
    sharedController_ = JWQSharedShowing::makeSharedController();
    if (!sharedController_) return;
    if (auto* panel = dynamic_cast<JWQSharedShowing*>(sharedController_.get()))
      panel->setQuoteDelegate(std::shared_ptr<JWQSharedPanelDelegate>(
          shared_from_this(), static_cast<JWQSharedPanelDelegate*>(this)));
    sharedController_->view()->setFrame({0, tall ? 504.0 : 416.0, 320, 200});
  }
  // Makes the count held by a closing animation out of date, so its completion will not remove the
  // panel being opened now.
  ++sharedPanelMoves_;
  // Needed at each opening, because closing takes the view out of the screen.
  view()->insertSubviewAbove(sharedController_->view(), quoteToolBar_.get());
  // The picture shared is this screen's, taken before the panel comes up.
  const auto* panel = dynamic_cast<const JWQSharedShowing*>(sharedController_.get());
  if (auto platforms = panel ? panel->openPlatforms() : nullptr) {
    // The sizes are twice the screen's points: 320 x 568 gives 640 x 1136, and 320 x 480 gives 640
    // x 960.
    if (Window* window = Window::keyWindow()) platforms->creatImageForSharedWithView(*window, {640, tall ? 1136.0 : 960.0});
    platforms->getWhetherBindingOpenPlatforms();
  }
  slidePanelUp(*sharedController_->view());
}

void JWQuoteController::sharedControllerDidTouchedCancelButton(ViewController& panel) {
  // Only the panel this screen keeps may close it; a call from any other is ignored.
  if (&panel != sharedController_.get()) return;
  // Say opening made the count 1 and this close makes it 2. Opening again during the slide makes
  // it 3, so the completion finds 3 against its own 2 and leaves the panel in place.
  const unsigned moves = ++sharedPanelMoves_;
  const double h = view()->bounds().height();
  auto panelView = sharedController_->view();
  const double top = Screen::isTall() ? 504 : 416;
  std::weak_ptr<ViewController> weak = weak_from_this();
  Animator::animate(
      kPanelDuration, 0, AnimationOptions{AnimationCurve::EaseInOut, true},
      [panelView, top, h] { panelView->setFrame({0, top, 320, h}); },
      [weak, panelView, moves](bool) {
        auto me = std::static_pointer_cast<JWQuoteController>(weak.lock());
        // Opened again meanwhile: it stays.
        if (me && me->sharedPanelMoves_ != moves) return;
        panelView->removeFromSuperview();
      });
}

void JWQuoteController::hideIndexController() {
  if (!indexPanel_) return;
  // Collapsing goes through the panel's own button handler, which reads the wish from the sender's
  // tag, so a passing button is enough to carry it.
  Button collapse;
  collapse.setTag(JWIndexController::kCollapseTag);
  indexPanel_->onChangeStatusButton(&collapse);
}

void JWQuoteController::onSegmentSelected(View*) {
  // Has to come first, because newsTab_ is used without a check below.
  ensureNewsTab();
  const int index = segment_->selectedSegmentIndex();
  detailsTab_->setStock(index == 0 ? stock_ : nullptr);
  newsTab_->setStock(index == 1 ? stock_ : nullptr);
  // The reload is what puts the chosen tab's view into the bottom row.
  tableView_->reloadData();
}

void JWQuoteController::onPreviousButton(View*) {
  if (!hasStocks_ || stocks_.empty()) return;
  const auto it = std::find(stocks_.begin(), stocks_.end(), stock_);
  // The first stock has no predecessor and the list does not wrap round; a stock missing from the
  // list has no neighbours either.
  if (it == stocks_.end() || it == stocks_.begin()) return;
  // setStock takes its own copy of the pointer. That matters because it refills stocks_, the list
  // this iterator points into.
  setStock(*(it - 1));
}

void JWQuoteController::onNextButton(View*) {
  if (!hasStocks_ || stocks_.empty()) return;
  const auto it = std::find(stocks_.begin(), stocks_.end(), stock_);
  // The end test must come before it + 1, which is not allowed on the end iterator.
  if (it == stocks_.end() || it + 1 == stocks_.end()) return;
  setStock(*(it + 1));
}

// ---- delegates

void JWQuoteController::quoteNavController(JWQuoteNavController&, const std::shared_ptr<JQStock>& newStock) {
  if (!newStock) return;
  // The new stock is shown from the top of the table, not from where the last one was left.
  tableView_->setContentOffset({0, 0});
  setStock(newStock);
}

void JWQuoteController::underylingStockViewDidTouched(JWWarrantUnderylingStockInfoView& strip) {
  // The local pointer holds the underlying stock while setStock replaces or clears the strip's
  // own.
  if (auto underlying = strip.underylingStock()) setStock(underlying);
}

void JWQuoteController::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) {
  // Stays true until the timer fires, which is the answer the refresh header gets when it asks
  // whether loading goes on.
  reloading_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Kept as a member so that the destructor can drop it while it is still waiting.
  refreshTimer_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(kRefreshSeconds), [weak] {
    if (auto me = std::static_pointer_cast<JWQuoteController>(weak.lock())) me->doneLoadingTableViewData();
  });
}

void JWQuoteController::doneLoadingTableViewData() {
  // Cleared before the header is told, so that it gets false if it asks again during that call.
  reloading_ = false;
  refreshView_->refreshScrollViewDataSourceDidFinishedLoading(*tableView_);
  // Nothing was asked for: the live data come by observation. Success is
  // reported only while the quote session is up to bring them.
  auto handler = quoteHandler_ ? quoteHandler_() : nullptr;
  if (handler && handler->isLoginSuccess()) JWStatusBarWindow::displayMessage(localized("个股行情更新成功"));
}

bool JWQuoteController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) { return reloading_; }

std::optional<platform::Clock::WallTime> JWQuoteController::refreshTableHeaderDataSourceLastUpdated(
    RefreshTableHeaderView&) {
  // The data are live, so the last update is simply the moment of asking.
  return platform::clock()->wallNow();
}

bool JWQuoteController::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
  if (!pan) return true;
  const Point t = pan->translationInView(nullptr);
  // Lets the table start on drags that are mainly vertical and leaves sideways ones to others: (5,
  // 12) begins, (12, 5) does not, and an exact diagonal counts as vertical.
  return std::abs(t.y) >= std::abs(t.x);
}

// ---- table

int JWQuoteController::numberOfSectionsInTableView(TableView&) { return 3; }

// Section 0 exists only for its header, the underlying stock's strip; the other two have one row
// each.
int JWQuoteController::numberOfRowsInSection(TableView&, int section) { return section == 0 ? 0 : 1; }

double JWQuoteController::heightForRowAtIndexPath(TableView&, IndexPath indexPath) {
  if (indexPath.section == 1) return addSecondSectionHeight_ ? kMiddleRowBullBear : kMiddleRow;
  return kBottomRow;
}

double JWQuoteController::heightForHeaderInSection(TableView&, int section) {
  // A height of 0 goes with the null view given for the same section in viewForHeaderInSection, so
  // both must follow the same flag.
  if (section == 0) return shouldShowUnderyling_ ? kHeaderHeight : 0;
  return section == 2 ? kHeaderHeight : 0;
}

std::shared_ptr<View> JWQuoteController::viewForHeaderInSection(TableView&, int section) {
  if (section == 0) return shouldShowUnderyling_ ? underlyingStrip_ : nullptr;
  // With news alone there is nothing to choose between, so a plain title bar takes the segment's
  // place.
  if (section == 2) return onlyShowNewsForUSStock_ ? newsTitleBar_ : std::static_pointer_cast<View>(segment_);
  return nullptr;
}

// Each row has one cell, taken back at every reload; the panels it holds
// stay in it unless they move.
std::shared_ptr<TableViewCell> JWQuoteController::cellForRowAtIndexPath(TableView& table, IndexPath indexPath) {
  auto reused = [&table](const char* identifier) {
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
      cell = std::make_shared<TableViewCell>(identifier);
      cell->setBackgroundColor(Color::clear());
    }
    return cell;
  };
  if (indexPath.section == 1) {
    auto cell = reused("Top+MiddleViewCell");
    View& top = *topController_->view();
    View& chart = *chartPanel_->view();
    View* content = cell->contentView();
    // If either panel sits elsewhere both are added again, chart first, which keeps the top panel
    // above the chart.
    if (chart.superview() != content || top.superview() != content) {
      content->addSubview(chartPanel_->view());
      content->addSubview(topController_->view());
    }
    // The top panel is sized first because the chart's position is read from its lower edge: a
    // height of 130 puts the chart from 130 to 320.
    top.setFrame({0, 0, 320, addSecondSectionHeight_ ? kTopHeightBullBear : kTopHeight});
    Rect f = chart.frame();
    f.origin.y = top.frame().maxY();
    chart.setFrame(f);
    return cell;
  }
  auto cell = reused("BottomViewCell");
  std::shared_ptr<View> tab;
  if (onlyShowNewsForUSStock_) {
    // A US stock shows news without any tap on the segment, so the tab may not have been made yet.
    ensureNewsTab();
    newsTab_->setStock(stock_);
    tab = newsTab_->view();
  } else if (segment_->selectedSegmentIndex() == 1 && newsTab_) {
    tab = newsTab_->view();
  } else {
    tab = detailsTab_->view();
  }
  View* content = cell->contentView();
  // Loops over a copy, because removeFromSuperview changes the content view's own list.
  for (const auto& other : std::vector<std::shared_ptr<View>>(content->subviews())) {
    if (other != tab) other->removeFromSuperview();
  }
  // A tab already in this cell is left alone, so a reload does not take it out and put it back.
  if (tab->superview() != content) content->addSubview(tab);
  return cell;
}

void JWQuoteController::scrollViewDidScroll(ScrollView& scrollView) {
  hideIndexController();
  refreshView_->refreshScrollViewDidScroll(scrollView);
  const double y = scrollView.contentOffset().y;
  // On the shorter screen the details list may scroll only while the table has moved no more than
  // 300 points, the height of the normal middle row.
  if (!Screen::isTall()) detailsTab_->setScrollEnable(y <= 300);
  // The 50 points on either side let the clamp bring the line fully to an end. At scale 0.4 an
  // offset of 30 gives 12, 60 gives 24 held to 18, and -20 gives 0.
  if (y > -50 && y < exchangeDistance_ + 50) {
    const double limit = priceLine_->bounds().height();
    priceLine_->setContentOffset({0, std::clamp(y * scrollScale_, 0.0, limit)});
  }
}

void JWQuoteController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
  refreshView_->refreshScrollViewDidEndDragging(scrollView);
}

// ---- life cycle

void JWQuoteController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  // Gives back the stock put away by viewDidDisappear. This has to happen before the switcher is
  // set up below, which passes stock_ on.
  if (oldStock_) {
    setStock(oldStock_);
    oldStock_.reset();
  }
  if (auto* nav = dynamic_cast<JWQuoteNavController*>(navigationController())) {
    auto held = std::static_pointer_cast<JWQuoteNavController>(nav->shared_from_this());
    // Remembered weakly for stockChanged, viewDidDisappear and the destructor, without keeping the
    // navigation controller alive.
    quoteNav_ = held;
    held->setQuoteDelegate(std::shared_ptr<JWQuoteNavDelegate>(shared_from_this(), static_cast<JWQuoteNavDelegate*>(this)));
    held->setLeftNavBtn(backButton_);
    held->setRightNavBtn(tradeButton_);
    // Paired with the false in viewDidDisappear, so switching works only while a quote screen is
    // showing.
    held->setEnabledSwitchStock(true);
    held->setupWithStocks(stocks(), stock_);
  }
}

void JWQuoteController::viewDidAppear(bool animated) {
  JWBaseViewController::viewDidAppear(animated);
  JWTipsView::eligibleDisplayWithID(5);
  if (!JWTipsView::shouldShowTipsWithTipsID(5)) return;
  Window* window = Window::applicationWindow();
  auto root = window ? window->rootViewController() : nullptr;
  if (!root) return;
  // Added to the root controller's view, not this screen's, so the tip can lie over the bars as
  // well.
  if (auto tip = JWTipsView::initWithTipsID(5)) root->view()->addSubview(tip);
}

void JWQuoteController::viewDidDisappear(bool animated) {
  JWBaseViewController::viewDidDisappear(animated);
  // If another quote screen has taken over as delegate, switching is now its own and stays on.
  if (auto nav = quoteNav_.lock(); nav && ownsStockSwitching(*nav)) nav->setEnabledSwitchStock(false);
  // Hidden, the screen holds no stock: every observation below it ends.
  oldStock_ = stock_;
  // oldStock_ is filled before this call, which overwrites stock_. The view is still loaded, so
  // the null reaches every child through stockChanged.
  setStock(nullptr);
}
