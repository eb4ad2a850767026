/*
 * Fills a static table of seven menu rows from one constant table and opens the screen behind the
 * row that is tapped. viewDidLoad builds a cell per entry and files it under its section;
 * didSelectRowAtIndexPath later turns a section and row back into an entry index. Both walk the
 * table in order, so the position of an entry decides its place on screen, its cell slot and its
 * action.
 */
#include "ui/shell/JWMoreController.h"

#include "ui/kit/JWFactory.h"
#include "ui/quote/JWWarrantKingController.h"
#include "ui/trade/JWCapitalAccountController.h"
#include "ui/trade/JWTriggersController.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

namespace {
// Rows and where they lead: sections 0 to 3, section 4 has no footer.
struct MoreRow {
  const char* title;
  int section;
  const char* destination;  // pushed by class name; nullptr: handled in code
};
// The header's cell accessors and the test for index 1 below go by position, so a reordered entry
// must be matched in both.
const MoreRow kRows[7] = {
    {"账户资金", 0, JWCapitalAccountController::kIdentifier},
    {"条件管理", 0, nullptr},
    {"系统通知", 1, "JWMailBoxController"},
    {"意见反馈", 1, "JWFeedbackController"},
    {"关于", 2, "JWAboutController"},
    {"设置", 2, "JWSettingController"},
    {"窝轮王", 3, JWWarrantKingController::kIdentifier},
};
}  // namespace

JWMoreController::JWMoreController() : JWStaticTableController(4) {}

void JWMoreController::viewDidLoad() {
  JWStaticTableController::viewDidLoad();
  setTitle("更多");
  tradeButton_ = JWFactory::setButtonToBeTradeButton(JWFactory::creatTradeButton());
  tradeButton_->setFrame({0, 8, 50, 28});
  auto item = std::make_shared<BarButtonItem>();
  item->customView = tradeButton_;
  navigationItem().rightBarButtonItem = item;
  rows_.assign(5, {});
  for (int i = 0; i < 7; ++i) {
    cells_[i] = std::make_shared<JWMoreTableViewCell>();
    cells_[i]->titleLabel()->setText(kRows[i].title);
    cells_[i]->setEnableShowHighlighted(true);
    rows_[std::size_t(kRows[i].section)].push_back(cells_[i]);
  }
}

void JWMoreController::didSelectRowAtIndexPath(TableView& table, IndexPath path) {
  auto* nav = navigationController();
  int index = -1;
  // Counts the entries of the tapped section: section 2, row 1 passes index 4 with seen 0 and
  // matches index 5 with seen 1. Without a match index stays -1 and the tap only deselects.
  for (int i = 0, seen = 0; i < 7; ++i) {
    if (kRows[i].section != path.section) continue;
    if (seen++ == path.row) index = i;
  }
  if (index == 1) {
    // Conditional orders, opened from here (`from` 1).
    if (auto triggers = ScreenRegistry::instantiateViewControllerWithIdentifier(JWTriggersController::kIdentifier)) {
      if (auto* list = dynamic_cast<JWTriggersController*>(triggers.get())) list->setFrom(1);
      if (nav) nav->pushViewController(triggers, true);
    }
  } else if (index >= 0 && kRows[index].destination && nav) {
    if (auto screen = ScreenRegistry::instantiateViewControllerWithIdentifier(kRows[index].destination))
      nav->pushViewController(screen, true);
  }
  table.deselectRowAtIndexPath(path, true);
}
