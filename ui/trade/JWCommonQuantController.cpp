/*
 * Builds the editor for a short list of preset quantities and writes the list back to storage. The
 * rows are filled once from the stored list; from then on the text in each field is the only copy
 * of its value, and onDoneButton reads it from there. Keys of the number keyboard and text from
 * other input arrive at separate entry points, but both write accepted digits through showDigits.
 * The rows do not know the controller: they post their flag, and it scrolls in answer. The list
 * must be written before the final post, because the preset pages read it again when told.
 */
#include "ui/trade/JWCommonQuantController.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/JQAdditions.h"
#include "engine/core/JWFiles.h"
#include "platform/NotificationCenter.h"
#include "ui/quote/DataFolderDisk.h"
#include "ui/trade/JWCommonQuantArtwork.h"
#include "ui/trade/JWCommonQuantSettingView.h"
#include "ui/trade/JWTradeFieldRule.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"

namespace {

const uikit::Color kQuantSettingsBackground = uikit::palette::kScreenBackground;
const char* const kQuantRowNames[JWCommonQuantController::kRows] = {"数量一", "数量二", "数量三", "数量四", "数量五"};
constexpr double kQuantRowHeight = 53;
// Longer texts (separators included) take no more digits: nine at most.
constexpr std::size_t kQuantRowTextMax = 10;

// Drops the separators a field shows: "1,200" gives "1200". Text without a digit gives an empty
// string, which the callers treat as a blank row.
std::string quantRowDigits(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

// The whole number a row shows; the stored list holds 32-bit numbers.
int64_t quantRowValue(const std::string& digits) {
  // The limit is tested after each digit, so the 64-bit value cannot overflow however long the
  // text is: "9999999999" stops at 2147483647. Leading zeros vanish, and an empty string gives 0,
  // so callers test for a blank row first.
  int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
  return value;
}

void quantRowPostEditing(int flag) {
  platform::NotificationCenter::defaultCenter().post(kNotifyCommonSettingCellEditResponse, nullptr,
                                                     {{kKeyCellFlag, flag}});
}

}  // namespace

// --- JWCommonQuantSettingCell ---

std::shared_ptr<JWCommonQuantSettingCell> JWCommonQuantSettingCell::create(const uikit::Rect& frame) {
  // The keyboard takes its delegate as a shared_ptr to the row, which does not exist until
  // make_shared has returned. A row built through the constructor alone therefore has no number
  // keyboard.
  auto row = std::make_shared<JWCommonQuantSettingCell>(frame);
  row->keyboard_ = std::make_shared<JWNumberKeyBoard>();
  if (row->keyboard_->abcButton()) row->keyboard_->abcButton()->setEnabled(false);
  row->keyboard_->setDelegate(std::static_pointer_cast<JWKeyBoardDelegate>(row));
  row->textField_->setInputView(row->keyboard_);
  return row;
}

JWCommonQuantSettingCell::JWCommonQuantSettingCell(const uikit::Rect& frame) : View(frame) {
  setBackgroundColor(uikit::Color::clear());
  // Registration has to come before the lookup by name below.
  jwartwork::registerCommonQuantArtwork();
  auto box = std::make_shared<uikit::ImageView>(uikit::Rect{15, 0, 290, 38});
  // The painted frame has corners of radius 6, so caps of 10 points keep them whole while the
  // middle stretches to the box's size.
  box->setImage(uikit::Image::named("Login_box.png").stretchableImage(10, 10));
  addSubview(box);
  nameLabel_ = std::make_shared<uikit::Label>(uikit::Rect{23, 10, 72, 20});
  nameLabel_->setBackgroundColor(uikit::Color::clear());
  nameLabel_->setTextColor(uikit::palette::kValueSilver);
  nameLabel_->setFont(uikit::Font::boldSystemFont(14));
  addSubview(nameLabel_);
  textField_ = std::make_shared<uikit::TextField>(uikit::Rect{93, 10, 200, 20});
  textField_->setTextColor(uikit::palette::kDimGrey);
  textField_->setFont(uikit::Font::boldSystemFont(14));
  textField_->setDelegate(this);
  addSubview(textField_);
}

// The field is shared and holds a plain pointer to the row, so it could otherwise call a row that
// is gone.
JWCommonQuantSettingCell::~JWCommonQuantSettingCell() { textField_->setDelegate(nullptr); }

void JWCommonQuantSettingCell::touchesEnded(const uikit::TouchList& touches) {
  View::touchesEnded(touches);
  textField_->becomeFirstResponder();
  // Posted here as well as on begin editing, so a touch brings the row into view without relying
  // on the field to report a new begin.
  quantRowPostEditing(flag_);
}

void JWCommonQuantSettingCell::textFieldDidBeginEditing(uikit::TextField&) { quantRowPostEditing(flag_); }
// Zero is also the first row's flag; for the controller both mean scrolling back to the top.
void JWCommonQuantSettingCell::textFieldDidEndEditing(uikit::TextField&) { quantRowPostEditing(0); }

bool JWCommonQuantSettingCell::textFieldShouldChangeCharactersInRange(uikit::TextField&, uikit::TextRange range,
                                                                      const std::string& replacement) {
  // The answer is false even for accepted text: judgeTyped has already written the regrouped
  // result, and the field would otherwise apply the same edit a second time.
  judgeTyped(range, replacement);
  return false;
}

void JWCommonQuantSettingCell::judgeTyped(uikit::TextRange range, const std::string& replacement) {
  // A desktop keyboard, an input method or a paste: the row's rule judges the
  // whole text it would show, as for the number keyboard's keys. The row
  // shows digits and commas only, so characters and bytes count alike.
  const std::string text = textField_->text();
  if (replacement.empty()) {
    // A delete takes a refused key back: at the caret it leaves what the row
    // shows; a selection goes, as the refused key would have replaced it.
    if (refusing_ && range.length <= 1) {
      liftRefusal();
      return;
    }
    liftRefusal();
    // The text is regrouped after the cut: removing the "2" of "1,200" leaves "1,00", shown as
    // 100. Removing only the comma leaves the same digits, so the row looks unchanged.
    showDigits(quantRowDigits(tradeform::replacedText(text, range.location, range.length, {})));
    return;
  }
  // Whatever is typed now would stand beside the refused key.
  if (refusing_) return refuse();
  const auto rule = tradeform::quantityRule();
  const std::string next = tradeform::replacedText(text, range.location, range.length, replacement);
  if (!rule.acceptsTyped(replacement) || !rule.accepts(next)) {
    // A key holds the row; a paste refused whole is only told.
    if (tradeform::characterCount(replacement) == 1) return refuse();
    textField_->shakeForRefusal();
    return;
  }
  liftRefusal();
  showDigits(quantRowDigits(next));
}

// Leaves the digits as they are. The flag and the rim are switched together, here and in
// liftRefusal, so that the user can see why further keys are turned away.
void JWCommonQuantSettingCell::refuse() {
  refusing_ = true;
  textField_->setShowsRefusal(true);
  textField_->shakeForRefusal();
}

void JWCommonQuantSettingCell::liftRefusal() {
  refusing_ = false;
  textField_->setShowsRefusal(false);
}

void JWCommonQuantSettingCell::showDigits(const std::string& digits) {
  // Blank and zero stay distinct: no digits clear the field, while "0" is shown and later saved.
  // Going through the number also turns "007" into 7.
  textField_->setText(digits.empty() ? std::string() : jwString(quantRowValue(digits)));
}

void JWCommonQuantSettingCell::onKeyBoardTouched(const std::string& title, int index) {
  std::string text = textField_->text();
  if (index >= 0 && index <= kJWKeyDoubleZero) {
    if (title.empty()) return;
    // The length is that of the text before this key: "12,345,678" has ten characters and still
    // takes a digit, "123,456,789" has eleven and refuses.
    if (refusing_ || text.size() > kQuantRowTextMax) return refuse();
    text += title;
  } else if (index == kJWKeyPoint) {
    // Whole numbers only: the digits after a point would join those before.
    return refuse();
  } else if (index == kJWKeyDelete) {
    if (refusing_) return liftRefusal();
    // Grouped text ends in a digit, so this removes a digit and not a comma: "1,200" becomes
    // "1,20" and is shown as 120.
    if (!text.empty()) text.pop_back();
  } else if (index == kJWKeyClear) {
    liftRefusal();
    text.clear();
  } else if (index == kJWKeyClose) {
    textField_->resignFirstResponder();
  }
  showDigits(quantRowDigits(text));
}

// --- JWCommonQuantController ---

JWCommonQuantController::JWCommonQuantController() : JWCommonQuantController(kKeyCommonQuantity) {}

// The key is kept as a pointer, not copied, so it must outlive the screen; a string constant does.
JWCommonQuantController::JWCommonQuantController(const char* storageKey) : storageKey_(storageKey) {
  const uikit::Rect bounds = view()->bounds();
  scrollView_ = std::make_shared<uikit::ScrollView>(bounds);
  scrollView_->setBackgroundColor(kQuantSettingsBackground);
  scrollView_->setScrollEnabled(false);
  scrollView_->setContentSize({bounds.width(), 580});
  view()->addSubview(scrollView_);
  auto header = std::make_shared<uikit::Label>(uikit::Rect{10, 16, 300, 25});
  header->setBackgroundColor(uikit::Color::clear());
  header->setFont(uikit::Font::fontWithName("STHeitiTC-Medium", 14));
  header->setTextColor(uikit::palette::kDimGrey);
  header->setText("设定常用的买卖数量, 便于交易时快捷输入。");
  scrollView_->addSubview(header);
  const auto stored = JWCommonQuantSettingView::storedQuantities(storageKey_);
  for (int i = 0; i < kRows; ++i) {
    // The rows start at 42 and follow each other every 53 points, so the fifth runs from 254 to
    // 307. onEditResponse relies on this spacing.
    auto row = JWCommonQuantSettingCell::create({0, 42 + kQuantRowHeight * i, 320, kQuantRowHeight});
    row->nameLabel().setText(kQuantRowNames[i]);
    row->setFlag(i);
    const auto at = static_cast<std::size_t>(i);
    // An entry that storedQuantities could not use leaves its row blank, as does a list shorter
    // than the rows.
    if (at < stored.size() && stored[at]) row->textField().setText(jwString(*stored[at]));
    scrollView_->addSubview(row);
    rows_.push_back(std::move(row));
  }
  editing_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyCommonSettingCellEditResponse, nullptr, [this](const platform::Notification& n) {
        onEditResponse(static_cast<int>(n.userInfo.getInt64(kKeyCellFlag).value_or(0)));
      });
}

JWCommonQuantController::~JWCommonQuantController() {
  // The observer goes first: resigning makes a row post its end of editing, which would otherwise
  // call onEditResponse on a controller being destroyed.
  editing_.reset();
  for (auto& row : rows_) row->textField().resignFirstResponder();
}

void JWCommonQuantController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  setTitle("常用数量设置");
  view()->setBackgroundColor(kQuantSettingsBackground);
  navigationItem().hidesBackButton = true;
  auto done = std::make_shared<uikit::Button>(uikit::Rect{12, 9, 40, 26});
  done->setTitle("完成", uikit::ControlStateNormal);
  done->titleLabel()->setFont(uikit::Font::boldSystemFont(15));
  done->setTitleEdgeInsets({0, 1, 0, 0});
  done->setTitleColor(uikit::palette::kEmphasisGrey, uikit::ControlStateNormal);
  done->setBackgroundImage(uikit::Image::named("topbtn_finish.png"), uikit::ControlStateNormal);
  done->addTarget([this](uikit::Control&) { onDoneButton(); }, uikit::ControlEventTouchUpInside);
  navigationItem().leftBarButtonItem = std::make_shared<uikit::BarButtonItem>(uikit::BarButtonItem{done, ""});
}

void JWCommonQuantController::onEditResponse(int flag) {
  if (uikit::Screen::isTall()) return;
  // Rows 0 to 2 need no scrolling. Flag 3 gives 159 - 106 = 53 and flag 4 gives 212 - 106 = 106,
  // so both rows rise to 148, where the third row stands at rest.
  const double offset = flag < 3 ? 0 : kQuantRowHeight * flag - 2 * kQuantRowHeight;
  scrollView_->setContentOffset({0, offset}, true);
}

void JWCommonQuantController::onDoneButton() {
  view()->endEditing(true);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& row : rows_) {
    const std::string digits = quantRowDigits(row->textField().text());
    // Blank rows leave no gap: 100, blank, 500 is stored as [100, 500], and 500 appears in the
    // second row and tile afterwards. The cap in quantRowValue matches the range storedQuantities
    // accepts.
    if (!digits.empty()) list.push_back(quantRowValue(digits));
  }
  JWFiles::setArray(list, storageKey_, dataFolderDisk());
  platform::NotificationCenter::defaultCenter().post(kNotifyCommonSettingResponse);
  if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}
