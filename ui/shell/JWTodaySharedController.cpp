/*
 * Shows a sub-account's day as a card with one of three figures (profit, ratio or number of
 * trades) and shares it as a picture. The static functions of JWSharedComponent turn raw numbers
 * into text, colour and badge; the controller keeps one component per figure and rebuilds them as
 * the observed account changes. show() writes the selected component into both the visible card
 * and a second, larger layout kept off to the side, and sharing renders that second layout. The
 * views must exist before the account is observed, because observing asks for the current values
 * at once.
 */
#include "ui/shell/JWTodaySharedController.h"

#include <cstdio>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQSubAccount.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWTodayArtwork.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"

using namespace uikit;

namespace {

const Color kTodayLoss = palette::kTodayLoss;
const Color kTodayGain = palette::kGainAmber;
const Color kTodayTrades = palette::kTodayTrades;

// The texts are kept untranslated and are localised when a component is built. The image name also
// yields the name of the large badge.
struct TodayBadge {
  const char* image;
  const char* caption;
  const char* designation;
};

JWSharedComponent todayComponent(const TodayBadge& badge, std::string value, Color color) {
  JWSharedComponent c;
  c.title = uikit::localized(badge.caption);
  c.valueString = std::move(value);
  c.color = color;
  c.imageName = badge.image;
  c.designation = uikit::localized(badge.designation);
  c.bigImageName = std::string(badge.image) + "_big";
  return c;
}

const TodayBadge kTodayTired{"tired_1", "今天打了个酱油，盈亏", "淡定砖家"};
const TodayBadge kTodayHappy1{"happy_1", "呵呵，今天我小赚了一把", "未来之星"};
const TodayBadge kTodayHappy2{"happy_2", "来来，看看我辉煌的战绩", "牛股达人"};
const TodayBadge kTodayHappy3{"happy_3", "我这是要成土豪的节奏吗", "土豪股神"};
const TodayBadge kTodaySad1{"sad_1", "一不小心，饭钱没有了...", "交费青年"};
const TodayBadge kTodaySad2{"sad_2", "出来混，总是要还的...", "捐钱队长"};
const TodayBadge kTodaySad3{"sad_3", "妈呀，这下亏傻了", "吐血圣人"};

}  // namespace

// The limits are tested from the outside in, so each branch needs just one bound. A p of 1100000
// earns happy_1 while 1099999 stays with the tired badge, and -100000000 already gets sad_2.
JWSharedComponent JWSharedComponent::profit(int64_t p, const std::string& currency) {
  const TodayBadge* badge = &kTodayTired;
  if (p >= 1000000000)
    badge = &kTodayHappy3;
  else if (p >= 100000000)
    badge = &kTodayHappy2;
  else if (p >= 1100000)
    badge = &kTodayHappy1;
  else if (p <= -1000000000)
    badge = &kTodaySad3;
  else if (p <= -100000000)
    badge = &kTodaySad2;
  else if (p <= -1100000)
    badge = &kTodaySad1;
  // The colour follows the sign alone: a loss too small for a sad badge still has the loss colour,
  // and zero counts as a gain.
  return todayComponent(*badge, jwFiveZeroMoneyString(p) + " " + currency, p < 0 ? kTodayLoss : kTodayGain);
}

JWSharedComponent JWSharedComponent::ratio(int64_t p, int64_t openCash, int64_t openMarketVal) {
  // With a base of zero or less there is nothing to divide by, so the text stays "0.00%" and r
  // stays 0, which selects the tired badge.
  const double base = double(openCash + openMarketVal);
  std::string figure = "0.00%";
  double r = 0;
  if (base > 0) {
    char text[64];
    // A p of 5000000 on a base of 100000000 prints "+5.000%". The badge is chosen from r, worked
    // out separately in double: here 0.05, hence happy_1.
    const float scaled = float(p) * 100.0f;
    std::snprintf(text, sizeof text, "%+.3f%%", double(scaled) / base);
    figure = text;
    r = double(p) / base;
  }
  const TodayBadge* badge = &kTodayTired;
  // The limits differ at the small end: exactly 0.01 earns happy_1, while exactly -0.01 keeps the
  // tired badge. At 0.1 and 0.3, on either side of zero, the exact value still belongs to the
  // milder badge.
  if (r >= 0.01 && r <= 0.1)
    badge = &kTodayHappy1;
  else if (r > 0.1 && r <= 0.3)
    badge = &kTodayHappy2;
  else if (r >= -0.1 && r < -0.01)
    badge = &kTodaySad1;
  else if (r >= -0.3 && r < -0.1)
    badge = &kTodaySad2;
  else if (r < -0.3)
    badge = &kTodaySad3;
  else if (r > 0.3)
    badge = &kTodayHappy3;
  return todayComponent(*badge, figure, p < 0 ? kTodayLoss : kTodayGain);
}

JWSharedComponent JWSharedComponent::trades(uint32_t n) {
  static const TodayBadge kNone{"tired_1", "今天我在鸥鸥操作了", "长眠使者"};
  static const TodayBadge kFew{"tired_2", "我只是路过一下而已", "酱油路人"};
  static const TodayBadge kSome{"tired_3", "我是该出手时就出手", "积极分子"};
  static const TodayBadge kMany{"tired_4", "我好久没有这样嗨过了", "飞机高手"};
  static const TodayBadge kTooMany{"tired_5", "我这次数是不是太多了", "弹指神人"};
  // The upper limits are inclusive: 10 trades are still kFew, 11 are kSome, and kTooMany starts at
  // 101.
  const TodayBadge& badge = n == 0 ? kNone : n <= 10 ? kFew : n <= 50 ? kSome : n <= 100 ? kMany : kTooMany;
  return todayComponent(badge, std::to_string(n) + " " + uikit::localized("笔"), kTodayTrades);
}

// The artwork is registered here because viewDidLoad looks the images up by name.
JWTodaySharedController::JWTodaySharedController() { jwartwork::registerTodayArtwork(); }

// The panel is told to forget its delegate in case it outlives this screen. It is null if the view
// was never loaded.
JWTodaySharedController::~JWTodaySharedController() {
  if (sharedController_) sharedController_->setDelegate({});
}

// The screen is laid out for a fixed width of 320, and only the height depends on the device.
void JWTodaySharedController::loadView() {
  setView(std::make_shared<View>(Rect{0, 0, 320, Screen::isTall() ? 548.0 : 460.0}));
}

namespace {

std::shared_ptr<Label> todayLabel(const Rect& frame, const Font& font, Color colour, int lines = 1) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(font);
  label->setTextColor(colour);
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(TextAlignment::Center);
  label->setNumberOfLines(lines);
  return label;
}

const Color kTodayCaption = palette::kEmphasisGrey;
const Color kTodayBottom = palette::kSecondaryGrey;
constexpr const char* kTodayBottomText = "岚衡鸥鸥 quelmo.com";

}  // namespace

void JWTodaySharedController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  View& root = *view();
  root.setBackgroundColor(palette::kScreenBackground);
  const bool seven = jwIsSystemVersion7();
  const bool tall = Screen::isTall();

  // The visible card.
  displayView_ = std::make_shared<View>(Rect{10, 30, 300, 180});
  displayView_->setBackgroundColor(Color::clear());
  background_ = std::make_shared<ImageView>(Rect{0, 0, 300, 180});
  background_->setImage(Image::named("shared_bg.png").stretchableImage(10, 10));
  badge_ = std::make_shared<ImageView>(Rect{12, 22, 80, 80});
  designation_ = todayLabel({100, 16, 190, 28}, Font::boldSystemFont(20), kTodayGain);
  caption_ = todayLabel({100, 48, 190, 38}, Font::systemFont(14), kTodayCaption, 2);
  value_ = todayLabel({100, 90, 190, 36}, Font::boldSystemFont(24), kTodayGain);
  bottom_ = todayLabel({12, 150, 276, 20}, Font::systemFont(12), kTodayBottom);
  bottom_->setText(localized(kTodayBottomText));
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{background_, badge_, designation_, caption_, value_,
                                                                     bottom_})
    displayView_->addSubview(v);
  root.addSubview(displayView_);

  // The picture shared, made from its own views at twice the points.
  screenShotView_ = std::make_shared<View>(Rect{320, 0, kPictureWidth, kPictureHeight});
  screenShotView_->setBackgroundColor(palette::kScreenBackground);
  pictureBackground_ = std::make_shared<ImageView>(Rect{10, 10, 300, 420});
  pictureBackground_->setImage(Image::named("shared_bg_big.png").stretchableImage(10, 10));
  // Twice the side of the card's badge, to suit the "_big" images.
  pictureBadge_ = std::make_shared<ImageView>(Rect{80, 40, 160, 160});
  pictureDesignation_ = todayLabel({20, 212, 280, 36}, Font::boldSystemFont(26), kTodayGain);
  pictureCaption_ = todayLabel({30, 254, 260, 44}, Font::systemFont(16), kTodayCaption, 2);
  pictureValue_ = todayLabel({20, 304, 280, 44}, Font::boldSystemFont(32), kTodayGain);
  pictureBottom_ = todayLabel({20, 396, 280, 22}, Font::systemFont(13), kTodayBottom);
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{pictureBackground_, pictureBadge_,
                                                                     pictureDesignation_, pictureCaption_,
                                                                     pictureValue_, pictureBottom_})
    screenShotView_->addSubview(v);
  root.addSubview(screenShotView_);

  // 1. (the backgrounds above) 2. The choice buttons.
  const char* titles[] = {"分享盈亏", "分享比例", "分享笔数"};
  // The buttons are owned by this screen, so their handlers must not own it in return.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Button i selects figure i + 1, so the titles have to stay in the order of the figure numbers.
  // The buttons start at x 20, 116 and 212.
  for (uint32_t i = 0; i < 3; ++i) {
    auto button = std::make_shared<Button>(Rect{20 + i * 96.0, 220, 88, 30});
    button->setTitle(localized(titles[i]), ControlStateNormal);
    button->setTitleColor(kTodayCaption, ControlStateNormal);
    button->titleLabel()->setFont(Font::boldSystemFont(15));
    button->addTarget(
        [weak, figure = i + 1](Control&) {
          if (auto self = std::static_pointer_cast<JWTodaySharedController>(weak.lock()))
            self->onSharedContentButton(figure);
        },
        ControlEventTouchUpInside);
    buttons_.push_back(button);
    root.addSubview(button);
  }
  // 3. The share panel at the bottom.
  sharedController_ = std::make_shared<JWSharedController>();
  // The values for the older system are 20 points smaller, matching the shift applied to the card
  // and buttons below.
  const double panelTop = seven ? (tall ? 368.0 : 280.0) : (tall ? 348.0 : 260.0);
  sharedController_->view()->setFrame({0, panelTop, 320, 200});
  // This pointer shares ownership with the controller but points at its delegate part, so no
  // second owner of the object is created.
  sharedController_->setDelegate(std::shared_ptr<JWSharedControllerDelegate>(
      std::static_pointer_cast<JWTodaySharedController>(shared_from_this()),
      static_cast<JWSharedControllerDelegate*>(this)));
  sharedController_->setFitTodaySharedStyle();
  root.addSubview(sharedController_->view());
  // 4.
  if (!seven) {
    // Moves the card from y 30 to 10 and the buttons from 220 to 200. The picture keeps its place,
    // since it is rendered on its own.
    Rect f = displayView_->frame();
    f.origin.y -= 20;
    displayView_->setFrame(f);
    for (const auto& button : buttons_) {
      Rect b = button->frame();
      b.origin.y -= 20;
      button->setFrame(b);
    }
  }
  // 5. The figures follow the account from here on; the profit shows first.
  observeAccount();
  onSharedContentButton(kProfit);
}

// Before the view is loaded the account is only stored, and viewDidLoad starts observing it.
// Afterwards a new account replaces the observed one at once.
void JWTodaySharedController::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  JWSubAccountViewController::setSubAccount(std::move(subAccount));
  if (isViewLoaded()) observeAccount();
}

void JWTodaySharedController::observeAccount() {
  // The old observations go first, so changes of the previous account no longer reach this screen.
  profitObservation_.reset();
  tradesObservation_.reset();
  const auto account = subAccount();
  if (!account) {
    // With no account there is nothing to report a value, so the figures are filled with zeros
    // here.
    subAccountChanged();
    return;
  }
  // Initial asks for a report of the current value on registering, so the components are filled
  // without waiting for a change.
  const auto opts = platform::ObservingOptions::Initial | platform::ObservingOptions::New;
  // A strong reference would form a cycle, as the screen holds the observations and they hold
  // these handlers.
  std::weak_ptr<ViewController> weak = weak_from_this();
  profitObservation_ = account->observe(JQSubAccount::kProfitKey, opts, [weak](const platform::ObservedChange&) {
    if (auto self = std::static_pointer_cast<JWTodaySharedController>(weak.lock())) self->profitChanged();
  });
  tradesObservation_ = account->observe(JQSubAccount::kTradesKey, opts, [weak](const platform::ObservedChange&) {
    if (auto self = std::static_pointer_cast<JWTodaySharedController>(weak.lock())) self->tradesChanged();
  });
}

// Profit and ratio both depend on the profit, so both are rebuilt, but only the selected one
// reaches the labels. The other waits in its member until its button is pressed. Without an
// account the ratio's base is 0 and its text is "0.00%".
void JWTodaySharedController::profitChanged() {
  const auto account = subAccount();
  const int64_t p = account ? account->profit() : 0;
  profit_ = JWSharedComponent::profit(p, account ? account->currency() : std::string());
  if (selectedIndex_ == kProfit) show(profit_);
  ratio_ = JWSharedComponent::ratio(p, account ? account->openCash() : 0, account ? account->openMarketVal() : 0);
  if (selectedIndex_ == kRatio) show(ratio_);
}

void JWTodaySharedController::tradesChanged() {
  const auto account = subAccount();
  trades_ = JWSharedComponent::trades(account ? uint32_t(account->trades().size()) : 0);
  if (selectedIndex_ == kTrades) show(trades_);
}

// Renders the off-screen layout instead of the visible card, asking for twice its size in each
// direction. It needs no refresh first, because show() keeps it in step with the card.
void JWTodaySharedController::sharedControllerDidTouchedSharedButton(JWSharedController&) {
  JWOpenPlatformsManager::sharedInstance()->creatImageForSharedWithView(*screenShotView_,
                                                                        {kPictureWidth * 2, kPictureHeight * 2});
}

void JWTodaySharedController::sharedControllerDidTouchedCancelButton(JWSharedController&) {
  dismissViewController(true);
}

void JWTodaySharedController::subAccountChanged() {
  profitChanged();
  tradesChanged();
}

// A number that is neither trades nor ratio falls back to the profit.
const JWSharedComponent& JWTodaySharedController::component(uint32_t figure) const {
  return figure == kTrades ? trades_ : figure == kRatio ? ratio_ : profit_;
}

void JWTodaySharedController::onSharedContentButton(uint32_t figure) {
  // Figures out of range are ignored, and the current selection and display stay as they are.
  if (figure < kProfit || figure > kTrades) return;
  // The selection is stored as well as shown, since later account changes use it to decide which
  // figure to redraw.
  selectedIndex_ = figure;
  show(component(figure));
  for (uint32_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setBackgroundImage(
        Image::named(i + 1 == figure ? "topbtn_finish.png" : "topbtn_edit.png").stretchableImage(10, 10),
        ControlStateNormal);
}

void JWTodaySharedController::show(const JWSharedComponent& c) {
  // The account can report changes only once observed, which happens after the views are built;
  // caption_ stands in for all the labels in this check.
  if (!caption_) return;
  caption_->setText(c.title);
  value_->setText(c.valueString);
  value_->setTextColor(c.color);
  designation_->setText(c.designation);
  designation_->setTextColor(c.color);
  badge_->setImage(Image::named(c.imageName));
  pictureBadge_->setImage(Image::named(c.bigImageName));
  // The picture's texts and colours are read back from the card's labels, so the shared picture
  // says the same as the card. Only the badge has an image of its own.
  pictureCaption_->setText(caption_->text());
  pictureValue_->setText(value_->text());
  pictureValue_->setTextColor(value_->textColor());
  pictureDesignation_->setText(designation_->text());
  pictureDesignation_->setTextColor(designation_->textColor());
  pictureBottom_->setText(bottom_->text());
}
