/*
 * Passes a widget's calls on to a JQChartDataController. The controller is looked up through a
 * stored function at the time of each call, so the two factories differ just in that function: one
 * asks for the shared instance, the other hands back the caller's reference.
 */
#include "ui/chart/JWQChartDataControlling.h"

#include <functional>

#include "engine/chart/JQChartDataController.h"

namespace {

class ControllerAdapter final : public JWQChartDataControlling {
 public:
  explicit ControllerAdapter(std::function<JQChartDataController&()> controller)
      : controller_(std::move(controller)) {}

  std::shared_ptr<JQChartData> registerView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    return controller_().registerView(view);
  }
  void unRegisterView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    controller_().unRegisterView(view);
  }
  bool fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    return controller_().fetchChartDataForView(view);
  }
  bool fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    return controller_().fetchSnapshotDataForView(view);
  }
  uint32_t latestMinuteTimeForMarket(uint8_t marketID) const override {
    return controller_().timeTables().latestMinuteTimeForMarket(marketID);
  }

 private:
  std::function<JQChartDataController&()> controller_;
};

}  // namespace

std::shared_ptr<JWQChartDataControlling> JWQChartDataControlling::shared() {
  // Made on the first call and kept for the rest of the process, so later calls return the same
  // adapter.
  static const auto adapter =
      std::make_shared<ControllerAdapter>([]() -> JQChartDataController& { return JQChartDataController::shareInstance(); });
  return adapter;
}

std::shared_ptr<JWQChartDataControlling> JWQChartDataControlling::adapting(JQChartDataController& controller) {
  // The lambda holds a reference, not a copy, and every call makes a new adapter around it.
  return std::make_shared<ControllerAdapter>([&controller]() -> JQChartDataController& { return controller; });
}
