/*
 * Shows one sub-account's holdings: a panel of cash, stock value and net value over a list, or a
 * page explaining that no account is open yet. The views are built once; after that the account's
 * observed keys drive small refresh methods, and switching accounts runs the same observing step
 * again. The list answers from userPositions_, a copy taken from the account, so the copy and the
 * table reload go together. A tap on a row opens the quote, and the sell button posts an order
 * request for other code to take up. The refresh methods write straight to the views, so these
 * must be built before observing starts.
 */
#include "ui/trade/JWPositionController.h"

#include <algorithm>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWLinkSheet.h"
#include "ui/kit/JWTipsView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWCapitalAccountController.h"
#include "ui/trade/JWPositionCell.h"
#include "ui/trade/PositionArtwork.h"
#include "ui/trade/PositionStyle.h"
#include "ui/trade/PositionTexts.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using platform::ObservingOptions;

namespace {

// The last line of figures ends at 50 + 22 = 72, which leaves 6 points before the list begins at
// 78.
constexpr double kPositionFiguresHeight = 78;

std::shared_ptr<Label> positionScreenLabel(View& parent, const Rect& frame, const Font& font, const Color& color) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setBackgroundColor(Color::clear());
  parent.addSubview(label);
  return label;
}

std::shared_ptr<Button> positionPageButton(View& parent, const Rect& frame, const char* title) {
  auto button = std::make_shared<Button>(frame);
  button->setBackgroundImage(Image::named("btn_normal.png").stretchableImage(10, 10), ControlStateNormal);
  button->setTitle(localized(title), ControlStateNormal);
  button->setTitleColor(positionstyle::kLightText, ControlStateNormal);
  button->titleLabel()->setFont(Font::boldSystemFont(15));
  parent.addSubview(button);
  return button;
}

// The broker's web site: the configured web host, with a scheme.
std::string positionBrokerWebSite() {
  auto config = JQServerConfig::current();
  std::string host = config ? config->webHost : std::string();
  if (host.empty()) host = "www.quelmo.cn";
  // rfind with position 0 matches at the very start alone, so this is a prefix test: a host that
  // already has either scheme is kept, and a bare one gets http.
  if (host.rfind("http://", 0) != 0 && host.rfind("https://", 0) != 0) host = "http://" + host;
  return host;
}

std::string positionServicePhone(bool hongKong) {
  auto config = JQServerConfig::current();
  // The defaults are held in a local because c may refer to them until the number is copied out on
  // return.
  const JQServerConfig fallback = JQServerConfig::defaults();
  const JQServerConfig& c = config ? *config : fallback;
  return hongKong ? c.hongKongServicePhone : c.mainlandServicePhone;
}

}  // namespace

JWPositionController::JWPositionController() = default;

// Listening starts with construction, so a response can arrive before the view is loaded;
// accountInfoResponsed checks for that.
JWPositionController::JWPositionController(FromStoryboard tag) : JWSubAccountViewController(tag) {
  // Any sender: the handler compares it with the current user's Hong Kong
  // account, never with an account this screen may have outlived.
  accountInfoToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyAccountInfoResponsed, nullptr,
      [this](const platform::Notification& n) { accountInfoResponsed(n.object); });
}

JWPositionController::~JWPositionController() {
  // The callbacks capture this, so their tokens go first. The table holds plain pointers to
  // answers_, a member of this screen, and may be kept alive by the view tree, so it is unhooked
  // as well.
  accountInfoToken_.reset();
  accountTokens_.clear();
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
}

void JWPositionController::setAppearanceCounter(std::shared_ptr<AppearanceCounter> counter) {
  // A null counter is ignored, because viewDidAppear uses the counter without a check.
  if (counter) appearances_ = std::move(counter);
}

void JWPositionController::loadView() {
  auto root = std::make_shared<View>(Rect{0, 0, Screen::bounds().width(), Screen::bounds().height() - 64});
  setView(root);
}

// Creates the views that the refresh methods use unchecked, so viewDidLoad calls it before
// observeSubAccount. It fills in captions and fixed texts; names, amounts and visibility come from
// the refresh methods.
void JWPositionController::build() {
  jwartwork::registerPositionArtwork();
  View& root = *view();
  const Rect bounds = root.bounds();
  root.setBackgroundColor(positionstyle::kBackground);

  tradeButton_ = JWFactory::setButtonToBeTradeButton(std::make_shared<Button>(Rect{0, 0, 50, 30}));
  navigationItem().rightBarButtonItem = std::make_shared<BarButtonItem>(BarButtonItem{tradeButton_, {}});

  // Figures panel.
  vipView_ = std::make_shared<View>(Rect{0, 0, bounds.width(), kPositionFiguresHeight});
  vipView_->setBackgroundColor(positionstyle::kBackground);
  vipView_->setAutoresizingMask(AutoresizingFlexibleWidth);
  root.addSubview(vipView_);
  const Font caption = Font::systemFont(13);
  cashLabel_ = positionScreenLabel(*vipView_, {10, 6, 70, 20}, caption, positionstyle::kAccountCaption);
  cashLabel_->setText(localized("现金结余:"));
  positionLabel_ = positionScreenLabel(*vipView_, {10, 28, 70, 20}, caption, positionstyle::kAccountCaption);
  positionLabel_->setText(localized("股票市值:"));
  totalValueLocLabel_ = positionScreenLabel(*vipView_, {10, 50, 70, 22}, caption, positionstyle::kAccountCaption);
  totalValueLocLabel_->setText(localized("资产净值:"));
  userCashLabel_ = positionScreenLabel(*vipView_, {80, 6, 150, 20}, Font::fontWithName("Helvetica-Bold", 13),
                                       positionstyle::kCash);
  userPositionValueLabel_ = positionScreenLabel(*vipView_, {80, 28, 150, 20},
                                                Font::fontWithName("Helvetica-Bold", 13), positionstyle::kStockValue);
  totalValueLabel_ = std::make_shared<JWNumberLabel>(Rect{80, 50, 160, 22});
  totalValueLabel_->setFont(Font::fontWithName("Helvetica-Bold", 16));
  totalValueLabel_->setTextColor(positionstyle::kNetValue);
  vipView_->addSubview(totalValueLabel_);
  // The screen owns these buttons, so a strong pointer in their actions would form a cycle and
  // keep it alive. The weak one is locked at the tap, and the tap does nothing once the screen is
  // gone.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<JWPositionController>(weak.lock()); };
  detailButton_ = positionPageButton(*vipView_, {bounds.width() - 86, 22, 76, 34}, "账户详情");
  detailButton_->setAutoresizingMask(AutoresizingFlexibleLeftMargin);
  detailButton_->addTarget(
      [self](Control&) {
        if (auto me = self()) me->onDetailButton();
      },
      ControlEventTouchUpInside);

  // The list.
  tableView_ = std::make_shared<TableView>(
      Rect{0, kPositionFiguresHeight, bounds.width(), bounds.height() - kPositionFiguresHeight});
  tableView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  tableView_->setBackgroundColor(positionstyle::kBackground);
  tableView_->setDataSource(&answers_);
  tableView_->setTableDelegate(&answers_);
  root.addSubview(tableView_);

  // The account-not-open page.
  notOpenView_ = std::make_shared<View>(bounds);
  notOpenView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  notOpenView_->setBackgroundColor(positionstyle::kBackground);
  // The page covers the whole screen and starts hidden; refreshAccountMessage decides between it
  // and the panel with the list.
  notOpenView_->setHidden(true);
  root.addSubview(notOpenView_);
  notOpenTopView_ = std::make_shared<View>(Rect{0, 0, bounds.width(), 36});
  notOpenView_->addSubview(notOpenTopView_);
  notOpenTopBgImageView_ = std::make_shared<ImageView>(Image::named("title_bg.png").stretchableImage(5, 5));
  notOpenTopBgImageView_->setFrame(notOpenTopView_->bounds());
  notOpenTopView_->addSubview(notOpenTopBgImageView_);
  notOpenUserLabel_ =
      positionScreenLabel(*notOpenTopView_, {10, 8, bounds.width() - 20, 20}, Font::boldSystemFont(14),
                          positionstyle::kLightText);
  notOpenImageView_ = std::make_shared<ImageView>(Rect{(bounds.width() - 120) / 2, 52, 120, 80});
  notOpenView_->addSubview(notOpenImageView_);
  notOpenLongLabel_ = positionScreenLabel(*notOpenView_, {20, 144, bounds.width() - 40, 96}, Font::systemFont(14),
                                          positionstyle::kAccountCaption);
  notOpenLongLabel_->setNumberOfLines(0);
  // The site's address is read once for this text, while the button's action reads the
  // configuration again when used.
  notOpenLongLabel_->setText(
      localized("您还没有可用的交易账户。请先在本公司开立证券交易账户并存入资金，再使用本页面。开户详情请访问本公司官方网站：") +
      positionBrokerWebSite());
  callButton_ = positionPageButton(*notOpenView_, {20, 256, 130, 40}, "致电客服");
  officialWebsiteButton_ = positionPageButton(*notOpenView_, {bounds.width() - 150, 256, 130, 40}, "访问官网");
  // Both buttons share one handler, which tells them apart by comparing the sender's address.
  for (auto* button : {&callButton_, &officialWebsiteButton_})
    (*button)->addTarget(
        [self](Control& sender) {
          if (auto me = self()) me->onNotOpenButton(static_cast<Button&>(sender));
        },
        ControlEventTouchUpInside);
}

void JWPositionController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  build();
  // The holdings are copied before observing starts, so the table has its rows whichever reaction
  // runs first.
  userPositions_ = subAccount() ? subAccount()->positions() : JQSubAccount::Positions{};
  observeSubAccount();
}

void JWPositionController::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  JWAccountWatch<JWPositionController>::switchAccount(*this, std::move(subAccount),
                                                      &JWPositionController::observeSubAccount);
}

void JWPositionController::observeSubAccount() {
  // The former account's observations end before anything is refreshed, so a late change in it can
  // no longer redraw this screen.
  accountTokens_.clear();
  refreshAccountMessage();
  refreshTradeButtonTag();
  auto account = subAccount();
  // With no account there is nothing to subscribe to, so the remaining refreshes are called by
  // hand; reloadPositions then leaves the list with its placeholder row.
  if (!account) {
    refreshFigures();
    reloadPositions();
    return;
  }
  // Ties a key of this account to a method without arguments. The method reads the account again,
  // so several keys can share one reaction and their order does not matter.
  auto on = [&](const char* key, void (JWPositionController::*react)()) {
    accountTokens_.on(*this, *account, key, react);
  };
  on(JQSubAccount::kAccountStateKey, &JWPositionController::refreshAccountMessage);
  on(JQSubAccount::kAccountStateKey, &JWPositionController::refreshTradeButtonTag);
  // The setters announce only real changes, so a revaluation that leaves the
  // amount to recover alone still reaches the figures through their own keys.
  for (const char* key : {JQSubAccount::kRecoverCashKey, JQSubAccount::kCashKey, JQSubAccount::kPositionValueKey,
                          JQSubAccount::kBalanceKey, JQSubAccount::kCurrencyKey})
    on(key, &JWPositionController::refreshFigures);
  on(JQSubAccount::kPositionsKey, &JWPositionController::reloadPositions);
}

void JWPositionController::accountInfoResponsed(const void* sender) {
  auto user = JQAppData::shareInstance()->user();
  // The sender is compared as an address and not dereferenced. The view check comes before the
  // work because the labels and the table do not exist until loading.
  if (!user || !user->hkAccount() || sender != user->hkAccount().get() || !isViewLoaded()) return;
  // Taken from the account on show, which need not be the Hong Kong account whose response
  // arrived.
  userPositions_ = subAccount() ? subAccount()->positions() : JQSubAccount::Positions{};
  refreshAccountMessage();
  tableView_->reloadData();
}

bool JWPositionController::isUserHKAccount() const {
  auto user = JQAppData::shareInstance()->user();
  auto account = subAccount();
  // Compares the account objects themselves; a missing user or account gives false, and so counts
  // as not Hong Kong.
  return user && account && account == user->hkAccount();
}

// The tag is 1 for the Hong Kong account and 2 in other cases, including no account. It depends on
// the user's accounts, so it is set again when the account or its state changes.
void JWPositionController::refreshTradeButtonTag() { tradeButton_->setTag(isUserHKAccount() ? 1 : 2); }

// Brings everything that depends on who the user is and whether the account is open into line:
// user line, list heading, title and which page shows. It can be repeated freely, since it works
// from current state and keeps none of its own.
void JWPositionController::refreshAccountMessage() {
  auto user = JQAppData::shareInstance()->user();
  auto account = subAccount();
  const bool hk = isUserHKAccount();
  notOpenUserLabel_->setText(user ? user->nickName() + "（" + user->identifier().value_or("") + "）" : std::string());
  // The header exists once the table has asked for it, so early calls find it null.
  if (headerView_) headerView_->setIsHKAccount(hk);
  const std::string market = account ? account->accountMarketString(user.get()).value_or("") : std::string();
  setTitle(market + localized("持仓"));
  // A missing account is treated as the state JQAccountStateNoAccount, so a single test covers
  // both cases.
  const bool notOpen = positiontexts::accountNotOpen(account ? account->accountState() : JQAccountStateNoAccount);
  // One flag drives all three views in opposite senses, so the page and the list are not shown
  // together.
  notOpenView_->setHidden(!notOpen);
  vipView_->setHidden(notOpen);
  tableView_->setHidden(notOpen);
  if (notOpen) notOpenImageView_->setImage(Image::named(hk ? "position_hk_not_open.png" : "position_us_not_open.png"));
}

void JWPositionController::refreshFigures() {
  auto account = subAccount();
  if (!account) return;
  // The net value alone carries the currency, which is why a currency change also leads here.
  totalValueLabel_->setText(jwFiveZeroMoneyString(account->balance()) + " " + account->currency());
  userCashLabel_->setText(jwFiveZeroMoneyString(account->cash()));
  userPositionValueLabel_->setText(jwFiveZeroMoneyString(account->positionValue()));
}

void JWPositionController::reloadPositions() {
  // Row count and cells are both answered from this copy, so the table stays consistent until the
  // reload, even if the account's own list changes in between.
  userPositions_ = subAccount() ? subAccount()->positions() : JQSubAccount::Positions{};
  tableView_->reloadData();
}

// ---- list

int JWPositionController::numberOfRowsInSection(TableView&, int) {
  // An empty list still reports one row, for the placeholder. Otherwise the count is that of the
  // holdings, 5 for 5, capped at the most the table takes.
  return userPositions_.empty() ? 1 : int(std::min<std::size_t>(userPositions_.size(), TableView::kMostRows));
}

std::shared_ptr<TableViewCell> JWPositionController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  // The placeholder has its own reuse identifier, so cells that showed a holding do not come back
  // here with their figures.
  if (userPositions_.empty()) {
    auto cell = std::dynamic_pointer_cast<JWPositionCell>(table.dequeueReusableCellWithIdentifier(JWPositionCell::kEmptyCell));
    if (!cell) cell = std::make_shared<JWPositionCell>(JWPositionCell::kEmptyCell);
    cell->setPosition(nullptr);
    cell->placeHolderLabel()->setText(localized("暂无持仓"));
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<JWPositionCell>(table.dequeueReusableCellWithIdentifier(JWPositionCell::kNormalCell));
  if (!cell) cell = std::make_shared<JWPositionCell>(JWPositionCell::kNormalCell);
  // Keeps the index inside the copy: with 3 holdings, row -1 gives 0 and row 7 gives 2. The
  // subtraction cannot wrap, as the empty list was handled above.
  const std::size_t row = std::min<std::size_t>(std::size_t(std::max(0, path.row)), userPositions_.size() - 1);
  cell->setPosition(userPositions_[row]);
  // The handler is set or emptied for each row handed out, because a reused cell may still carry
  // one from another account; emptying it also hides the button.
  if (isUserHKAccount()) {
    // The table keeps its cells and the screen keeps the table, so the handler holds the screen
    // weakly.
    std::weak_ptr<ViewController> weak = weak_from_this();
    cell->setSellHandler([weak](const std::shared_ptr<JQPosition>& position) {
      if (auto self = std::static_pointer_cast<JWPositionController>(weak.lock())) self->sellPosition(position);
    });
  } else {
    cell->setSellHandler({});
  }
  return cell;
}

double JWPositionController::heightForRowAtIndexPath(TableView&, IndexPath) { return JWPositionCell::kHeight; }
double JWPositionController::heightForHeaderInSection(TableView&, int) { return JWPositionHeaderCell::kHeight; }

std::shared_ptr<View> JWPositionController::viewForHeaderInSection(TableView&, int) {
  // Made once and kept, so that refreshAccountMessage can change the heading of the header on
  // show.
  if (!headerView_) headerView_ = std::make_shared<JWPositionHeaderCell>();
  return headerView_;
}

void JWPositionController::didSelectRowAtIndexPath(TableView& table, IndexPath path) {
  // Deselecting comes before the early returns, so a tap that opens nothing leaves no row
  // selected.
  table.deselectRowAtIndexPath(path, false);
  if (userPositions_.empty()) return;
  const std::size_t row = std::min<std::size_t>(std::size_t(std::max(0, path.row)), userPositions_.size() - 1);
  const auto& position = userPositions_[row];
  auto stock = position ? position->stock() : nullptr;
  auto* nav = navigationController();
  // Without a stock there is nothing to quote, and without a navigation controller nowhere to
  // push.
  if (!stock || !nav) return;
  auto quote = std::dynamic_pointer_cast<JWQuoteController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
  if (!quote) return;
  // Stock and origin are set before the push, so the quote screen has them when it appears.
  quote->setStock(stock);
  quote->setStockFrom(kQuoteOpenerCode);
  nav->pushViewController(quote, true);
}

// ---- actions

void JWPositionController::sellPosition(const std::shared_ptr<JQPosition>& position) {
  if (!position) return;
  auto order = std::make_shared<JQHOrder>();
  // A position without a stock object still gives a usable order, identified by its symbol and
  // name.
  if (auto stock = position->stock()) {
    order->setStock(stock);
  } else {
    order->setSymbol(position->symbol());
    order->setName(position->name());
  }
  order->setSide(JQOrderSideSell);
  // The sellable quantity is used, not the held one: with 1,000 held and 400 sellable the ticket
  // opens at 400.
  order->setQuantity(position->quantityTradeable());
  // The ticket opens at the position's price, on the step of its spread
  // band; a locked order takes no first price from the quotes.
  JQFiveZero price = position->price();
  // A zero or negative position price gives way to the stock's, converted from thousandths.
  // Without a stock the price stays as it is, and the maximum below turns a negative one into
  // zero.
  if (!price.isPositive() && position->stock())
    price = JQFiveZero::fromThousandths(JQThousandths(position->stock()->price()));
  order->setPrice(std::max(JQFiveZero(), price));
  order->setDirectionLock(true);
  platform::Dictionary info;
  // The pointer is converted to the base type JQOrder before it is stored, so the entry does not
  // depend on the kind of order made here.
  info.set("JQOrder", std::shared_ptr<JQOrder>(order));
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderMakeRequest, nullptr, std::move(info));
}

void JWPositionController::onDetailButton() {
  // Set before the checks below, so asking for the details is enough to stop the tip on this
  // screen, even if nothing could be pushed.
  hadViewAccountDetails_ = true;
  auto* nav = navigationController();
  auto details = std::dynamic_pointer_cast<JWCapitalAccountController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWCapitalAccountController::kIdentifier));
  if (!nav || !details) return;
  details->setSubAccount(subAccount());
  nav->pushViewController(details, true);
}

void JWPositionController::onNotOpenButton(Button& sender) {
  // The sheet is kept in sheet_, so it is given a weak pointer back to this screen to avoid a
  // cycle.
  std::weak_ptr<ActionSheetDelegate> delegate = std::static_pointer_cast<JWPositionController>(shared_from_this());
  if (&sender == callButton_.get()) {
    sender.setTag(kCallButtonTag);
    // The Hong Kong number takes the destructive button and the mainland number the first other
    // button; actionSheetClickedButtonAtIndex relies on these places.
    sheet_ = std::make_shared<ActionSheet>(localized("请选择地区"), delegate, localized("取消"),
                                           localized("香港") + " " + positionServicePhone(true),
                                           std::vector<std::string>{localized("深圳") + " " + positionServicePhone(false)});
  } else if (&sender == officialWebsiteButton_.get()) {
    sender.setTag(kWebsiteButtonTag);
    sheet_ = JWLinkSheet::make(delegate, kWebsiteButtonTag);
  } else {
    return;
  }
  // The sheet takes over the button's tag, by which the answer later tells the phone sheet from
  // the web site sheet.
  sheet_->setTag(sender.tag());
  sheet_->setActionSheetStyle(ActionSheetStyleBlackTranslucent);
  sheet_->showInKeyWindow();
}

// A number or an address the desktop cannot take is told, with what to dial
// or open by hand, as every link of the program is.
void JWPositionController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) {
  // Cancelling, or closing without a choice, ends here.
  if (buttonIndex < 0 || buttonIndex == sheet.cancelButtonIndex()) return;
  if (sheet.tag() == kCallButtonTag) {
    const bool hongKong = buttonIndex == sheet.destructiveButtonIndex();
    if (!hongKong && buttonIndex != sheet.firstOtherButtonIndex()) return;
    // The number is looked up again from the chosen region instead of being cut out of the
    // button's text.
    const std::string number = positionServicePhone(hongKong);
    JWLinkSheet::openOrTell(positiontexts::telephoneURL(number), number);
  } else if (sheet.tag() == kWebsiteButtonTag && JWLinkSheet::opensLink(sheet, buttonIndex)) {
    JWLinkSheet::openOrTell(positionBrokerWebSite());
  }
}

// ---- appearance and the details tip

void JWPositionController::viewWillAppear(bool animated) {
  JWSubAccountViewController::viewWillAppear(animated);
  // A back button makes sense once another screen lies below this one, hence at least two on the
  // stack.
  if (auto* nav = navigationController(); nav && nav->viewControllers().size() >= 2)
    navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
}

void JWPositionController::viewDidAppear(bool animated) {
  JWSubAccountViewController::viewDidAppear(animated);
  // The old value is tested and then raised: the first appearance sees 0 and stops, the second
  // sees 1 and goes on to the tip. Screens given the same counter count together.
  if (appearances_->appearances++ < 1) return;
  // Called before showDetailsTip, which asks whether this tip should be shown.
  JWTipsView::eligibleDisplayWithID(kDetailsTipID);
  showDetailsTip();
}

void JWPositionController::showDetailsTip() {
  auto account = subAccount();
  // The tip points to the account details, so it is left out once they were opened from here, and
  // below also when the account is not open and the panel with their button is hidden.
  if (hadViewAccountDetails_ || !JWTipsView::shouldShowTipsWithTipsID(int(kDetailsTipID))) return;
  if (!account || positiontexts::accountNotOpen(account->accountState())) return;
  // The list is scrolled to the top and the centre panel brought forward first, so this screen is
  // in view when the tip appears.
  tableView_->setContentOffset({0, 0}, true);
  if (auto* actions = JWRootContainerPresenting::windowRoot()) actions->showCenterPanelControllerAnimated(true);
  Window* window = Window::applicationWindow();
  auto root = window ? window->rootViewController() : nullptr;
  if (!root) return;
  // The tip goes on the window's root view, above this screen's own, and a null tip is skipped.
  if (auto tip = JWTipsView::initWithTipsID(kDetailsTipID)) root->view()->addSubview(tip);
}
