#pragma once

// Today's orders of the user's Hong Kong account (JWUOrderController: US
// account), in the engine's order, optionally only those with fills. A tap
// opens a row to show its buttons; any change of today's orders closes it.
// Shown as the trade container's right panel and inside the orders screens.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/trade/JWOrderListController.h"
#include "ui/uikit/Label.h"

class JQOrder;

class JWOrderController : public JWOrderListController {
 public:
  // Registered names: alone (the trade container's right panel), and inside
  // the orders screens.
  static constexpr const char* kIdentifier = "JWOrderController";
  static constexpr const char* kInRecordsIdentifier = "JWOrderControllerInRecords";

  JWOrderController();
  explicit JWOrderController(FromStoryboard);

  void viewDidLoad() override;
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) override;

  // 0 all of today's orders, 1 only those with a filled quantity.
  void filterOrdersWithType(int type);
  int type() const { return type_; }
  int orderSelectedRow() const { return openRow(); }
  const std::vector<std::shared_ptr<JQOrder>>& todayOrders() const { return todayOrders_; }
  // Inside the orders screens the list has no title band of its own.
  void setShowsTitleBand(bool shows) { showsTitleBand_ = shows; }

  uikit::TableView* tableView() const { return tableView_.get(); }
  uikit::View* titleBGView() const { return titleBGView_.get(); }
  uikit::Label* titleLabel() const { return titleLabel_.get(); }
  // A tap on the table outside every row.
  void onTapTableView() { closeOpenRow(); }

 protected:
  explicit JWOrderController(bool us, bool fromStoryboard);
  bool us() const { return us_; }

 private:
  void observeOrders();
  void refilter() { filterOrdersWithType(type_); }
  std::shared_ptr<uikit::TableViewCell> orderRow(uikit::TableView& table, std::size_t index);
  void toggleRow(uikit::TableView& table, std::size_t index);

  bool us_;
  bool showsTitleBand_ = true;
  int type_ = 0;
  // Rows rebuilt by a tap's re-measure keep the tap's open state.
  bool remeasuring_ = false;
  std::vector<std::shared_ptr<JQOrder>> todayOrders_;
  std::shared_ptr<uikit::TableView> tableView_;
  std::shared_ptr<uikit::View> titleBGView_;
  std::shared_ptr<uikit::Label> titleLabel_;
  platform::ObserverToken ordersToken_, editToken_, todayToken_;
};

class JWUOrderController : public JWOrderController {
 public:
  static constexpr const char* kIdentifier = "JWUOrderController";
  static constexpr const char* kInRecordsIdentifier = "JWUOrderControllerInRecords";

  JWUOrderController();
  explicit JWUOrderController(FromStoryboard);
};
