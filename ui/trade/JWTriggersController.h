/*
 * Declares a table row, the protocol it reports through, and the screen that lists such rows. The
 * screen is itself a row delegate: a row can report a sideways move through scrollTriggerCell, and
 * the screen has one offset field for the whole list. Orders are held by shared pointer, both in
 * the screen's two lists and in the rows that show them. Which row is open is not stored here but
 * in the base list controller, read through openRow() and ended through closeOpenRow().
 */
#pragma once

// The conditional orders of the user's Hong Kong account, narrowed by two
// filters (how near the expiry is, trigger state) chosen on one picker. A
// tap expands a row to show its edit and delete buttons; the details of
// every row scroll sideways together. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWCellContentScrollView.h"
#include "ui/kit/JWPickerView.h"
#include "ui/kit/JWTextField.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/trade/JWOrderListController.h"
#include "ui/trade/JWTableAnswers.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"

// Incomplete types are enough here, since the header only holds shared pointers and references to
// them. JWTriggerCell has to be named early because the delegate protocol below takes one before
// the class is defined.
class JQHOrder;
class JWTableCellBackgroundView;
class JWTriggerCell;

class JWTriggerCellDelegate {
 public:
  virtual ~JWTriggerCellDelegate() = default;
  virtual void scrollTriggerCell(JWTriggerCell& cell, double offset) = 0;
};

// Taps go through to the row; drags scroll.
class JWTriggerScrollView : public JWCellContentScrollView {
 public:
  using JWCellContentScrollView::JWCellContentScrollView;
};

// The row is the delegate type for scroll views as well as a table cell, so it can receive the
// scroll events of its own details view. It is made with a reuse identifier: one cell may show
// different orders in turn, and the order, the button state and the details offset must be set
// again for each row it shows.
class JWTriggerCell : public uikit::TableViewCell, public uikit::ScrollViewDelegate {
 public:
  static constexpr double kDetailsWidth = 308;

  explicit JWTriggerCell(std::string reuseIdentifier);
  ~JWTriggerCell() override;

  const std::shared_ptr<JQHOrder>& trigger() const { return trigger_; }
  void setTrigger(std::shared_ptr<JQHOrder> trigger);
  bool showButtons() const { return showButtons_; }
  void setShowButtons(bool show);
  JWTriggerCellDelegate* delegate() const { return delegate_; }
  // Not owned and null until set. Whoever sets it must outlive the cell or clear it first, as the
  // cell has no way to notice that the delegate is gone.
  void setDelegate(JWTriggerCellDelegate* delegate) { delegate_ = delegate; }
  // The managers a deletion goes to; the list that shows the row hands them on.
  void setManagers(orderactions::Managers managers) { managers_ = std::move(managers); }

  void onEditButton();
  void onDeleteButton();

  JWTriggerScrollView* detailsScrollView() const { return details_.get(); }
  uikit::Label* nameLabel() const { return nameLabel_.get(); }
  uikit::Label* codeLabel() const { return codeLabel_.get(); }
  uikit::Label* triggerPriceLabel() const { return triggerPriceLabel_.get(); }
  uikit::Label* expiredLabel() const { return expiredLabel_.get(); }
  uikit::Label* directionLabel() const { return directionLabel_.get(); }
  uikit::Label* statusLabel() const { return statusLabel_.get(); }
  uikit::Label* quantityLabel() const { return quantityLabel_.get(); }
  uikit::Label* priceLabel() const { return priceLabel_.get(); }
  uikit::Label* dateLabel() const { return dateLabel_.get(); }
  uikit::Label* timeLabel() const { return timeLabel_.get(); }
  uikit::Label* emptyLabel() const { return emptyLabel_.get(); }
  uikit::Button* editButton() const { return editButton_.get(); }
  uikit::Button* deleteButton() const { return deleteButton_.get(); }

  void setSelected(bool selected, bool animated = false) override;
  void scrollViewDidScroll(uikit::ScrollView& scrollView) override;
  void layoutSubviews() override;

 private:
  void refreshButtons();

  std::shared_ptr<JQHOrder> trigger_;
  // Belongs to the cell, not to the order, so a reused cell keeps the last value until
  // setShowButtons is called for its new row.
  bool showButtons_ = false;
  JWTriggerCellDelegate* delegate_ = nullptr;
  orderactions::Managers managers_;
  std::shared_ptr<JWTriggerScrollView> details_;
  std::shared_ptr<uikit::Label> nameLabel_, codeLabel_, triggerPriceLabel_, expiredLabel_, directionLabel_,
      statusLabel_, quantityLabel_, priceLabel_, dateLabel_, timeLabel_, emptyLabel_;
  std::shared_ptr<uikit::Button> editButton_, deleteButton_;
  std::shared_ptr<JWTableCellBackgroundView> background_;
  // Declared last, so it is destroyed first, while the order, the labels and the buttons above
  // still exist. Keep it below them when adding members.
  platform::ObserverToken stateToken_;
};

class JWTriggersController : public JWOrderListController, public JWTriggerCellDelegate {
 public:
  static constexpr const char* kIdentifier = "JWTriggersController";
  static constexpr const char* kNavIdentifier = "JWTriggersController_nav";

  JWTriggersController() = default;
  explicit JWTriggersController(FromStoryboard tag) : JWOrderListController(tag) {}
  ~JWTriggersController() override;

  int from() const { return from_; }
  void setFrom(int from) { from_ = from; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Both getters return references to the controller's own vectors. Copy the list before doing
  // anything that may rebuild it, or iterators and element references may dangle.
  const std::vector<std::shared_ptr<JQHOrder>>& allTriggers() const { return allTriggers_; }
  const std::vector<std::shared_ptr<JQHOrder>>& matchedTriggers() const { return matchedTriggers_; }
  unsigned expiredDateSelectedRow() const { return expiredDateSelectedRow_; }
  unsigned statesSelectedRow() const { return statesSelectedRow_; }
  // Reads the base class's open row, the same state that onTabTableView clears, so there is no
  // second copy here to keep in step.
  int selectedRow() const { return openRow(); }
  bool isAllTraggers() const { return isAllTraggers_; }
  uikit::TableView* tableView() const { return tableView_.get(); }
  JWTextField* dateTextField() const { return dateTextField_.get(); }
  JWTextField* stateTextField() const { return stateTextField_.get(); }
  JWPickerView* pickerView() const { return pickerView_.get(); }
  JWTriggerCell* headerCell() const { return headerCell_.get(); }

  void hideKeyBoard();
  void onTabTableView() { closeOpenRow(); }
  void rebuildMatched();

  // These four carry no override: filters_, a template built on this class, is the piece that
  // answers for the picker. Check that template before changing a name or a signature here.
  unsigned numberOfColumnInPickerView(JWPickerView& picker);
  unsigned numberOfRowsInColumn(JWPickerView& picker, unsigned column);
  std::string titleForRow(JWPickerView& picker, unsigned row, unsigned column);
  void didSelectRow(JWPickerView& picker, unsigned row, unsigned column);
  void scrollTriggerCell(JWTriggerCell& cell, double offset) override;

  // The filter picker is put away by a touch beside the table and the fields.
  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override;

  // Whole days between two instants in the Hong Kong calendar, without sign.
  static int64_t daysBetween(int64_t from, int64_t to);

 private:
  std::shared_ptr<uikit::TableViewCell> triggerRow(uikit::TableView& table, std::size_t index);
  std::shared_ptr<uikit::TableViewCell> emptyRow(uikit::TableView& table);
  std::shared_ptr<uikit::View> header();
  void toggleRow(uikit::TableView& table, std::size_t index);

  // The filter picker's rows and choices.
  JWPickerAnswers<JWTriggersController> filters_{*this};
  // Members are initialised in declaration order, so filters_ above receives a reference to a
  // controller whose fields from here on are not yet set. Its constructor may keep the reference
  // but must not read through it. It is also destroyed after all of them.
  int from_ = 0;
  std::vector<std::shared_ptr<JQHOrder>> allTriggers_;
  std::vector<std::shared_ptr<JQHOrder>> matchedTriggers_;
  // Both filters start on row 0 of their picker column, together with isAllTraggers_ being true.
  unsigned expiredDateSelectedRow_ = 0;
  unsigned statesSelectedRow_ = 0;
  bool isAllTraggers_ = true;
  // Kept by the screen because cells are reused: a row that comes into view can only learn the
  // current sideways position from outside itself.
  double detailsOffset_ = 0;
  std::shared_ptr<uikit::TableView> tableView_;
  std::shared_ptr<JWTextField> dateTextField_, stateTextField_;
  std::shared_ptr<JWPickerView> pickerView_;
  std::shared_ptr<uikit::View> keyboard_;
  // The heading has the same cell type as the rows, so it has a details scroll view of its own
  // that can follow the shared offset and keep titles above their columns.
  std::shared_ptr<JWTriggerCell> headerCell_;
  std::shared_ptr<uikit::GestureRecognizer> outsideTap_;
  platform::ObserverToken triggersToken_;
};
