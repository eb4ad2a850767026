#pragma once

// The row of one subscription record: the name and code, when it
// was applied for and when it lists, the quantity and amount, the state
// and, while the record is not withdrawn, the progress bar with the day of
// each step. A record that may be withdrawn shows the withdraw button, a
// withdrawn one the delete button. Main thread only.

#include <memory>

#include "ui/ipo/JWIPOOrder.h"
#include "ui/ipo/JWIPOOrderStateView.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableViewCell.h"

class JWIPOManager;

class JWIPOOrderCell : public uikit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "DetailsCell";

  // Withdraws and deletes through `manager`, held weakly (gone: nothing is
  // sent).
  explicit JWIPOOrderCell(std::weak_ptr<JWIPOManager> manager);

  const std::shared_ptr<JWIPOOrder>& order() const { return order_; }
  void setOrder(std::shared_ptr<JWIPOOrder> order);
  // Shows the buttons and the progress bar the record allows.
  void updateButtonState();

  // The withdrawal confirmation, then the manager.
  void handleCancelButton();
  // At once, without confirmation.
  void handleDeleteButton();

  void setSelected(bool selected, bool animated = false) override;
  void layoutSubviews() override;

  uikit::ImageView* bgImageView() const { return bgImageView_.get(); }
  uikit::Label* nameLabel() const { return nameLabel_.get(); }
  uikit::Label* noticeDateLabel() const { return noticeDateLabel_.get(); }
  uikit::Label* boardDateLabel() const { return boardDateLabel_.get(); }
  uikit::Label* quantCostLabel() const { return quantCostLabel_.get(); }
  uikit::Label* stateLabel() const { return stateLabel_.get(); }
  uikit::Button* cancelButton() const { return cancelButton_.get(); }
  uikit::Button* deleteButton() const { return deleteButton_.get(); }
  JWIPOOrderStateView* ipoProcessView() const { return ipoProcessView_.get(); }
  uikit::Label* noticeDateLabel2() const { return noticeDateLabel2_.get(); }
  uikit::Label* noticeTimeLabel() const { return noticeTimeLabel_.get(); }
  uikit::Label* endDateLabel() const { return endDateLabel_.get(); }
  uikit::Label* publishDateLabel() const { return publishDateLabel_.get(); }
  uikit::Label* boardDateLabel2() const { return boardDateLabel2_.get(); }

 private:
  const std::weak_ptr<JWIPOManager> manager_;
  std::shared_ptr<JWIPOOrder> order_;
  std::shared_ptr<uikit::ImageView> bgImageView_;
  std::shared_ptr<uikit::Label> nameLabel_;
  std::shared_ptr<uikit::Label> noticeDateLabel_;
  std::shared_ptr<uikit::Label> boardDateLabel_;
  std::shared_ptr<uikit::Label> quantCostLabel_;
  std::shared_ptr<uikit::Label> stateLabel_;
  std::shared_ptr<uikit::Button> cancelButton_;
  std::shared_ptr<uikit::Button> deleteButton_;
  std::shared_ptr<JWIPOOrderStateView> ipoProcessView_;
  std::shared_ptr<uikit::Label> noticeDateLabel2_;
  std::shared_ptr<uikit::Label> noticeTimeLabel_;
  std::shared_ptr<uikit::Label> endDateLabel_;
  std::shared_ptr<uikit::Label> publishDateLabel_;
  std::shared_ptr<uikit::Label> boardDateLabel2_;
};
