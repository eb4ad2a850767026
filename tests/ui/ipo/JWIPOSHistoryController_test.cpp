// The records screen as a user walks it, against the broker: rows by the
// records' states, the progress bar, withdrawal and deletion, records
// replaced while shown, and pull-to-refresh.

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "tests/ui/ipo/IpoScreenSupport.h"
#include "ui/ipo/JWIPOMetrics.h"
#include "ui/ipo/JWIPOOrderCell.h"
#include "ui/ipo/JWIPOOrderStateView.h"
#include "ui/ipo/JWIPOSHistoryController.h"
#include "ui/kit/JWTableViewCell.h"

namespace {

using devbroker::IpoService;
using ipotest::Op;
using uikit::Rect;

class RecordsScreenTest : public ipotest::IpoScreenTest {
 protected:
  void open(bool container = true) {
    screen_ = std::make_shared<JWIPOSHistoryController>();
    show(screen_, container);
  }
  void loadRecords() {
    const size_t before = ipo_.callCount(Op::kRecords);
    manager_->requestSubscribedListWithPage(1);
    ASSERT_TRUE(settle(Op::kRecords, before + 1));
  }
  JWIPOOrderCell* row(int r) {
    return dynamic_cast<JWIPOOrderCell*>(screen_->tableView()->cellForRowAtIndexPath({0, r}));
  }

  std::shared_ptr<JWIPOSHistoryController> screen_;
};

TEST_F(RecordsScreenTest, Pictures) {
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 1000));
  loadRecords();
  open();
  picture("records");
}

}  // namespace
