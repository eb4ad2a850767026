#pragma once

// The pull-to-refresh header of a list: a view placed above a table's
// content (at 0, -200, 320, 200) that the list tells of each scroll and of
// the end of each drag. A drag released past the threshold reports one pull
// to the delegate, unless the delegate answers that loading runs; the header
// then shows the loading state, the list resting with the loading row in
// view, until it is told that loading finished and the list goes back to its
// top. It shows the last-update time that it asks its delegate for. Main
// thread only.

#include <optional>
#include <string>

#include "platform/Clock.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScrollView.h"

namespace uikit {

class RefreshTableHeaderView;

class RefreshTableHeaderDelegate {
 public:
  virtual ~RefreshTableHeaderDelegate() = default;
  virtual void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& header) = 0;
  virtual bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& header) = 0;
  // None: no update yet.
  virtual std::optional<platform::Clock::WallTime> refreshTableHeaderDataSourceLastUpdated(
      RefreshTableHeaderView& header) = 0;
};

class RefreshTableHeaderView : public View {
 public:
  enum class State { Normal, Pulling, Loading };

  // How far past the top of the list a release refreshes.
  static constexpr double kPullThreshold = 65;
  // The height of the loading row the list is held open by.
  static constexpr double kLoadingHeight = 60;

  explicit RefreshTableHeaderView(const Rect& frame);

  // Not owned; the owner clears it before it goes.
  RefreshTableHeaderDelegate* delegate() const { return delegate_; }
  void setDelegate(RefreshTableHeaderDelegate* delegate) { delegate_ = delegate; }

  State state() const { return state_; }
  // Asks the delegate for the last update and shows it.
  void refreshLastUpdatedDate();

  // What the list passes on.
  void refreshScrollViewDidScroll(ScrollView& scrollView);
  void refreshScrollViewDidEndDragging(ScrollView& scrollView);
  void refreshScrollViewDataSourceDidFinishedLoading(ScrollView& scrollView);

  Label* statusLabel() const { return status_.get(); }
  Label* lastUpdatedLabel() const { return lastUpdated_.get(); }
  // The text shown for a last update at `time`, in the local time of the device.
  static std::string lastUpdatedText(platform::Clock::WallTime time);

  void layoutSubviews() override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;

 private:
  void setState(State state);
  void holdLoadingRowInView(ScrollView& scrollView);

  RefreshTableHeaderDelegate* delegate_ = nullptr;
  State state_ = State::Normal;
  std::shared_ptr<Label> status_;
  std::shared_ptr<Label> lastUpdated_;
  double insetBeforeLoading_ = 0;
};

}  // namespace uikit
