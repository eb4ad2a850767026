// The subscription screen as a user walks it, against the broker: the rows
// of the issues and their buttons, the quantity list with its confirmation,
// withdrawal, the prospectus, pull-to-refresh and the way to the records.

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "tests/ui/ipo/IpoScreenSupport.h"
#include "ui/ipo/JWIPOMetrics.h"
#include "ui/ipo/JWIPOQuantListCell.h"
#include "ui/ipo/JWIPOSHistoryController.h"
#include "ui/ipo/JWIPOSSubscribeController.h"
#include "ui/ipo/JWIPOStockCell.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/uikit/Font.h"

namespace {

using devbroker::IpoService;
using ipotest::Op;
using uikit::IndexPath;
using uikit::Rect;

class SubscribeScreenTest : public ipotest::IpoScreenTest {
 protected:
  void open(bool container = true) {
    screen_ = std::make_shared<JWIPOSSubscribeController>();
    show(screen_, container);
  }
  JWIPOStockCell* row(int r) {
    return dynamic_cast<JWIPOStockCell*>(screen_->tableView()->cellForRowAtIndexPath({0, r}));
  }
  int rowOf(const std::string& code) {
    const auto& list = screen_->enableSubscribeIPOStocks();
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i]->code() == code) return int(i);
    }
    return -1;
  }
  // Scrolls the row into view and returns its cell.
  JWIPOStockCell* visibleRow(const std::string& code) {
    const int r = rowOf(code);
    if (r < 0) return nullptr;
    screen_->tableView()->scrollToRowAtIndexPath({0, r}, false);
    window_->layoutIfNeeded();
    return row(r);
  }
  // Taps a button of a row and waits for the quantity list to rest.
  void openQuantities(uikit::Button* button) {
    ASSERT_TRUE(button);
    ASSERT_FALSE(button->isHidden());
    tap(*button);
    ASSERT_TRUE(waitFor([&] { return screen_->quantListPopupView() && !screen_->subscribeStockQuantList().empty(); }));
    advance(0.5);
  }
  JWIPOQuantListCell* quantRow(int r) {
    return dynamic_cast<JWIPOQuantListCell*>(screen_->quantListTableView()->cellForRowAtIndexPath({0, r}));
  }

  std::shared_ptr<JWIPOSSubscribeController> screen_;
};

TEST_F(SubscribeScreenTest, Pictures) {
  loadList();
  open();
  picture("subscribe_list");
  openQuantities(visibleRow("06618")->subcribeButton());
  picture("subscribe_quantities");
}

}  // namespace
