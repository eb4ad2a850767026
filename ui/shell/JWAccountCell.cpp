/*
 * Builds the account row once in the constructor, then setAccount refills it on reuse. A tap on
 * the button rewrites the remembered list first and tells the delegate after, so the delegate
 * already finds the account gone from that list.
 */
#include "ui/shell/JWAccountCell.h"

#include "ui/shell/JWShellArtwork.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"

using namespace uikit;
namespace m = shellmetrics;

JWAccountCell::JWAccountCell() : TableViewCell(kReuseIdentifier) {
  jwartwork::registerShellArtwork();
  setBackgroundColor(Color::clear());
  setOpaque(false);
  contentView()->setBackgroundColor(Color::clear());
  setSelectionStyle(TableViewCellSelectionStyle::None);
  label_ = std::make_shared<Label>(m::kAccountLabel);
  label_->setFont(Font::systemFont(15));
  label_->setTextColor(m::kSilver);
  label_->setBackgroundColor(Color::clear());
  contentView()->addSubview(label_);
  deleteButton_ = std::make_shared<Button>(m::kAccountDeleteButton);
  deleteButton_->setImage(Image::named("login_history_delete.png"), ControlStateNormal);
  // The cell outlives no tap of its own button: a raw pointer is safe here.
  deleteButton_->addTarget([this](Control&) { onDeleteButton(); }, ControlEventTouchUpInside);
  contentView()->addSubview(deleteButton_);
}

void JWAccountCell::setAccount(std::shared_ptr<JQAccount> account) {
  // Compares the pointers, so setting the same object again leaves the label untouched.
  if (account == account_) return;
  account_ = std::move(account);
  label_->setText(account_ ? account_->login() : "");
}

void JWAccountCell::onDeleteButton() {
  if (!account_) return;
  // A local copy keeps the account alive and unchanged even if the delegate gives this cell
  // another account during the call.
  auto account = account_;
  auto remembered = JQAccount::accounts().value_or(JQAccount::Accounts{});
  // Removes every entry equal to the account, duplicates included; null entries stay.
  std::erase_if(remembered, [&](const std::shared_ptr<JQAccount>& a) { return a && a->isEqual(*account); });
  JQAccount::saveAccounts(remembered);
  if (auto delegate = delegate_.lock()) delegate->cellFinishedDeleteAccount(*this, account);
}

// Passes false whatever was asked for.
void JWAccountCell::setSelected(bool, bool animated) { TableViewCell::setSelected(false, animated); }
