/*
 * Pairs a table cell for one fill with the screen that lists an order's fills. The screen owns the
 * order, the full trade list and the filtered list the rows are read from, and gives cells shared
 * pointers into the latter. Callers set the order before the screen appears, because the labels
 * are filled on appearance and not on update.
 */
#pragma once

// One order of the records with its fills: direction and status, stock,
// quantity and price, creation time, and the fills of the given list whose
// order ID is the order's. Dates in Hong Kong time for orders of both
// markets. Main thread only.

#include <memory>
#include <vector>

#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/uikit/Label.h"
#include "ui/trade/JWTableAnswers.h"
#include "ui/uikit/TableView.h"

class JQOrder;
class JQTrade;

// Serves both as a fill row and, with a header identifier, as the section header. The identifier
// is fixed at construction and sets the layout.
class JWOrderDetailsCell : public JWAnoleTableViewCell {
 public:
  explicit JWOrderDetailsCell(std::string reuseIdentifier);

  // Null until a fill is set, and so always null in a header.
  const std::shared_ptr<JQTrade>& trade() const { return trade_; }
  // Fills the labels when the fill differs from the one shown.
  void setTrade(std::shared_ptr<JQTrade> trade);

  // The accessors give fixed meanings to the slots of labels_, so the indexes here are the only
  // record of which label is which.
  uikit::Label* dateLabel1() const { return labels_[0].get(); }
  uikit::Label* dateLabel2() const { return labels_[1].get(); }
  uikit::Label* quantityLabel() const { return labels_[2].get(); }
  uikit::Label* priceLabel() const { return labels_[3].get(); }
  uikit::Label* brokerLabel() const { return labels_[4].get(); }
  uikit::Label* brokerNameLabel() const { return labels_[5].get(); }

  void layoutSubviews() override;

 private:
  std::shared_ptr<JQTrade> trade_;
  std::shared_ptr<uikit::Label> labels_[6];
};

class JWOrderDetailsController : public JWBaseViewController {
 public:
  JWOrderDetailsController() = default;
  ~JWOrderDetailsController() override;

  void updateWithOrder(std::shared_ptr<JQOrder> order, std::vector<std::shared_ptr<JQTrade>> trades);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const std::shared_ptr<JQOrder>& order() const { return order_; }
  const std::vector<std::shared_ptr<JQTrade>>& correlativeTrades() const { return correlativeTrades_; }
  uikit::TableView* tabelView() const { return tabelView_.get(); }
  // The label accessors return null until viewDidLoad has built the views.
  uikit::Label* directionLabel() const { return directionLabel_.get(); }
  uikit::Label* statusLabel() const { return statusLabel_.get(); }
  uikit::Label* stockLabel() const { return stockLabel_.get(); }
  uikit::Label* priceQuantLabel() const { return priceQuantLabel_.get(); }
  uikit::Label* dateLabel() const { return dateLabel_.get(); }

  // These four take the table's questions by way of answers_; rows come from correlativeTrades_,
  // never from trades_.
  int numberOfRowsInSection(uikit::TableView& table, int section);
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path);
  double heightForHeaderInSection(uikit::TableView& table, int section);
  std::shared_ptr<uikit::View> viewForHeaderInSection(uikit::TableView& table, int section);

 private:
  bool isUS() const;

  // Bound to this object and handed to the table by address, so it must stay in place as long as
  // the table may ask.
  JWTableAnswers<JWOrderDetailsController> answers_{*this};

  std::shared_ptr<JQOrder> order_;
  // As handed in: it may hold other orders' fills and null entries.
  std::vector<std::shared_ptr<JQTrade>> trades_;
  // The shown order's fills, in the order of trades_; a row number is an index into this list.
  std::vector<std::shared_ptr<JQTrade>> correlativeTrades_;
  std::shared_ptr<uikit::TableView> tabelView_;
  std::shared_ptr<uikit::Label> directionLabel_, statusLabel_, stockLabel_, priceQuantLabel_, dateLabel_;
  std::shared_ptr<uikit::Label> directionLocLabel_, stockLocLabel_, priceQuantLocLabel_, dateLocLabel_;
};
