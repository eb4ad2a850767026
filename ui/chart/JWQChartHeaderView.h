#pragma once

// The thin strip above a chart pane. The plain header draws the strip; the
// indicator header adds up to two titles at the left, one name-and-value
// pair per indicator line, and, on request, three status fields at the
// right (server time, market state, the quote-delay notice) that follow the
// application data. The texts are display-only labels in the theme's header
// font. Layout is kept in frames.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/chart/JWQChartAbstractView.h"
#include "ui/uikit/Label.h"

class JQHKTDateFormatter;
class JWQChartHeaderView;

// The pane that owns a header; the header itself sends it nothing.
class JWQChartHeaderViewDelegate {
 public:
  virtual ~JWQChartHeaderViewDelegate() = default;
  virtual void chartHeaderViewDidClickedBtnZoom(JWQChartHeaderView&, int /*direction*/) {}
  virtual void chartHeaderViewDidClickedPageBtn(JWQChartHeaderView&, int /*direction*/) {}
  virtual void chartHeaderViewDidClickedInfoBtn(JWQChartHeaderView&) {}
};

class JWQChartHeaderView : public JWQChartAbstractView {
 public:
  static constexpr double kHeight = 14;

  // (0, 0, the width of `bounds`, 14): the top of a pane.
  static uikit::Rect suggestedHeaderFrameInBounds(const uikit::Rect& bounds);

  explicit JWQChartHeaderView(const uikit::Rect& frame = {});

  bool hasZoomButton() const { return hasZoomButton_; }
  void setHasZoomButton(bool v) { hasZoomButton_ = v; }
  bool hasInfoButton() const { return hasInfoButton_; }
  void setHasInfoButton(bool v) { hasInfoButton_ = v; }
  // Not owned; the pane clears it before it goes.
  JWQChartHeaderViewDelegate* delegate() const { return delegate_; }
  void setDelegate(JWQChartHeaderViewDelegate* d) { delegate_ = d; }

  void drawInContext(uikit::GraphicsContext& context) override;

 private:
  bool hasZoomButton_ = false;
  bool hasInfoButton_ = false;
  JWQChartHeaderViewDelegate* delegate_ = nullptr;
};

class JWQChartIndicatorHeaderView : public JWQChartHeaderView {
 public:
  using Field = std::shared_ptr<uikit::Label>;

  // The frame of the header of a pane with these bounds.
  static std::shared_ptr<JWQChartIndicatorHeaderView> withParentViewBounds(const uikit::Rect& bounds);

  explicit JWQChartIndicatorHeaderView(const uikit::Rect& frame = {});
  ~JWQChartIndicatorHeaderView() override;

  const std::optional<std::string>& title1() const { return title1_; }
  void setTitle1(std::optional<std::string> title);
  const std::optional<std::string>& title2() const { return title2_; }
  void setTitle2(std::optional<std::string> title);
  uikit::Color title1Color() const { return title1Color_; }
  // Nothing means white.
  void setTitle1Color(std::optional<uikit::Color> color);
  uikit::Color title2Color() const { return title2Color_; }
  void setTitle2Color(std::optional<uikit::Color> color);
  const std::vector<std::string>& aryButtonTitle() const { return aryButtonTitle_; }
  // An empty list takes the name fields away (the stored names stay).
  void setAryButtonTitle(const std::vector<std::string>& titles);
  const std::vector<uikit::Color>& aryButtonTitleColor() const { return aryButtonTitleColor_; }
  void setAryButtonTitleColor(const std::vector<uikit::Color>& colors);
  const std::vector<int>& aryButtonStatus() const { return aryButtonStatus_; }
  // Per line: 0 dims the name and hides the value.
  void setAryButtonStatus(const std::vector<int>& status);
  double titleWidth() const { return titleWidth_; }
  void setTitleWidth(double w) { titleWidth_ = w; }
  double buttonWidth() const { return buttonWidth_; }
  void setButtonWidth(double w) { buttonWidth_ = w; }

  // Rebuilds the fields from the titles, names and colours.
  void updateHeaderLayout();
  // The values under the cross-hair: nothing empties them, a list of
  // another length than the value fields changes nothing.
  void updateButtonDetailLabelWithValue(const std::optional<std::vector<std::string>>& values);

  bool hasQuoteStatusLabel() const { return hasQuoteStatusLabel_; }
  void setHasQuoteStatusLabel(bool has);
  bool didObserveQuoteKeyPath() const { return didObserveQuoteKeyPath_; }
  // 0 server time, 1 market state, 2 quote-delay notice.
  void updateQuoteStatusWithType(int type);

  const Field& lblTitle1() const { return lblTitle1_; }
  const Field& lblTitle2() const { return lblTitle2_; }
  const std::vector<Field>& aryButton() const { return aryButton_; }
  const std::vector<Field>& aryButtonDetailLabel() const { return aryButtonDetailLabel_; }
  const Field& lblServerTime() const { return lblServerTime_; }
  const Field& lblMarketStatus() const { return lblMarketStatus_; }
  const Field& lblQuoteStatus() const { return lblQuoteStatus_; }

  // A text's width in the header font when it lies above 0 and below 400.
  static std::optional<double> measuredWidth(const std::string& text);

 private:
  Field makeField(const uikit::Rect& frame, const std::string& text, const uikit::Color& color,
                  uikit::TextAlignment alignment = uikit::TextAlignment::Left);
  void removeNameFields();
  void stopObservingQuoteStatus();
  void quoteStatusChanged(int type);

  std::optional<std::string> title1_, title2_;
  uikit::Color title1Color_ = uikit::Color::whiteColor();
  uikit::Color title2Color_ = uikit::Color::whiteColor();
  std::vector<std::string> aryButtonTitle_;
  std::vector<uikit::Color> aryButtonTitleColor_;
  std::vector<int> aryButtonStatus_;
  double titleWidth_ = 80;
  double buttonWidth_ = 80;
  bool hasQuoteStatusLabel_ = false;
  bool didObserveQuoteKeyPath_ = false;
  Field lblTitle1_, lblTitle2_;
  std::vector<Field> aryButton_, aryButtonDetailLabel_;
  Field lblServerTime_, lblMarketStatus_, lblQuoteStatus_;
  std::vector<platform::ObserverToken> quoteObservations_;
  std::unique_ptr<JQHKTDateFormatter> serverTimeFormatter_;
};
