/*
 * Shows two accounts as two blocks of labels and rewrites a single label whenever its value
 * changes. viewDidLoad builds both blocks before observeMarket registers three key paths for each
 * market, since the initial reports write into the labels straight away. accountChanged uses the
 * key path only to choose the label and reads the value from the current user's account. The hide
 * button slides the panel away, detaches it and then runs the closing handler.
 */
#include "ui/trade/JWMiniAccountController.h"

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "ui/trade/PositionStyle.h"
#include "ui/trade/PositionTexts.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

namespace {

std::shared_ptr<Label> miniAccountLabel(const Rect& frame, const Font& font, const Color& color) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(font);
  label->setTextColor(color);
  label->setBackgroundColor(Color::clear());
  return label;
}

bool miniAccountEndsWith(const std::string& path, const std::string& tail) {
  // The length test must come first: the sizes are unsigned, so a tail longer than the path would
  // wrap the subtraction. With a path of 12 characters and a tail of 4, the comparison starts at
  // index 8.
  return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Dropping the tokens ends the observations; a panel that never loaded holds none.
JWMiniAccountController::~JWMiniAccountController() = default;

std::string JWMiniAccountController::numberTransformer(int64_t amount) { return jwFiveZeroMoneyString(amount); }

void JWMiniAccountController::loadView() {
  auto root = std::make_shared<View>(Rect{0, 0, 320, kHeight});
  root->setBackgroundColor(positionstyle::kPanelBackground);
  root->setOpaque(true);
  root->setShadowColor(Color::black());
  root->setShadowOpacity(0.75);
  root->setShadowOffset({0, 3});
  setView(root);
}

void JWMiniAccountController::buildMarket(MarketLabels& m, const char* title, double top) {
  View& root = *view();
  // The rows sit at top, top + 24 and top + 44, so a block ends at top + 62. With tops of 4 and 68
  // the blocks end at 66 and 130, which leaves them apart and inside the height of 135.
  m.account = miniAccountLabel({12, top, 70, 20}, Font::boldSystemFont(14), positionstyle::kLightText);
  m.account->setText(localized(title));
  m.state = miniAccountLabel({82, top, 100, 20}, Font::systemFont(13), positionstyle::kAccountCaption);
  m.balance = miniAccountLabel({12, top + 24, 70, 18}, Font::systemFont(12), positionstyle::kCaption);
  m.balance->setText(localized("现金结余:"));
  m.cash = miniAccountLabel({82, top + 24, 228, 18}, Font::fontWithName("Helvetica-Bold", 13), positionstyle::kCash);
  m.currency = miniAccountLabel({12, top + 44, 70, 18}, Font::systemFont(12), positionstyle::kCaption);
  m.currency->setText(localized("股票市值:"));
  m.positionValue =
      miniAccountLabel({82, top + 44, 228, 18}, Font::fontWithName("Helvetica-Bold", 13), positionstyle::kStockValue);
  // The loop goes over addresses of the members, so it must stay below the assignments that fill
  // them.
  for (auto* label : {&m.account, &m.state, &m.balance, &m.cash, &m.currency, &m.positionValue})
    root.addSubview(*label);
}

void JWMiniAccountController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  buildMarket(hk_, "港股账户", 4);
  buildMarket(us_, "美股账户", 68);
  // Within the menu's 250 visible points: beyond them the centre panel lies
  // over the summary and a tap there never reaches it.
  hideButton_ = std::make_shared<Button>(Rect{184, 4, 60, 24});
  hideButton_->setTitle(localized("收起"), ControlStateNormal);
  hideButton_->setTitleColor(positionstyle::kLightText, ControlStateNormal);
  hideButton_->titleLabel()->setFont(Font::systemFont(13));
  // The panel owns the button, so the button's callback holds it weakly to avoid a cycle.
  std::weak_ptr<ViewController> weak = weak_from_this();
  hideButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWMiniAccountController>(weak.lock())) self->handleHideButton();
      },
      ControlEventTouchUpInside);
  view()->addSubview(hideButton_);
  observeMarket(false);
  observeMarket(true);
}

void JWMiniAccountController::observeMarket(bool us) {
  const char* account = us ? JQUserData::kUSAccountKey : JQUserData::kHKAccountKey;
  // Weak again, because the observed application data is shared and must not keep a closed panel
  // alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  for (const char* key : {JQSubAccount::kAccountStateKey, JQSubAccount::kCashKey, JQSubAccount::kPositionValueKey}) {
    // The path starts at the application data, not at an account, so replacing the user is
    // reported like a change of cash. The tokens are collected because losing one would end its
    // observation; after both markets there are six.
    tokens_.push_back(JQAppData::shareInstance()->observe(
        platform::keyPath(JQAppData::kUserKey, account, key),
        platform::ObservingOptions::Initial | platform::ObservingOptions::New,
        [weak, us](const platform::ObservedChange& change) {
          if (auto self = std::static_pointer_cast<JWMiniAccountController>(weak.lock()))
            self->accountChanged(us, change.keyPath);
        }));
  }
}

void JWMiniAccountController::accountChanged(bool us, const std::string& keyPath) {
  // No user or no account of that market: the labels keep their last texts.
  auto user = JQAppData::shareInstance()->user();
  if (!user) return;
  // The explicit conversion gives both branches of the conditional one pointer type.
  std::shared_ptr<JQSubAccount> account = us ? user->usAccount() : std::shared_ptr<JQSubAccount>(user->hkAccount());
  if (!account) return;
  MarketLabels& m = us ? us_ : hk_;
  if (miniAccountEndsWith(keyPath, JQSubAccount::kPositionValueKey))
    m.positionValue->setText(numberTransformer(account->positionValue()) + account->currency());
  else if (miniAccountEndsWith(keyPath, JQSubAccount::kCashKey))
    m.cash->setText(numberTransformer(account->cash()) + account->currency());
  else if (miniAccountEndsWith(keyPath, JQSubAccount::kAccountStateKey))
    m.state->setText(positiontexts::miniAccountStateText(account->accountState(), us));
}

void JWMiniAccountController::handleHideButton() {
  // The completion holds the panel strongly: leaving the parent may drop the last other reference,
  // and the steps after it still use the panel.
  auto self = std::static_pointer_cast<JWMiniAccountController>(shared_from_this());
  auto panelView = view();
  // Copied now, so a hide frame set during the slide does not alter it.
  const Rect to = hideFrame_;
  Animator::animate(kHideDuration, [panelView, to] { panelView->setFrame(to); },
                    [self](bool) {
                      // Controller and view are both detached before the closing handler runs, so
                      // the handler finds the panel already gone.
                      self->removeFromParentViewController();
                      self->view()->removeFromSuperview();
                      // The menu forgets the panel, so its next header tap shows a new one.
                      if (auto closing = std::move(self->closing_)) closing();
                    });
}
