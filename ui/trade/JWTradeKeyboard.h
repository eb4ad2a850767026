#pragma once

// The Hong Kong order ticket's input view: the ticket input view's strip and
// page area (JWTicketKeyboard) with four pages: the bid and ask levels, the
// stock summary, the keypad (with the date picker) and the preset
// quantities. The price field opens on the page chosen for it last, the code
// and expiry fields on the keypad. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/kit/JWKeyBoard.h"
#include "ui/kit/JWPickerView.h"
#include "ui/quote/JWSpriteDelegate.h"
#include "ui/trade/JWCommonQuantSettingView.h"
#include "ui/trade/JWTicketKeyboard.h"

class JWMiniQuoteView;
class JWSubSpriteView;
class JWTradeKeyboard;

inline constexpr const char* kKeyHadSetDefaultSelctedIndex = "kKeyHadSetDefaultSelctedIndex";
inline constexpr const char* kKeyFileMemoryTextFieldSelectedIndexes = "kKeyFileMemoryTextFieldSelectedIndexes";

using JWTradeKeyboardDelegate = JWKeyboardHiding<JWTradeKeyboard>;

// Everything the input view's pages tell the ticket. The keys and the preset
// quantities reach the ticket screen the markets share.
class JWTradeKeyboardTicket : public virtual JWKeyBoardDelegate,
                              public JWSpriteDelegate,
                              public virtual JWCommonQuantSettingDelegate,
                              public JWTradeKeyboardDelegate,
                              public JWPickerViewDataSource,
                              public JWPickerViewDelegate {};

class JWTradeKeyboard : public JWMarketKeyboard<JWTradeKeyboard, JWTradeKeyboardTicket> {
 public:
  static constexpr int kPages = 4;
  static constexpr const char* kMemoryFlagKey = kKeyHadSetDefaultSelctedIndex;
  static constexpr const char* kMemoryFileKey = kKeyFileMemoryTextFieldSelectedIndexes;
  static std::map<std::string, int> defaultPageMemory() { return {{"0", 2}, {"1", 0}, {"2", 2}, {"3", 2}, {"4", 2}}; }

  explicit JWTradeKeyboard(const uikit::Rect& frame);
  ~JWTradeKeyboard() override;

  void setDelegate(std::weak_ptr<JWTradeKeyboardTicket> delegate);
  void setKeyboardToBeDatePicker(bool picker);
  std::shared_ptr<JWPickerView> datePickerView() const;
  void setShouldUseClickRefreshPrice(bool use);

  const std::shared_ptr<JWSubSpriteView>& spritePage() const { return spritePage_; }
  const std::shared_ptr<JWMiniQuoteView>& quotePage() const { return quotePage_; }
  const std::shared_ptr<JWSubKeyboard>& keypadPage() const { return keypad(); }
  const std::shared_ptr<JWCommonQuantSettingView>& presetPage() const { return presetPage_; }

 protected:
  int pageForField(int tag) override;

 private:
  std::shared_ptr<JWSubSpriteView> spritePage_;
  std::shared_ptr<JWMiniQuoteView> quotePage_;
  std::shared_ptr<JWCommonQuantSettingView> presetPage_;
};
