#pragma once

// The positions list's rows: JWPositionCell shows one holding (name over
// code, held over price, sellable over cost, profit) and follows five key
// paths of its position, moving them only when given another position
// object; the same class is the placeholder row "暂无持仓". A Hong Kong row
// carries the sell button. JWPositionHeaderCell is the list's column header.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableViewCell.h"

class JQPosition;

class JWPositionCell : public uikit::TableViewCell {
 public:
  static constexpr const char* kNormalCell = "NormalCell";
  static constexpr const char* kEmptyCell = "EmptyCell";
  static constexpr double kHeight = 44;

  explicit JWPositionCell(std::string reuseIdentifier);
  ~JWPositionCell() override;

  const std::shared_ptr<JQPosition>& position() const { return position_; }
  void setPosition(std::shared_ptr<JQPosition> position);
  // The sell button shows while a handler is set (Hong Kong rows).
  void setSellHandler(std::function<void(const std::shared_ptr<JQPosition>&)> handler);

  void setHighlighted(bool highlighted, bool animated = false) override;
  void setSelected(bool selected, bool animated = false) override;

  uikit::Label* nameLabel() const { return name_.get(); }
  uikit::Label* codeLabel() const { return code_.get(); }
  uikit::Label* quantityLabel() const { return quantity_.get(); }
  uikit::Label* priceLabel() const { return price_.get(); }
  uikit::Label* quantityTradeableLabel() const { return tradeable_.get(); }
  uikit::Label* costLabel() const { return cost_.get(); }
  uikit::Label* profitLabel() const { return profit_.get(); }
  uikit::Label* placeHolderLabel() const { return placeHolder_.get(); }
  uikit::Button* sellButton() const { return sell_.get(); }

 private:
  void keyPathChanged(const std::string& keyPath);

  std::shared_ptr<JQPosition> position_;
  std::vector<platform::ObserverToken> tokens_;
  std::shared_ptr<JWTableCellBackgroundView> background_;
  std::shared_ptr<uikit::Label> name_, code_, quantity_, price_, tradeable_, cost_, profit_, placeHolder_;
  std::shared_ptr<uikit::Button> sell_;
  std::function<void(const std::shared_ptr<JQPosition>&)> sellHandler_;
};

class JWPositionHeaderCell : public uikit::TableViewCell {
 public:
  static constexpr const char* kHeaderCell = "HeaderCell";
  static constexpr double kHeight = 30;

  JWPositionHeaderCell();
  void setIsHKAccount(bool isHKAccount);

  uikit::Label* positionLabel() const { return position_.get(); }
  uikit::Label* quantityLabel() const { return quantity_.get(); }
  uikit::Label* quantityTradeableLabel() const { return tradeable_.get(); }
  uikit::Label* profitLabel() const { return profit_.get(); }

 private:
  std::shared_ptr<uikit::Label> position_, quantity_, tradeable_, profit_;
};
