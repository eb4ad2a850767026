#pragma once

// The cross-hair overlay that every chart shares while a finger rests on it:
// the two lines through the touched point, value boxes at the left, right
// and bottom edges, two dots on the price lines, the detail panel with the
// touched item's figures, and, apart from the cross-hair, a dot that flashes
// a newly pushed price for a given interval.
//
// The overlay holds no data of its own: the content view that handles the
// long press adds it, the charts fill its properties and its detail record
// on every move, and the content view removes it at the end. Points and dot
// heights are in the flipped drawing space (origin bottom left); a negative
// coordinate hides what it places. Geometry and texts come from the static
// functions below. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Timer.h"
#include "ui/chart/JWQChartAbstractView.h"
#include "ui/chart/JWQCrossDetailInfoItem.h"

class JQCalendar;

class JWQCrossInfoView : public JWQChartAbstractView {
 public:
  enum ColorClass { kNormal = 2, kRising = 3, kFalling = 4 };

  // One row of the detail panel, rectangles in the view's top-left space.
  struct DetailRow {
    std::string label;
    std::string value;
    ColorClass colorClass = kNormal;
    uikit::Rect labelRect;
    uikit::Rect valueRect;
    // The minute panel's fourth row holds its place only.
    bool drawn = true;
  };
  struct DetailPanel {
    // In the flipped space.
    uikit::Rect rect;
    // The K-line panel's centred date row.
    std::optional<DetailRow> dateRow;
    std::vector<DetailRow> rows;
  };
  struct ValueBox {
    std::string text;
    uikit::Rect box;       // top-left space, before the 0.5 inset
    uikit::Rect textRect;  // top-left space
    uikit::TextAlignment alignment = uikit::TextAlignment::Left;
  };

  explicit JWQCrossInfoView(const uikit::Rect& frame = {});
  ~JWQCrossInfoView() override;

  // The one overlay of every chart, reset for a new session on each call
  // (it keeps its detail record, calendar, dot colours and width, and the
  // flashing dot).
  static std::shared_ptr<JWQCrossInfoView> iOSCrossInfoView();

  bool showValueLabel() const { return showValueLabel_; }
  void setShowValueLabel(bool v) { showValueLabel_ = v; }
  bool showCrossLine() const { return showCrossLine_; }
  void setShowCrossLine(bool v) { showCrossLine_ = v; }
  bool showDetailInfo() const { return showDetailInfo_; }
  // Redraws when switched on.
  void setShowDetailInfo(bool v);
  bool showDots() const { return showDots_; }
  void setShowDots(bool v) { showDots_ = v; }
  bool shouldReplaceVolumeWithTurnover() const { return shouldReplaceVolumeWithTurnover_; }
  void setShouldReplaceVolumeWithTurnover(bool v) { shouldReplaceVolumeWithTurnover_ = v; }
  // The market calendar that splits the item's time; calendars live for the process.
  const JQCalendar* calendar() const { return calendar_; }
  void setCalendar(const JQCalendar* c) { calendar_ = c; }
  JWQCrossDetailInfoItem& infoItem() { return infoItem_; }
  const JWQCrossDetailInfoItem& infoItem() const { return infoItem_; }

  const std::optional<std::string>& leftValue() const { return leftValue_; }
  void setLeftValue(std::optional<std::string> v) { leftValue_ = std::move(v); }
  const std::optional<std::string>& bottomValue() const { return bottomValue_; }
  void setBottomValue(std::optional<std::string> v) { bottomValue_ = std::move(v); }
  const std::optional<std::string>& rightValue() const { return rightValue_; }
  void setRightValue(std::optional<std::string> v) { rightValue_ = std::move(v); }
  double dot1Y() const { return dot1Y_; }
  void setDot1Y(double v) { dot1Y_ = v; }
  double dot2Y() const { return dot2Y_; }
  void setDot2Y(double v) { dot2Y_ = v; }
  double dotWidth() const { return dotWidth_; }
  void setDotWidth(double v) { dotWidth_ = v; }
  const std::optional<uikit::Color>& dot1Color() const { return dot1Color_; }
  void setDot1Color(std::optional<uikit::Color> c) { dot1Color_ = c; }
  const std::optional<uikit::Color>& dot2Color() const { return dot2Color_; }
  void setDot2Color(std::optional<uikit::Color> c) { dot2Color_ = c; }
  const std::optional<uikit::Color>& animateDotColor() const { return animateDotColor_; }
  uikit::Point crossPoint() const { return crossPoint_; }
  void setCrossPoint(uikit::Point p) { crossPoint_ = p; }
  uikit::Size leftValueSize() const { return leftValueSize_; }
  void setLeftValueSize(uikit::Size s) { leftValueSize_ = s; }
  uikit::Size bottomValueSize() const { return bottomValueSize_; }
  void setBottomValueSize(uikit::Size s) { bottomValueSize_ = s; }
  uikit::Size rightValueSize() const { return rightValueSize_; }
  void setRightValueSize(uikit::Size s) { rightValueSize_ = s; }
  uikit::Point animateDotPoint() const { return animateDotPoint_; }
  // Where a floating host may keep the cross-hair; the drawing does not read it.
  uikit::Rect restrictedRectInScreen() const { return restrictedRectInScreen_; }
  void setRestrictedRectInScreen(const uikit::Rect& r) { restrictedRectInScreen_ = r; }

  // Text attributes for hosts that style the panel's texts themselves. The
  // overlay draws with the chart theme's font and colours, so these offer
  // none: every answer is empty.
  static std::optional<uikit::TextStyle> textLabelAttributesWithType(int32_t type);
  static std::optional<uikit::TextStyle> headerTextAttributes();
  static std::optional<uikit::TextStyle> leftColumnTextAttributes();
  static std::optional<uikit::TextStyle> rightColumnTextAttributesWithType(int32_t type);

  // Shows the flashing dot at `point` (flipped space) and hides it after
  // `seconds` on the main queue's clock; a negative coordinate hides it now.
  // A dot armed again replaces the pending hide, so each dot shows for its
  // own full interval.
  void animateDotOnPoint(uikit::Point point, std::optional<uikit::Color> color, double seconds);
  void stopAnimateDot();
  bool isAnimateDotPending() const { return animateDotTimer_.isActive(); }

  void drawInContext(uikit::GraphicsContext& context) override;

  // --- geometry and texts ---
  // 80 × 112 for the K-line panel (0), 80 × 100 for the minute panel (1),
  // nothing for any other type.
  static uikit::Size suggestSizeWithCrossInfoType(int32_t type);
  // The panel in the flipped space of a view of `size`: at the top left of
  // the plotting area, or at the top right when the touch would lie under
  // or beside it.
  static uikit::Rect detailInfoItemRect(uikit::Size size, int32_t infoType, uikit::Size leftValueSize,
                                        uikit::Size rightValueSize, uikit::Point crossPoint);
  uikit::Rect detailInfoItemRect() const;
  // The area the lines run in (flipped space).
  uikit::Rect crossRect() const;
  // The texts, colours and places of the panel's rows.
  static DetailPanel detailPanel(const JWQCrossDetailInfoItem& item, bool replaceVolumeWithTurnover,
                                 const JQCalendar& calendar, const uikit::Rect& panelRect);
  // The row labels of a panel type, looked up once.
  static const std::vector<std::string>& aryLabel(int32_t infoType);
  // "周日" for 1 to "周六" for 7; "" otherwise.
  static std::string weekDayStringWithType(int weekday);
  // The bottom box's text of an item of a chart type.
  static std::string bottomValueStringWithTime(uint32_t time, int chartType, const JQCalendar& calendar);
  // The change rows: amount and percent with their colour class.
  static std::pair<std::string, std::string> changeTexts(uint32_t closePrice, uint32_t lastClosePrice,
                                                         ColorClass* colorClass);
  // The volume row ("1234.5万股") and its unit; the turnover row by that unit.
  static std::string volumeText(uint64_t volume, uint64_t* unit);
  static std::string turnoverText(uint64_t turnover, uint64_t volumeUnit);
  // The value boxes that are drawn: text set and a positive size, in the
  // order left, right, bottom.
  std::vector<ValueBox> valueBoxes() const;

 private:
  void drawValueLabels(uikit::GraphicsContext& context);
  void drawCrossLine(uikit::GraphicsContext& context, const uikit::Rect& cross);
  void drawDots(uikit::GraphicsContext& context);
  void drawDetailItem(uikit::GraphicsContext& context);
  void drawAnimateDot(uikit::GraphicsContext& context);

  bool showValueLabel_ = true;
  bool showCrossLine_ = false;
  bool showDetailInfo_ = false;
  bool showDots_ = false;
  bool shouldReplaceVolumeWithTurnover_ = false;
  const JQCalendar* calendar_ = nullptr;
  JWQCrossDetailInfoItem infoItem_;
  std::optional<std::string> leftValue_, bottomValue_, rightValue_;
  double dot1Y_ = -1;
  double dot2Y_ = -1;
  double dotWidth_ = 0;
  std::optional<uikit::Color> dot1Color_, dot2Color_, animateDotColor_;
  uikit::Point crossPoint_;
  uikit::Size leftValueSize_, bottomValueSize_, rightValueSize_;
  uikit::Point animateDotPoint_;
  uikit::Rect restrictedRectInScreen_;
  platform::Timer animateDotTimer_;
};
