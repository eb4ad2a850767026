#pragma once

// The rows of today's orders and of the order records: name and symbol,
// direction and status, quantity and filled quantity, price and the order's
// date and time; an open row shows the quote, modify, disable/enable and
// cancel/delete buttons. JWOrderCell shows a Hong Kong order, JWUOrderCell a
// US one (no disable/enable, always the cancel form).
//
// Every action works on the order the row showed when its button was
// touched: the password check, the confirmation and the request all keep
// that object, whatever the row shows by the time they run, and the
// cancel-or-delete choice reads its status when the request goes out.
// Main thread only.

#include <initializer_list>
#include <memory>
#include <string>

#include "platform/ObserverToken.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/trade/JWOrderRows.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableViewCell.h"

class JQOrder;
class JQSubAccount;
class JWTableCellBackgroundView;
namespace uikit {
class NavigationController;
class TableView;
}  // namespace uikit

// The section header of the order lists: four plain labels. With three
// (today's orders) they head the name, status and quantity-and-price
// columns; with four (the records) label1 names the list above the
// headings of the name, quantity and time columns.
class JWHistoryHeaderCell : public uikit::TableViewCell {
 public:
  explicit JWHistoryHeaderCell(std::string reuseIdentifier = "JWOrderHeaderCell");
  // label1, label2, ... in turn.
  void setTitles(std::initializer_list<const char*> titles);
  uikit::Label* label1() const { return labels_[0].get(); }
  uikit::Label* label2() const { return labels_[1].get(); }
  uikit::Label* label3() const { return labels_[2].get(); }
  uikit::Label* label4() const { return labels_[3].get(); }
  void layoutSubviews() override;

 private:
  std::shared_ptr<uikit::Label> labels_[4];
};

class JWUHistoryHeaderCell : public JWHistoryHeaderCell {
 public:
  using JWHistoryHeaderCell::JWHistoryHeaderCell;
};

class JWOrderCell : public uikit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "JWOrderCell";

  JWOrderCell();
  ~JWOrderCell() override;
  // A row from the table's pool, or a new one, of the market asked for.
  static std::shared_ptr<JWOrderCell> dequeue(uikit::TableView& table, bool us);

  const std::shared_ptr<JQOrder>& order() const { return order_; }
  void setOrder(std::shared_ptr<JQOrder> order);
  bool showControls() const { return showControls_; }
  void setShowControls(bool show);
  // The records' row: quantity over price in the third column and the
  // date over the time in the fourth, under their headings.
  bool recordsLayout() const { return recordsLayout_; }
  void setRecordsLayout(bool records);
  uikit::NavigationController* navController() const { return navController_.lock().get(); }
  void setNavController(std::weak_ptr<uikit::NavigationController> nav) { navController_ = std::move(nav); }
  // The managers the row's actions go to; the list that shows the row hands them on.
  void setManagers(orderactions::Managers managers) { managers_ = std::move(managers); }
  // Titles, images and enabled states of the buttons, and the filled quantity.
  virtual void refreshOrderStatus();

  // The buttons' actions.
  void onPrice();
  void onEdit();
  virtual void onCancel();
  virtual void onActive();

  uikit::Label* nameLabel() const { return row_.name.get(); }
  uikit::Label* codeLabel() const { return row_.code.get(); }
  uikit::Label* dateLabel() const { return dateLabel_.get(); }
  uikit::Label* timeLabel() const { return timeLabel_.get(); }
  uikit::Label* directionLabel() const { return row_.direction.get(); }
  uikit::Label* statusLabel() const { return row_.directionNote.get(); }
  uikit::Label* priceLabel() const { return priceLabel_.get(); }
  uikit::Label* quantityLabel() const { return row_.quantity.get(); }
  uikit::Label* successLabel() const { return row_.quantityNote.get(); }
  uikit::Button* editButton() const { return editButton_.get(); }
  uikit::Button* activeButton() const { return activeButton_.get(); }
  uikit::Button* cancelButton() const { return cancelButton_.get(); }
  uikit::Button* priceButton() const { return priceButton_.get(); }
  JWTableCellBackgroundView* cellBackground() const { return row_.background.get(); }

  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;
  void layoutSubviews() override;

  // The texts of a quantity: grouped digits below 999,999, else K/M/B.
  static std::string quantityText(long long quantity);

 protected:
  explicit JWOrderCell(bool us);
  bool us() const { return us_; }
  // The account the row acts for: the user's Hong Kong or US account.
  std::shared_ptr<JQSubAccount> actingAccount() const;
  const orderactions::Managers& managers() const { return managers_; }
  // The row goes back to its idle look once an action went out, if it still
  // shows the order acted on.
  void settleAfterAction(const std::shared_ptr<JQOrder>& order);
  // The order confirmation, or the step at once without kJWFirmOrder.
  static void confirmThen(const std::string& title, const std::shared_ptr<JQOrder>& order, std::function<void()> step);

  std::shared_ptr<uikit::Button> editButton_, activeButton_, cancelButton_, priceButton_;

 private:
  void fillLabels(bool sameOrder);
  void refreshBackground();

  bool us_;
  std::shared_ptr<JQOrder> order_;
  bool showControls_ = false;
  bool recordsLayout_ = false;
  std::weak_ptr<uikit::NavigationController> navController_;
  orderactions::Managers managers_;
  // The background, name, code, direction over status, quantity over filled quantity.
  jworders::RowLabels row_;
  std::shared_ptr<uikit::Label> dateLabel_, timeLabel_, priceLabel_;
  platform::ObserverToken settingToken_, infoToken_;
};

class JWUOrderCell : public JWOrderCell {
 public:
  JWUOrderCell();
  void refreshOrderStatus() override;
  void onCancel() override;
  void onActive() override {}
};
