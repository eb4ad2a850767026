#pragma once

// The row of one issue on the subscription screen: its name and code (a
// touch on the name opens the prospectus), admission amount with the lot
// size after it, the end of subscription, the listing day, the quantity
// subscribed, and the subscribe, modify and withdraw buttons the issue's
// state allows. The buttons report to the delegate by operation code.
// Main thread only.

#include <cstdint>
#include <memory>

#include "ui/ipo/JWIPOStock.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableViewCell.h"

class JWIPOStockCell;

class JWIPOStockCellDelegate {
 public:
  virtual ~JWIPOStockCellDelegate() = default;
  virtual void ipoStockCell(JWIPOStockCell& cell, int32_t operation) = 0;
};

class JWIPOStockCell : public uikit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "IpoStockCell";
  enum Operation : int32_t { kOperationName = 0, kOperationSubscribe = 1, kOperationCancel = 2, kOperationEdit = 3 };

  JWIPOStockCell();

  const std::shared_ptr<JWIPOStock>& stock() const { return stock_; }
  // Fills the row from the issue.
  void setStock(std::shared_ptr<JWIPOStock> stock);
  // Held weakly.
  void setDelegate(std::weak_ptr<JWIPOStockCellDelegate> delegate) { delegate_ = std::move(delegate); }

  void handleNameButton();
  void handleSubscribeButton();
  void handleCancelButton();
  void handleEditButton();

  uikit::ImageView* bgImageView() const { return bgImageView_.get(); }
  uikit::Label* nameLabel() const { return nameLabel_.get(); }
  uikit::Label* admissionLabel() const { return admissionLabel_.get(); }
  uikit::Label* lotSizeLabel() const { return lotSizeLabel_.get(); }
  uikit::Label* endTimeLabel() const { return endTimeLabel_.get(); }
  uikit::Label* publishTimeLabel() const { return publishTimeLabel_.get(); }
  uikit::Label* subscibedLabe() const { return subscibedLabe_.get(); }
  uikit::Button* nameButton() const { return nameButton_.get(); }
  uikit::Button* subcribeButton() const { return subcribeButton_.get(); }
  uikit::Button* editButton() const { return editButton_.get(); }
  uikit::Button* cancelButton() const { return cancelButton_.get(); }

 private:
  void report(int32_t operation);

  std::shared_ptr<JWIPOStock> stock_;
  std::weak_ptr<JWIPOStockCellDelegate> delegate_;
  std::shared_ptr<uikit::ImageView> bgImageView_;
  std::shared_ptr<uikit::Label> nameLabel_;
  std::shared_ptr<uikit::Label> admissionLabel_;
  std::shared_ptr<uikit::Label> lotSizeLabel_;
  std::shared_ptr<uikit::Label> endTimeLabel_;
  std::shared_ptr<uikit::Label> publishTimeLabel_;
  std::shared_ptr<uikit::Label> subscibedLabe_;
  std::shared_ptr<uikit::Button> nameButton_;
  std::shared_ptr<uikit::Button> subcribeButton_;
  std::shared_ptr<uikit::Button> editButton_;
  std::shared_ptr<uikit::Button> cancelButton_;
};
