/*
 * Shows the page of preset quantities in a window, taps its tiles and checks the texts they show
 * and the quantities they report to the delegate. The page takes its values from the stored list
 * when it is created and again when the settings notification is posted. A test that needs a list
 * therefore writes it before makePage(), or writes it later and posts the notification.
 */
#include "ui/trade/JWCommonQuantSettingView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/JWFiles.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Window.h"

namespace {

// Keeps the reported quantities in the order of the taps. The settings button is not touched in
// these tests, so its callback has nothing to record.
struct QuantPageChoices : JWCommonQuantSettingDelegate {
  std::vector<uint64_t> quantities;
  void commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView&, uint64_t quantity) override {
    quantities.push_back(quantity);
  }
  void commonQuantSettingViewTouchedSettingButtonToShowController(JWCommonQuantSettingView&,
                                                                  std::shared_ptr<uikit::ViewController>) override {}
};

class CommonQuantSettingViewTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    std::filesystem::remove(JWFiles::dataFilePathForKey(kKeyCommonQuantity));
    window_ = std::make_shared<uikit::Window>(uikit::Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
  }
  // The page was given the plain address of choices_, so that link is cut before the page is
  // released.
  void TearDown() override {
    if (page_) page_->setDelegate(nullptr);
    page_.reset();
    window_.reset();
    EngineUiTest::TearDown();
  }
  // Kept out of SetUp() so that a test can store a list first. The frame ends at the window's
  // bottom, 341 + 139 = 480, and tapTile() relies on its top.
  void makePage() {
    page_ = std::make_shared<JWCommonQuantSettingView>(uikit::Rect{0, 341, 320, 139});
    page_->setDelegate(&choices_);
    window_->addSubview(page_);
  }
  // Tiles are 27 points high and the tap lands near the middle: tile 2 is touched at y = 341 + 54
  // + 13 = 408.
  void tapTile(int i) { touches().tap({100, 341 + 27.0 * i + 13}); }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto& tile : page_->tiles()) out.push_back(tile->valueLabel().text());
    return out;
  }

  QuantPageChoices choices_;
  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<JWCommonQuantSettingView> page_;
};

TEST_F(CommonQuantSettingViewTest, WithoutAFileTheTilesAreNamedAndEmpty) {
  makePage();
  ASSERT_EQ(page_->tiles().size(), 5u);
  EXPECT_EQ(page_->tiles()[0]->nameLabel().text(), "数量一");
  EXPECT_EQ(page_->tiles()[4]->nameLabel().text(), "数量五");
  EXPECT_EQ(shown(), std::vector<std::string>(5, ""));
  // An empty tile still answers a tap, and reports a quantity of 0.
  tapTile(2);
  EXPECT_EQ(choices_.quantities, std::vector<uint64_t>{0});
  EXPECT_EQ(page_->tiles()[2]->backgroundColor(), JWQuantTouchView::highlightColor());
  // The highlight is brief: it shows right after the tap and is gone 0.35 seconds later.
  advance(0.35);
  EXPECT_EQ(page_->tiles()[2]->backgroundColor(), JWQuantTouchView::normalColor());
}

TEST_F(CommonQuantSettingViewTest, ASavedListReplacesEveryTileAndARemovedQuantityCannotBeOrdered) {
  ASSERT_TRUE(JWFiles::setArray(nlohmann::json::array({100, 300, 500}), kKeyCommonQuantity));
  makePage();
  EXPECT_EQ(shown(), (std::vector<std::string>{"100", "300", "500", "", ""}));
  tapTile(2);
  // Writing the file alone tells the page nothing; the notification posted next makes it read the
  // list again.
  ASSERT_TRUE(JWFiles::setArray(nlohmann::json::array({1000}), kKeyCommonQuantity));
  platform::NotificationCenter::defaultCenter().post(kNotifyCommonSettingResponse);
  EXPECT_EQ(shown(), (std::vector<std::string>{"1,000", "", "", "", ""}));
  // The same tile reported 500 before. Its value went with its text, so the second tap gives 0 and
  // not the old quantity.
  tapTile(2);
  EXPECT_EQ(choices_.quantities, (std::vector<uint64_t>{500, 0}));
}

TEST_F(CommonQuantSettingViewTest, EntriesThatAreNotQuantitiesLeaveTheirTilesEmpty) {
  // An unusable entry keeps its place instead of letting later ones move up, so 700 stays on the
  // fourth tile. The text "200", the negative and the fraction are refused, and so is 4294967296,
  // one more than 32 unsigned bits hold. 800 and 900 are the sixth and seventh entries and have no
  // tile.
  ASSERT_TRUE(JWFiles::setArray(nlohmann::json::array({"200", 4294967296LL, -5, 700, 1.5, 800, 900}), kKeyCommonQuantity));
  makePage();
  EXPECT_EQ(shown(), (std::vector<std::string>{"", "", "", "700", ""}));
}

}  // namespace
