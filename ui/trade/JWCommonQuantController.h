#pragma once

// The settings screen of the preset quantities: five rows, each a name and a
// quantity typed on a number keyboard or the desktop's; "完成" stores the
// non-empty rows in order through JWFiles under kKeyCommonQuantity, tells
// every preset page and returns to the ticket. A key a row refuses (not a
// digit, a tenth digit) shakes it, and the row refuses on, with a red rim,
// until the user takes the refusal back with a delete or clears the row, so
// the digits around a refused key never join. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/View.h"

// Posted when a row starts editing (its flag) or ends (0); no sender.
inline constexpr const char* kNotifyCommonSettingCellEditResponse = "kNotifyCommonSettingCellEditResponse";
inline constexpr const char* kKeyCellFlag = "kKeyCellFlag";

class JWCommonQuantSettingCell : public uikit::View, public JWKeyBoardDelegate, public uikit::TextFieldDelegate {
 public:
  static std::shared_ptr<JWCommonQuantSettingCell> create(const uikit::Rect& frame);
  explicit JWCommonQuantSettingCell(const uikit::Rect& frame);
  ~JWCommonQuantSettingCell() override;

  uikit::Label& nameLabel() const { return *nameLabel_; }
  uikit::TextField& textField() const { return *textField_; }
  int flag() const { return flag_; }
  void setFlag(int flag) { flag_ = flag; }

  void onKeyBoardTouched(const std::string& title, int index) override;
  void textFieldDidBeginEditing(uikit::TextField& field) override;
  void textFieldDidEndEditing(uikit::TextField& field) override;
  bool textFieldShouldChangeCharactersInRange(uikit::TextField& field, uikit::TextRange range,
                                              const std::string& replacement) override;
  void touchesEnded(const uikit::TouchList& touches) override;
  // The row holds a refused key.
  bool refusing() const { return refusing_; }

 private:
  // What a desktop keyboard, an input method or a paste puts in place of
  // `range`.
  void judgeTyped(uikit::TextRange range, const std::string& replacement);
  void refuse();
  void liftRefusal();
  // The row shows `digits` grouped, or nothing.
  void showDigits(const std::string& digits);

  std::shared_ptr<uikit::Label> nameLabel_;
  std::shared_ptr<uikit::TextField> textField_;
  std::shared_ptr<JWNumberKeyBoard> keyboard_;
  int flag_ = 0;
  bool refusing_ = false;
};

class JWCommonQuantController : public JWBaseViewController {
 public:
  static constexpr int kRows = 5;
  JWCommonQuantController();
  // Another market's screen: its own stored list.
  explicit JWCommonQuantController(const char* storageKey);
  ~JWCommonQuantController() override;

  void viewDidLoad() override;
  void onDoneButton();
  void onEditResponse(int flag);

  const std::vector<std::shared_ptr<JWCommonQuantSettingCell>>& rows() const { return rows_; }
  uikit::ScrollView& scrollView() const { return *scrollView_; }

 private:
  const char* storageKey_;
  std::shared_ptr<uikit::ScrollView> scrollView_;
  std::vector<std::shared_ptr<JWCommonQuantSettingCell>> rows_;
  platform::ObserverToken editing_;
};
