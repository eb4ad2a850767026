/*
 * Base for tests that draw a chart: a derived test names an output folder, puts chart data into
 * the controller's map, makes a widget and passes it to render, which returns the picture it
 * saved. The data has to be in the map before the widget registers, because the controller answers
 * an unknown stock and type with chart data that has no table laid out.
 */
#pragma once

// The chart widget over a white host, rendered at scale 2 with chart data of
// real shapes from a fake controller; each picture is written for review.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/JQStock.h"
#include "tests/support/TestHome.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWQChartView.h"

namespace charttestui {

class ChartRenderingFixture : public uitest::EngineUiTest {
 protected:
  explicit ChartRenderingFixture(std::string folder) : folderName_(std::move(folder)) {}

  void SetUp() override {
    EngineUiTest::SetUp();
    stock_ = cachedStock(700, "00700", 1, 320000, 324600);
    controller_ = std::make_shared<FakeChartDataController>(&log_);
    folder_ = testsupport::freshFolder(folderName_.c_str());
  }

  std::shared_ptr<JWQChartView> widget(const uikit::Rect& frame, bool landscape) {
    auto w = std::make_shared<JWQChartView>(frame);
    w->setChartDataController(controller_);
    if (landscape) {
      w->setDefaultViewParametersForiOSHorizontal();
    } else {
      w->setDefaultViewParametersForiOSVertical();
    }
    return w;
  }

  uikit::Image render(const std::shared_ptr<JWQChartView>& w, const char* name) {
    auto host = std::make_shared<uikit::View>(uikit::Rect{0, 0, w->frame().width(), w->frame().height()});
    host->setBackgroundColor(uikit::Color::whiteColor());
    host->addSubview(w);
    host->layoutIfNeeded();
    auto image = host->snapshotImage(2, true);
    // A failed write fails the test but does not stop it, so the caller still gets the image.
    EXPECT_TRUE(image.writePng((folder_ / (std::string(name) + ".png")).string()));
    w->removeFromSuperview();
    return image;
  }

  // Declared before the controller, which keeps a plain pointer to it, because members are
  // destroyed in reverse order.
  CallLog log_;
  Tables tables_;
  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<FakeChartDataController> controller_;
  std::filesystem::path folder_;

 private:
  std::string folderName_;
};

}  // namespace charttestui
