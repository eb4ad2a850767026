#pragma once

// The US order ticket's input view: the ticket input view's strip and page
// area (JWTicketKeyboard) with three pages: the stock summary, the keypad and
// the preset quantities, remembered in a file of its own. The code field
// switches the keypad to letters, the price and quantity fields to digits.
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/kit/JWKeyBoard.h"
#include "ui/trade/JWTicketKeyboard.h"
#include "ui/trade/JWUCommonQuantSettingView.h"

class JWUMiniQuoteView;
class JWUTradeKeyboard;

inline constexpr const char* kUSKeyHadSetDefaultSelctedIndex = "kUSKeyHadSetDefaultSelctedIndex";
inline constexpr const char* kUSKeyFileMemoryTextFieldSelectedIndexes = "kUSKeyFileMemoryTextFieldSelectedIndexes";

using JWUTradeKeyboardDelegate = JWKeyboardHiding<JWUTradeKeyboard>;

// Everything the US input view's pages tell the ticket. The keys and the
// preset quantities reach the ticket screen the markets share.
class JWUTradeKeyboardTicket : public virtual JWKeyBoardDelegate,
                               public virtual JWUCommonQuantSettingDelegate,
                               public JWUTradeKeyboardDelegate {};

// The US keypad page: the number and the letter keyboard, no picker.
class JWUSubKeyboard : public JWSubKeyboard {
 public:
  static std::shared_ptr<JWUSubKeyboard> create(const uikit::Rect& frame);
  using JWSubKeyboard::JWSubKeyboard;
};

class JWUTradeKeyboard : public JWMarketKeyboard<JWUTradeKeyboard, JWUTradeKeyboardTicket> {
 public:
  static constexpr int kPages = 3;
  static constexpr const char* kMemoryFlagKey = kUSKeyHadSetDefaultSelctedIndex;
  static constexpr const char* kMemoryFileKey = kUSKeyFileMemoryTextFieldSelectedIndexes;
  static std::map<std::string, int> defaultPageMemory() { return {{"0", 1}, {"1", 1}, {"2", 2}, {"3", 2}, {"4", 2}}; }

  explicit JWUTradeKeyboard(const uikit::Rect& frame);
  ~JWUTradeKeyboard() override;

  void setDelegate(std::weak_ptr<JWUTradeKeyboardTicket> delegate);

  const std::shared_ptr<JWUMiniQuoteView>& quotePage() const { return quotePage_; }
  const std::shared_ptr<JWUSubKeyboard>& keypadPage() const { return keypadPage_; }
  const std::shared_ptr<JWUCommonQuantSettingView>& presetPage() const { return presetPage_; }

 protected:
  int pageForField(int tag) override;

 private:
  std::shared_ptr<JWUMiniQuoteView> quotePage_;
  std::shared_ptr<JWUSubKeyboard> keypadPage_;
  std::shared_ptr<JWUCommonQuantSettingView> presetPage_;
};
