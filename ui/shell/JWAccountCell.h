#pragma once

// A row of the login screen's drop-down of remembered accounts: the login
// name and a delete button. Deleting takes the account off the remembered
// list and tells the delegate, which also forgets its stored password.

#include <memory>

#include "engine/core/JQAccount.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableViewCell.h"

class JWAccountCell;

class JWAccountCellDelegate {
 public:
  virtual void cellFinishedDeleteAccount(JWAccountCell& cell, const std::shared_ptr<JQAccount>& account) = 0;

 protected:
  ~JWAccountCellDelegate() = default;
};

class JWAccountCell : public uikit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "LoginHistoryCell";

  JWAccountCell();

  const std::shared_ptr<JQAccount>& account() const { return account_; }
  void setAccount(std::shared_ptr<JQAccount> account);
  // Not retained.
  std::weak_ptr<JWAccountCellDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWAccountCellDelegate> delegate) { delegate_ = std::move(delegate); }

  uikit::Label* label() const { return label_.get(); }
  uikit::Button* deleteButton() const { return deleteButton_.get(); }

  void onDeleteButton();
  // Never shown selected.
  void setSelected(bool selected, bool animated = false) override;

 private:
  std::shared_ptr<JQAccount> account_;
  std::weak_ptr<JWAccountCellDelegate> delegate_;
  std::shared_ptr<uikit::Label> label_;
  std::shared_ptr<uikit::Button> deleteButton_;
};
