/*
 * Shows one sub-account's figures as rows on a scrolling page, with a ring for stock value against
 * cash. build() turns the capitalGroups() table into labels kept in rows_, and the refresh methods
 * find each label by its outlet string. Changes arrive through two sets of observers:
 * observeSubAccount rebuilds accountTokens_ for the current account, while userTokens_ follows the
 * user's quote state. The labels must exist before an observer is set, and subAccountChanged must
 * run before refreshCapital, because it creates the date formatter used there.
 */
#include "ui/trade/JWCapitalAccountController.h"

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/Clock.h"
#include "ui/kit/JQSubAccountBased.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWTipsView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWTodaySharedShowing.h"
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

// The columns are fitted to each other: captions end at 12 + 76 = 88, values run from 90 to 196,
// and the ring starts at 200. Widening the value column would run it under the ring.
constexpr double kCapitalRowHeight = 22;
constexpr double kCapitalCaptionX = 12, kCapitalCaptionW = 76;
constexpr double kCapitalValueX = 90, kCapitalValueW = 106;
const Rect kCapitalRingFrame{200, 190, 100, 100};

// The groups top to bottom: a title, then (caption text, value outlet) rows;
// an empty caption is a caption the screen writes itself (the dated ones).
struct CapitalGroup {
  const char* title;
  std::vector<std::pair<const char*, const char*>> rows;
};

// Order here is order on screen. The outlet strings are lookup keys for value(), so renaming or
// removing one means changing the code that asks for it too.
const std::vector<CapitalGroup>& capitalGroups() {
  static const std::vector<CapitalGroup> groups = {
      {"账户资料",
       {{"用户名:", "nickNameLabel"},
        {"鸥鸥号:", "IDLabel"},
        {"账户状态:", "accountStatusLabel"},
        {"账户类型:", "accountTypeLabel"}}},
      {"资金状况",
       {{"", "balanceLabel"},
        {"现金结余:", "cashLabel"},
        {"股票市值:", "positionValueLabel"},
        {"购  买 力:", "pushasingPowerLabel"},
        {"追收金额:", "recoverCashLabel"},
        {"冻结资金:", "freezeCashLabel"},
        {"资金单位:", "unitLabel"}}},
      {"今日交易统计",
       {{"", "todayProfitLabel"},
        {"盈亏比例:", "profitLabel"},
        {"成交笔数:", "tradeTimesLabel"},
        {"成交总额:", "tradeValueLabel"}}},
      {"其他", {{"免佣时长:", "freeDateLabel"}, {"行情权限:", "quoteStateLabel"}}},
  };
  return groups;
}

std::shared_ptr<Label> capitalLabel(View& parent, const Rect& frame, const Font& font, const Color& color) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setBackgroundColor(Color::clear());
  parent.addSubview(label);
  return label;
}

}  // namespace

JWCapitalAccountController::JWCapitalAccountController() = default;
JWCapitalAccountController::JWCapitalAccountController(FromStoryboard tag) : JWSubAccountViewController(tag) {}

// Ends the observations while the labels and the ring their reactions write to still exist, rather
// than leaving that to the order in which members are destroyed.
JWCapitalAccountController::~JWCapitalAccountController() {
  accountTokens_.clear();
  userTokens_.clear();
}

std::string JWCapitalAccountController::formatStringWithNumber(int64_t amount) { return jwFiveZeroMoneyString(amount); }

void JWCapitalAccountController::loadView() {
  setView(std::make_shared<View>(Rect{0, 0, Screen::bounds().width(), Screen::bounds().height() - 64}));
}

// A linear search through the few rows; an unknown outlet, or a call before build() has filled
// rows_, gives null.
Label* JWCapitalAccountController::valueLabel(const std::string& outlet) const {
  for (const auto& row : rows_)
    if (row.outlet == outlet) return row.value.get();
  return nullptr;
}

// Dereferences without a check, so it may be called only after build() and only with an outlet
// that stands in capitalGroups().
Label& JWCapitalAccountController::value(const char* outlet) const { return *valueLabel(outlet); }

// Stacks the rows with a running y: 28 for a title, 22 for a plain row, 44 for a dated one and 6
// after each group. The first group therefore runs from 6 to 122, the second title stands at 128,
// and the last row ends at 554, which kContentHeight has to cover.
void JWCapitalAccountController::build() {
  jwartwork::registerPositionArtwork();
  View& root = *view();
  root.setBackgroundColor(positionstyle::kBackground);
  tradeButton_ = JWFactory::setButtonToBeTradeButton(std::make_shared<Button>(Rect{0, 0, 50, 30}));
  navigationItem().rightBarButtonItem = std::make_shared<BarButtonItem>(BarButtonItem{tradeButton_, {}});

  scrollView_ = std::make_shared<ScrollView>(root.bounds());
  scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  scrollView_->setBackgroundColor(positionstyle::kBackground);
  scrollView_->setContentSize({root.bounds().width(), kContentHeight});
  root.addSubview(scrollView_);
  capitalView_ = std::make_shared<View>(Rect{0, 0, root.bounds().width(), kContentHeight});
  capitalView_->setBackgroundColor(positionstyle::kBackground);
  scrollView_->addSubview(capitalView_);

  const Font captionFont = Font::systemFont(13);
  const Font figureFont = Font::fontWithName("Helvetica-Bold", 15);
  double y = 6;
  for (const auto& group : capitalGroups()) {
    auto title = capitalLabel(*capitalView_, {kCapitalCaptionX, y, 200, 24}, Font::fontWithName("STHeitiTC-Medium", 16),
                              positionstyle::kLightText);
    title->setText(localized(group.title));
    titles_.push_back(title);
    y += 28;
    for (const auto& [caption, outlet] : group.rows) {
      Row row;
      row.outlet = outlet;
      // An empty caption selects the two-line layout: the caption gets 180 instead of 76, and its
      // text is filled in later by subAccountChanged, as it contains a date.
      const bool dated = caption[0] == '\0';
      row.caption = capitalLabel(*capitalView_, {kCapitalCaptionX, y, dated ? 180.0 : kCapitalCaptionW, kCapitalRowHeight},
                                 captionFont, positionstyle::kAccountCaption);
      if (dated) {
        // The dated captions sit over their figure, which takes the next line.
        y += kCapitalRowHeight;
        row.value = capitalLabel(*capitalView_, {kCapitalCaptionX, y, 180, kCapitalRowHeight},
                                 Font::boldSystemFont(16), positionstyle::kNetValue);
      } else {
        row.caption->setText(localized(caption));
        row.value = capitalLabel(*capitalView_, {kCapitalValueX, y, kCapitalValueW, kCapitalRowHeight}, captionFont,
                                 positionstyle::kLightText);
      }
      // A long amount shrinks to at most 70 percent before it is cut, so the 15 point figures can
      // go down to 10.5.
      row.value->setAdjustsFontSizeToFitWidth(true);
      row.value->setMinimumScaleFactor(0.7);
      // These three captions are kept apart because later code rewrites the first two and hides
      // the third; the other captions stay as they are set here.
      if (row.outlet == "balanceLabel") dateLabel_ = row.caption;
      if (row.outlet == "todayProfitLabel") todayProfitLocLabel_ = row.caption;
      if (row.outlet == "freeDateLabel") freeTimeLocalizedLabel_ = row.caption;
      // The move empties row, so the outlet comparisons above have to come first.
      rows_.push_back(std::move(row));
      y += kCapitalRowHeight;
    }
    y += 6;
  }
  // Runs after the loop because value() needs the finished rows; it replaces the caption font the
  // loop gave these figures.
  for (const char* outlet : {"cashLabel", "positionValueLabel", "pushasingPowerLabel", "recoverCashLabel", "freezeCashLabel"})
    value(outlet).setFont(figureFont);
  value("cashLabel").setTextColor(positionstyle::kCash);
  value("positionValueLabel").setTextColor(positionstyle::kStockValue);

  // The share button takes its height on the page from the ratio row, y 410 with the present
  // table, so it follows when rows are added above.
  const Rect today = value("profitLabel").frame();
  todaySharedButton_ = std::make_shared<Button>(Rect{220, today.y(), 86, 30});
  todaySharedButton_->setBackgroundImage(Image::named("btn_normal.png").stretchableImage(10, 10), ControlStateNormal);
  todaySharedButton_->setTitle(localized("分享"), ControlStateNormal);
  todaySharedButton_->setTitleColor(positionstyle::kLightText, ControlStateNormal);
  todaySharedButton_->titleLabel()->setFont(Font::boldSystemFont(14));
  // The controller owns the button and the button owns this handler, so a strong reference here
  // would keep the controller alive for good.
  std::weak_ptr<ViewController> weak = weak_from_this();
  todaySharedButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWCapitalAccountController>(weak.lock())) self->onTodaySharedButton();
      },
      ControlEventTouchUpInside);
  capitalView_->addSubview(todaySharedButton_);

  // The ring scrolls with the figures it draws.
  ringView_ = std::make_shared<JWRingView>(kCapitalRingFrame);
  ringView_->setBackgroundColor(positionstyle::kBackground);
  capitalView_->addSubview(ringView_);
}

void JWCapitalAccountController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  build();
  // Gives the ring its two parts even without an account, as refreshCapital returns early in that
  // case and would leave it unset.
  auto account = subAccount();
  ringView_->setComponents({{account ? account->positionValue() : 0, positionstyle::kStockValue},
                            {account ? account->cash() : 0, positionstyle::kCash}});
  observeSubAccount();
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Both paths lead to the same refresh, which reads the combined display state from the user. The
  // Initial option asks for a first call on registration, so the quote row is filled without
  // waiting for a change.
  for (const auto& path : {platform::keyPath(JQAppData::kUserKey, JQUserData::kQuoteStateKey),
                           platform::keyPath(JQAppData::kUserKey, JQUserData::kQuoteServerStateKey)})
    userTokens_.push_back(JQAppData::shareInstance()->observe(path, ObservingOptions::Initial, [weak](const platform::ObservedChange&) {
      if (auto self = std::static_pointer_cast<JWCapitalAccountController>(weak.lock())) self->refreshQuoteRights();
    }));
}

void JWCapitalAccountController::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  JWAccountWatch<JWCapitalAccountController>::switchAccount(*this, std::move(subAccount),
                                                            &JWCapitalAccountController::observeSubAccount);
}

// Moves the watches to the current account. The old tokens go first, so that the previous account
// can no longer write into the labels. Without an account the descriptive texts are still updated,
// but nothing is watched.
void JWCapitalAccountController::observeSubAccount() {
  accountTokens_.clear();
  // Has to precede the watches: refreshCapital uses dateFormatter_, which is created in this call.
  subAccountChanged();
  auto account = subAccount();
  if (!account) return;
  // Captures by reference, which holds only because the helper is used up within this method and
  // not stored.
  auto on = [&](const char* key, void (JWCapitalAccountController::*react)()) {
    accountTokens_.on(*this, *account, key, react);
  };
  // Every figure is watched as well as the amount to recover: the setters
  // announce only real changes, and a revaluation may leave that one alone.
  for (const char* key : {JQSubAccount::kRecoverCashKey, JQSubAccount::kBalanceKey, JQSubAccount::kCashKey,
                          JQSubAccount::kPositionValueKey, JQSubAccount::kPuchasingPowerKey,
                          JQSubAccount::kFreezeCashKey, JQSubAccount::kCurrencyKey})
    on(key, &JWCapitalAccountController::refreshCapital);
  // The profit ratio is computed from profit, opening cash and opening market value, so a change
  // in any of the three has to bring the row up to date.
  for (const char* key : {JQSubAccount::kProfitKey, JQSubAccount::kTradesKey, JQSubAccount::kTradesCountKey,
                          JQSubAccount::kTurnoverKey, JQSubAccount::kOpenCashKey, JQSubAccount::kOpenMarketValKey})
    on(key, &JWCapitalAccountController::refreshToday);
  on(JQSubAccount::kAccountStateStringKey, &JWCapitalAccountController::subAccountChanged);
}

void JWCapitalAccountController::subAccountChanged() {
  auto user = JQAppData::shareInstance()->user();
  auto account = subAccount();
  // The market is told by identity with the user's own account objects, not by a field of the
  // account. Without a user both flags are false.
  const bool hk = user && account && account == user->hkAccount();
  const bool us = user && account && account == user->usAccount();
  // A recognised account gets the formatter of its market. An account that matches neither keeps
  // the formatter already there, and only when there is none yet does it get the Hong Kong one, so
  // dateFormatter_ is never null after this block.
  if (us || hk || !dateFormatter_) {
    if (us)
      dateFormatter_ = std::make_unique<JQUSTDateFormatter>();
    else
      dateFormatter_ = std::make_unique<JQHKTDateFormatter>();
    dateFormatter_->setDateFormat("yyyy/MM/dd");
  }
  const std::string today = dateFormatter_->stringFromDate(int64_t(platform::clock()->secondsSince1970()));
  dateLabel_->setText(today + " " + localized("资产净值"));
  todayProfitLocLabel_->setText(today + " " + localized("总盈亏"));
  setTitle(localized(hk ? "港股账户资金" : "美股账户资金"));
  value("nickNameLabel").setText(user ? user->name() : std::string());
  value("IDLabel").setText(user ? user->identifier().value_or("") : std::string());
  value("accountTypeLabel").setText(account ? account->accountTypeString(user.get()).value_or("") : std::string());
  value("accountStatusLabel").setText(account ? account->accountStateString() : std::string());
  value("unitLabel").setText(account ? account->currency() : std::string());
  tradeButton_->setTag(hk ? 1 : 2);
}

// Each watched capital key leads here and the whole block is rewritten, so the rows and the ring
// come from the same reading of the account.
void JWCapitalAccountController::refreshCapital() {
  auto account = subAccount();
  if (!account) return;
  value("balanceLabel").setText(formatStringWithNumber(account->balance()));
  value("cashLabel").setText(formatStringWithNumber(account->cash()));
  value("positionValueLabel").setText(formatStringWithNumber(account->positionValue()));
  value("pushasingPowerLabel").setText(formatStringWithNumber(account->puchasingPower()));
  value("recoverCashLabel").setText(formatStringWithNumber(account->recoverCash()));
  value("freezeCashLabel").setText(formatStringWithNumber(account->freezeCash()));
  value("unitLabel").setText(account->currency());
  // Signed amounts: the ring counts a negative one as nothing.
  ringView_->setComponents({{account->positionValue(), positionstyle::kStockValue}, {account->cash(), positionstyle::kCash}});
  auto user = JQAppData::shareInstance()->user();
  // Tests whether an expiry time exists, not whether it lies ahead. Caption and value are hidden
  // together, so no lone caption is left, and the rows below do not move up.
  const bool free = user && user->freeExpiredTime();
  if (free) value("freeDateLabel").setText(dateFormatter_->stringFromDate(int64_t(*user->freeExpiredTime())));
  value("freeDateLabel").setHidden(!free);
  freeTimeLocalizedLabel_->setHidden(!free);
}

// Rewrites the day's statistics as one block, since a single trade can change several of them.
// Without an account the labels are left alone.
void JWCapitalAccountController::refreshToday() {
  auto account = subAccount();
  if (!account) return;
  value("todayProfitLabel").setText(formatStringWithNumber(account->profit()));
  value("profitLabel").setText(
      positiontexts::todayProfitRatioText(account->profit(), account->openCash(), account->openMarketVal()));
  value("tradeTimesLabel").setText(positiontexts::tradeCountText(account->tradesCount()));
  value("tradeValueLabel").setText(formatStringWithNumber(account->turnover()));
}

// States 2 and 3 mean real-time quotes and hide the switch-on button, 1 shows the delay together
// with the button, and 0 shows the delay alone. Other values leave the row as it was.
void JWCapitalAccountController::refreshQuoteRights() {
  auto user = JQAppData::shareInstance()->user();
  if (!user) return;
  Label& state = value("quoteStateLabel");
  switch (user->userQuoteDisplayState()) {
    case 2:
    case 3:
      state.setText(localized("实时行情"));
      if (useRealtimeButton_) useRealtimeButton_->setHidden(true);
      break;
    case 1: {
      state.setText(localized("当前行情延时15分钟"));
      state.setTextAlignment(TextAlignment::Left);
      // Made on the first need and afterwards only shown or hidden, so repeated notifications do
      // not stack buttons or handlers.
      if (!useRealtimeButton_) {
        Rect frame = state.frame();
        // The button spans the row from 0 to 320 while its title is inset by 180. The title thus
        // stands to the right of the delay text, and a tap on that text also reaches the button.
        frame.origin.x = 0;
        frame.size.width = 320;
        useRealtimeButton_ = std::make_shared<Button>(frame);
        useRealtimeButton_->setTitle(localized("启用实时行情"), ControlStateNormal);
        useRealtimeButton_->titleLabel()->setFont(Font::boldSystemFont(14));
        useRealtimeButton_->setTitleColor(positionstyle::kRealtimeLink, ControlStateNormal);
        useRealtimeButton_->setTitleEdgeInsets({0, 180, 0, 0});
        std::weak_ptr<ViewController> weak = weak_from_this();
        useRealtimeButton_->addTarget(
            [weak](Control&) {
              if (auto self = std::static_pointer_cast<JWCapitalAccountController>(weak.lock()))
                self->handleUseRealtimeButton();
            },
            ControlEventTouchUpInside);
        capitalView_->addSubview(useRealtimeButton_);
      }
      useRealtimeButton_->setHidden(false);
      break;
    }
    case 0:
      state.setText(localized("延时15分钟"));
      if (useRealtimeButton_) useRealtimeButton_->setHidden(true);
      break;
    default:
      break;
  }
}

void JWCapitalAccountController::handleUseRealtimeButton() {
  if (auto* root = JWRootContainerPresenting::windowRoot()) root->exchangeQuoteToRealtime();
}

// Opens the share card for the current account. If the registry has no such screen, the tap ends
// after the binding query.
void JWCapitalAccountController::onTodaySharedButton() {
  // The card's share targets need to know what the user has bound.
  if (auto* root = JWRootContainerPresenting::windowRoot()) root->getWhetherBindingOpenPlatforms();
  auto card = ScreenRegistry::instantiateViewControllerWithIdentifier(JWTodaySharedShowing::kIdentifier);
  if (!card) return;
  // The account is set before the card is presented, so the card already has it when it appears. A
  // card without this interface is shown without an account.
  if (auto* based = dynamic_cast<JQSubAccountBased*>(card.get())) based->setSubAccount(subAccount());
  presentViewController(card, true);
}

void JWCapitalAccountController::viewWillAppear(bool animated) {
  JWSubAccountViewController::viewWillAppear(animated);
  // With a single controller on the stack there is nothing to go back to, so the back button is
  // added only from the second one on.
  if (auto* nav = navigationController(); nav && nav->viewControllers().size() >= 2)
    navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
}

void JWCapitalAccountController::viewDidAppear(bool animated) {
  JWSubAccountViewController::viewDidAppear(animated);
  auto account = subAccount();
  // The share tip is offered only when there is a profit or loss to share; a result of exactly
  // zero shows none.
  if (!account || account->profit() == 0) return;
  JWTipsView::eligibleDisplayWithID(kShareTipID);
  if (!JWTipsView::shouldShowTipsWithTipsID(int(kShareTipID))) return;
  // Brings the share button to a known place for the tip: its y of 410 becomes 377 on a tall
  // screen and 287 on a short one. Moving rows in the table shifts these results, so the offsets
  // have to be adapted with it.
  scrollView_->setContentOffset({0, Screen::isTall() ? 33.0 : 123.0}, true);
  Window* window = Window::applicationWindow();
  auto root = window ? window->rootViewController() : nullptr;
  if (!root) return;
  // Added to the window's root view and not to the scroll view, so the tip does not move with the
  // page.
  if (auto tip = JWTipsView::initWithTipsID(kShareTipID)) root->view()->addSubview(tip);
}
