#pragma once

// The input views of the two order tickets, on what they share
// (JWTicketKeyboard):
// - JWTradeKeyboard, Hong Kong: four pages, the bid and ask levels, the stock
//   summary, the keypad (with the date picker) and the preset quantities; the
//   price, quantity and trigger price open on the page chosen for them last,
//   the code and expiry fields on the keypad.
// - JWUTradeKeyboard, US: three pages, the stock summary, the keypad and the
//   preset quantities, remembered in a file of its own; the code field
//   switches the keypad to letters, the price and quantity fields to digits.
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/kit/JWKeyBoard.h"
#include "ui/kit/JWPickerView.h"
#include "ui/quote/JWMiniQuoteView.h"
#include "ui/quote/JWSpriteDelegate.h"
#include "ui/trade/JWCommonQuantSettingView.h"
#include "ui/trade/JWTicketKeyboard.h"
#include "ui/trade/JWUCommonQuantSettingView.h"

// --- Hong Kong ---

class JWTradeKeyboard;

inline constexpr const char* kKeyHadSetDefaultSelctedIndex = "kKeyHadSetDefaultSelctedIndex";
inline constexpr const char* kKeyFileMemoryTextFieldSelectedIndexes = "kKeyFileMemoryTextFieldSelectedIndexes";

using JWTradeKeyboardDelegate = JWKeyboardHiding<JWTradeKeyboard>;

// Everything the input view's pages tell the ticket. The keys and the preset
// quantities reach the ticket screen the markets share.
class JWTradeKeyboardTicket : public JWKeyBoardDelegate,
                              public JWSpriteDelegate,
                              public JWCommonQuantSettingDelegate,
                              public JWTradeKeyboardDelegate,
                              public JWPickerViewDataSource,
                              public JWPickerViewDelegate {};

class JWTradeKeyboard : public JWMarketKeyboard<JWTradeKeyboard, JWTradeKeyboardTicket, JWMiniQuoteView, JWSubKeyboard,
                                                  JWCommonQuantSettingView> {
 public:
  static constexpr int kPages = 4;
  static constexpr const char* kMemoryFlagKey = kKeyHadSetDefaultSelctedIndex;
  static constexpr const char* kMemoryFileKey = kKeyFileMemoryTextFieldSelectedIndexes;
  static std::map<std::string, int> defaultPageMemory() { return {{"0", 2}, {"1", 0}, {"2", 2}, {"3", 2}, {"4", 2}}; }

  explicit JWTradeKeyboard(const uikit::Rect& frame);

  void setDelegate(std::weak_ptr<JWTradeKeyboardTicket> delegate);
  void setKeyboardToBeDatePicker(bool picker);
  std::shared_ptr<JWPickerView> datePickerView() const;
  void setShouldUseClickRefreshPrice(bool use);
  const std::shared_ptr<JWSubSpriteView>& spritePage() const { return spritePage_; }

 protected:
  int pageForField(int tag) override;

 private:
  std::shared_ptr<JWSubSpriteView> spritePage_;
};

// --- US ---

class JWUTradeKeyboard;

inline constexpr const char* kUSKeyHadSetDefaultSelctedIndex = "kUSKeyHadSetDefaultSelctedIndex";
inline constexpr const char* kUSKeyFileMemoryTextFieldSelectedIndexes = "kUSKeyFileMemoryTextFieldSelectedIndexes";

using JWUTradeKeyboardDelegate = JWKeyboardHiding<JWUTradeKeyboard>;

// Everything the US input view's pages tell the ticket. The keys and the
// preset quantities reach the ticket screen the markets share.
class JWUTradeKeyboardTicket : public JWKeyBoardDelegate,
                               public JWUCommonQuantSettingDelegate,
                               public JWUTradeKeyboardDelegate {};

// The US keypad page: the number and the letter keyboard, no picker.
class JWUSubKeyboard : public JWSubKeyboard {
 public:
  static std::shared_ptr<JWUSubKeyboard> create(const uikit::Rect& frame);
  using JWSubKeyboard::JWSubKeyboard;
};

class JWUTradeKeyboard : public JWMarketKeyboard<JWUTradeKeyboard, JWUTradeKeyboardTicket, JWUMiniQuoteView,
                                                   JWUSubKeyboard, JWUCommonQuantSettingView> {
 public:
  static constexpr int kPages = 3;
  static constexpr const char* kMemoryFlagKey = kUSKeyHadSetDefaultSelctedIndex;
  static constexpr const char* kMemoryFileKey = kUSKeyFileMemoryTextFieldSelectedIndexes;
  static std::map<std::string, int> defaultPageMemory() { return {{"0", 1}, {"1", 1}, {"2", 2}, {"3", 2}, {"4", 2}}; }

  explicit JWUTradeKeyboard(const uikit::Rect& frame);

  void setDelegate(std::weak_ptr<JWUTradeKeyboardTicket> delegate);

 protected:
  int pageForField(int tag) override;
};
