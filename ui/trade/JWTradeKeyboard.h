#pragma once

// The Hong Kong order ticket's input view: a strip of page tabs with a fold
// button, and a page area under it that shows one page at a time (the bid
// and ask levels, the stock summary, the keypad or date picker, the preset
// quantities). It remembers, per text field tag, the page the user chose
// last, across launches. The ticket puts the strip (topView) on its own view
// and sets the page area (bottomView) as the input view of its fields. Main
// thread only.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/kit/JWKeyBoard.h"
#include "ui/kit/JWPickerView.h"
#include "ui/quote/JWSpriteDelegate.h"
#include "ui/trade/JWCommonQuantSettingView.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/View.h"

class JQStock;
class JWMiniQuoteView;
class JWSubSpriteView;
class JWTradeKeyboard;

inline constexpr const char* kKeyHadSetDefaultSelctedIndex = "kKeyHadSetDefaultSelctedIndex";
inline constexpr const char* kKeyFileMemoryTextFieldSelectedIndexes = "kKeyFileMemoryTextFieldSelectedIndexes";

class JWTradeKeyboardDelegate {
 public:
  virtual ~JWTradeKeyboardDelegate() = default;
  // YES: end editing, so the input slides away; NO: bring it back.
  virtual void tradeKeyboardShouldHideKeyboard(JWTradeKeyboard& keyboard, bool hide) = 0;
};

// Everything the input view's pages tell the ticket.
class JWTradeKeyboardTicket : public JWKeyBoardDelegate,
                              public JWSpriteDelegate,
                              public JWCommonQuantSettingDelegate,
                              public JWTradeKeyboardDelegate,
                              public JWPickerViewDataSource,
                              public JWPickerViewDelegate {};

// The keypad page: the number keyboard, the letter keyboard and the date
// picker, made on first use, one shown at a time.
class JWSubKeyboard : public uikit::View, public JWKeyBoardDelegate {
 public:
  static std::shared_ptr<JWSubKeyboard> create(const uikit::Rect& frame);
  explicit JWSubKeyboard(const uikit::Rect& frame);

  const std::shared_ptr<JWNumberKeyBoard>& numKeyboard() const { return numKeyboard_; }
  const std::shared_ptr<JWAlphabetKeyBoard>& alphabetKeyboard() const { return alphabetKeyboard_; }
  const std::shared_ptr<JWPickerView>& datePickerView() const { return datePickerView_; }
  void setDelegate(std::weak_ptr<JWTradeKeyboardTicket> delegate);
  void addPickView(bool add);

  void onKeyBoardTouched(const std::string& title, int index) override;

 private:
  void showKeyboard(const std::shared_ptr<uikit::View>& keyboard);
  std::shared_ptr<JWNumberKeyBoard> numKeyboard_;
  std::shared_ptr<JWAlphabetKeyBoard> alphabetKeyboard_;
  std::shared_ptr<JWPickerView> datePickerView_;
  std::weak_ptr<JWTradeKeyboardTicket> delegate_;
};

class JWTradeKeyboard {
 public:
  static constexpr int kPages = 4;
  static constexpr double kTabHeight = 30;

  explicit JWTradeKeyboard(const uikit::Rect& frame);
  ~JWTradeKeyboard();
  JWTradeKeyboard(const JWTradeKeyboard&) = delete;
  JWTradeKeyboard& operator=(const JWTradeKeyboard&) = delete;

  const std::shared_ptr<uikit::View>& topView() const { return topView_; }
  const std::shared_ptr<uikit::View>& bottomView() const { return bottomView_; }

  void setDelegate(std::weak_ptr<JWTradeKeyboardTicket> delegate);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  void setStock(std::shared_ptr<JQStock> stock);
  uikit::TextField* currentTextField() const { return currentTextField_; }
  // Not owned: the ticket's field, which outlives the input view.
  void setCurrentTextField(uikit::TextField* field);
  // An index past the last page shows the last page.
  void selectIndex(int index, bool animated);
  int selectedIndex() const { return selectedIndex_; }
  bool hadHide() const { return hadHide_; }
  void hideABCButton(bool hide);
  void setTopViewUnfoldState(bool unfolded);
  void setKeyboardToBeDatePicker(bool picker);
  std::shared_ptr<JWPickerView> datePickerView() const;
  void setShouldUseClickRefreshPrice(bool use);

  const std::array<std::shared_ptr<uikit::Button>, kPages>& tabs() const { return tabs_; }
  const std::shared_ptr<uikit::Button>& foldButton() const { return foldButton_; }
  const std::shared_ptr<JWSubSpriteView>& spritePage() const { return spritePage_; }
  const std::shared_ptr<JWMiniQuoteView>& quotePage() const { return quotePage_; }
  const std::shared_ptr<JWSubKeyboard>& keypadPage() const { return keypadPage_; }
  const std::shared_ptr<JWCommonQuantSettingView>& presetPage() const { return presetPage_; }

  // The remembered page of a field tag; nullopt before the memory is loaded
  // or for a tag it does not hold.
  static std::optional<int> rememberedPage(int tag);
  // Forgets what this process loaded, as a new process would (tests).
  static void forgetPageMemory();

 private:
  void onTab(uikit::Control& sender);
  void onFold();
  static void loadPageMemory();
  static void savePageMemory();

  std::shared_ptr<uikit::View> topView_;
  std::shared_ptr<uikit::View> bottomView_;
  std::array<std::shared_ptr<uikit::Button>, kPages> tabs_;
  std::array<std::shared_ptr<uikit::View>, kPages> pages_;
  std::shared_ptr<uikit::Button> foldButton_;
  std::shared_ptr<JWSubSpriteView> spritePage_;
  std::shared_ptr<JWMiniQuoteView> quotePage_;
  std::shared_ptr<JWSubKeyboard> keypadPage_;
  std::shared_ptr<JWCommonQuantSettingView> presetPage_;
  std::weak_ptr<JWTradeKeyboardTicket> delegate_;
  std::shared_ptr<JQStock> stock_;
  uikit::TextField* currentTextField_ = nullptr;
  int selectedIndex_ = 0;
  bool hadHide_ = false;
};
