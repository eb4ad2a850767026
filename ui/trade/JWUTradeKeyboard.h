#pragma once

// The US order ticket's input view: a strip of three page tabs with a fold
// button, and a page area under it that shows one page at a time (the stock
// summary, the keypad, the preset quantities). Like the Hong Kong input view
// it remembers, per text field tag, the page the user chose last, across
// launches, in its own file. Main thread only.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "ui/kit/JWKeyBoard.h"
#include "ui/trade/JWUCommonQuantSettingView.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/View.h"

class JQStock;
class JWUMiniQuoteView;
class JWUTradeKeyboard;

inline constexpr const char* kUSKeyHadSetDefaultSelctedIndex = "kUSKeyHadSetDefaultSelctedIndex";
inline constexpr const char* kUSKeyFileMemoryTextFieldSelectedIndexes = "kUSKeyFileMemoryTextFieldSelectedIndexes";

class JWUTradeKeyboardDelegate {
 public:
  virtual ~JWUTradeKeyboardDelegate() = default;
  // YES: end editing, so the input slides away; NO: bring it back.
  virtual void tradeKeyboardShouldHideKeyboard(JWUTradeKeyboard& keyboard, bool hide) = 0;
};

// Everything the US input view's pages tell the ticket.
class JWUTradeKeyboardTicket : public JWKeyBoardDelegate,
                               public JWUCommonQuantSettingDelegate,
                               public JWUTradeKeyboardDelegate {};

// The US keypad page: the number and the letter keyboard, one shown at a time.
class JWUSubKeyboard : public uikit::View, public JWKeyBoardDelegate {
 public:
  static std::shared_ptr<JWUSubKeyboard> create(const uikit::Rect& frame);
  explicit JWUSubKeyboard(const uikit::Rect& frame);

  const std::shared_ptr<JWNumberKeyBoard>& numKeyboard() const { return numKeyboard_; }
  const std::shared_ptr<JWAlphabetKeyBoard>& alphabetKeyboard() const { return alphabetKeyboard_; }
  void setDelegate(std::weak_ptr<JWKeyBoardDelegate> delegate) { delegate_ = std::move(delegate); }
  // Letters (YES) or digits (NO), told to the delegate as the switch key.
  void setAlphabetStyle(bool letters);

  void onKeyBoardTouched(const std::string& title, int index) override;

 private:
  void showKeyboard(const std::shared_ptr<uikit::View>& keyboard);
  std::shared_ptr<JWNumberKeyBoard> numKeyboard_;
  std::shared_ptr<JWAlphabetKeyBoard> alphabetKeyboard_;
  std::weak_ptr<JWKeyBoardDelegate> delegate_;
};

class JWUTradeKeyboard {
 public:
  static constexpr int kPages = 3;
  static constexpr double kTabHeight = 30;

  explicit JWUTradeKeyboard(const uikit::Rect& frame);
  ~JWUTradeKeyboard();
  JWUTradeKeyboard(const JWUTradeKeyboard&) = delete;
  JWUTradeKeyboard& operator=(const JWUTradeKeyboard&) = delete;

  const std::shared_ptr<uikit::View>& topView() const { return topView_; }
  const std::shared_ptr<uikit::View>& bottomView() const { return bottomView_; }

  void setDelegate(std::weak_ptr<JWUTradeKeyboardTicket> delegate);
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

  const std::array<std::shared_ptr<uikit::Button>, kPages>& tabs() const { return tabs_; }
  const std::shared_ptr<uikit::Button>& foldButton() const { return foldButton_; }
  const std::shared_ptr<JWUMiniQuoteView>& quotePage() const { return quotePage_; }
  const std::shared_ptr<JWUSubKeyboard>& keypadPage() const { return keypadPage_; }
  const std::shared_ptr<JWUCommonQuantSettingView>& presetPage() const { return presetPage_; }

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
  std::shared_ptr<JWUMiniQuoteView> quotePage_;
  std::shared_ptr<JWUSubKeyboard> keypadPage_;
  std::shared_ptr<JWUCommonQuantSettingView> presetPage_;
  std::weak_ptr<JWUTradeKeyboardTicket> delegate_;
  std::shared_ptr<JQStock> stock_;
  uikit::TextField* currentTextField_ = nullptr;
  int selectedIndex_ = 0;
  bool hadHide_ = false;
};
