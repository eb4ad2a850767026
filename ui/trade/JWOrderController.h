#pragma once

// Today's orders of the user's Hong Kong account (JWUOrderController: US
// account), in the engine's order, optionally only those with fills. A tap
// opens a row to show its buttons; any change of today's orders closes it.
// Shown as the trade container's right panel and inside the orders screens.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWSubAccountViewController.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableView.h"

class JQOrder;
namespace uikit {
class NavigationController;
class TapGestureRecognizer;
}  // namespace uikit

class JWOrderController : public JWSubAccountViewController,
                          public uikit::TableViewDataSource,
                          public uikit::TableViewDelegate,
                          public uikit::GestureRecognizerDelegate {
 public:
  // Registered names: alone (the trade container's right panel), and inside
  // the orders screens.
  static constexpr const char* kIdentifier = "JWOrderController";
  static constexpr const char* kInRecordsIdentifier = "JWOrderControllerInRecords";

  JWOrderController();
  explicit JWOrderController(FromStoryboard);
  ~JWOrderController() override;

  void viewDidLoad() override;
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) override;

  // 0 all of today's orders, 1 only those with a filled quantity.
  void filterOrdersWithType(int type);
  int type() const { return type_; }
  int orderSelectedRow() const { return orderSelectedRow_; }
  const std::vector<std::shared_ptr<JQOrder>>& todayOrders() const { return todayOrders_; }
  uikit::NavigationController* navController() const { return navController_.lock().get(); }
  void setNavController(std::weak_ptr<uikit::NavigationController> nav);
  // The managers the rows' actions go to; by default the trade service's.
  void setManagers(orderactions::Managers managers) { managers_ = std::move(managers); }
  // Inside the orders screens the list has no title band of its own.
  void setShowsTitleBand(bool shows) { showsTitleBand_ = shows; }

  uikit::TableView* tableView() const { return tableView_.get(); }
  uikit::View* titleBGView() const { return titleBGView_.get(); }
  uikit::Label* titleLabel() const { return titleLabel_.get(); }
  // A tap on the table outside every row.
  void onTapTableView();

  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  double heightForHeaderInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::View> viewForHeaderInSection(uikit::TableView& table, int section) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override;
  // Alongside the table's own row selection.
  bool gestureRecognizerShouldRecognizeSimultaneously(uikit::GestureRecognizer&, uikit::GestureRecognizer&) override {
    return true;
  }

 protected:
  explicit JWOrderController(bool us, bool fromStoryboard);
  bool us() const { return us_; }

 private:
  void observeOrders();
  void refilter() { filterOrdersWithType(type_); }

  bool us_;
  bool showsTitleBand_ = true;
  int type_ = 0;
  int orderSelectedRow_ = -1;
  // Rows rebuilt by a tap's re-measure keep the tap's open state.
  bool remeasuring_ = false;
  std::vector<std::shared_ptr<JQOrder>> todayOrders_;
  std::weak_ptr<uikit::NavigationController> navController_;
  orderactions::Managers managers_;
  std::shared_ptr<uikit::TableView> tableView_;
  std::shared_ptr<uikit::View> titleBGView_;
  std::shared_ptr<uikit::Label> titleLabel_;
  std::shared_ptr<uikit::TapGestureRecognizer> tap_;
  platform::ObserverToken ordersToken_, editToken_, todayToken_;
};

class JWUOrderController : public JWOrderController {
 public:
  static constexpr const char* kIdentifier = "JWUOrderController";
  static constexpr const char* kInRecordsIdentifier = "JWUOrderControllerInRecords";

  JWUOrderController();
  explicit JWUOrderController(FromStoryboard);
};
