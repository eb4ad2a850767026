/*
 * Draws the strip above a chart pane and manages the text fields laid over it. The setters store
 * titles, names and colours and touch fields that already exist; updateHeaderLayout throws the
 * title, name and value fields away and builds them again from the stored values, so it has to run
 * before new fields appear. The status fields are separate: setHasQuoteStatusLabel makes them and
 * observes the application data, and a change travels through quoteStatusChanged to the main
 * queue, where updateQuoteStatusWithType reads the current value again and writes the text.
 */
#include "ui/chart/JWQChartHeaderView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JQAppData.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQUserData.h"
#include "platform/MainQueue.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWTheme.h"
#include "ui/uikit/Localization.h"

using uikit::Color;
using uikit::Rect;

namespace {
constexpr double kFieldHeight = 10;
constexpr double kInset = 6;
// Names that cannot be measured get a taller, fixed field.
constexpr double kUnmeasuredNameWidth = 30;
constexpr double kUnmeasuredNameHeight = 18;
// Width of a value field when the name alone is wider than buttonWidth_ and leaves it no room.
constexpr double kWideNameValueWidth = 70;
// The index is the type handed to quoteStatusChanged, so the order has to match the cases in
// updateQuoteStatusWithType.
const std::string kQuoteKeyPaths[] = {JQAppData::kServerTimeKey, JQAppData::kMarketStateStringKey,
                                      platform::keyPath(JQAppData::kUserKey, JQUserData::kQuoteStateKey)};
}  // namespace

// ---- the plain header ----

Rect JWQChartHeaderView::suggestedHeaderFrameInBounds(const Rect& bounds) { return {0, 0, bounds.width(), kHeight}; }

JWQChartHeaderView::JWQChartHeaderView(const Rect& frame) : JWQChartAbstractView(frame) {}

void JWQChartHeaderView::drawInContext(uikit::GraphicsContext& context) {
  const auto& theme = JWTheme::currentTheme();
  const Rect b = bounds();
  // The fill goes first; painted after the border it would cover the border's inner half.
  context.setFillColor(theme.chartStatusBarColor());
  context.fillRect(b);
  context.setLineWidth(1);
  context.setStrokeColor(theme.chartRectStrokeColor());
  context.strokeRect(b);
}

// ---- the indicator header ----

std::shared_ptr<JWQChartIndicatorHeaderView> JWQChartIndicatorHeaderView::withParentViewBounds(const Rect& bounds) {
  return std::make_shared<JWQChartIndicatorHeaderView>(suggestedHeaderFrameInBounds(bounds));
}

JWQChartIndicatorHeaderView::JWQChartIndicatorHeaderView(const Rect& frame) : JWQChartHeaderView(frame) {}

// The observation callbacks hold a plain this, so the observations are dropped while all members
// still exist.
JWQChartIndicatorHeaderView::~JWQChartIndicatorHeaderView() { stopObservingQuoteStatus(); }

std::optional<double> JWQChartIndicatorHeaderView::measuredWidth(const std::string& text) {
  const double w = JWTheme::currentTheme().chartHeaderFont().sizeOfText(text).width;
  // Nothing tells the layout to fall back to a fixed frame. Both limits are excluded: a width of
  // exactly 0 or 400 counts as unmeasured.
  if (w > 0 && w < 400) return w;
  return std::nullopt;
}

JWQChartIndicatorHeaderView::Field JWQChartIndicatorHeaderView::makeField(const Rect& frame, const std::string& text,
                                                                         const Color& color,
                                                                         uikit::TextAlignment alignment) {
  // The field is already in the view tree when it is returned, so whoever replaces it has to call
  // removeFromSuperview before dropping the pointer.
  auto field = std::make_shared<uikit::Label>(frame);
  field->setFont(JWTheme::currentTheme().chartHeaderFont());
  field->setTextColor(color);
  field->setTextAlignment(alignment);
  field->setText(text);
  // Fixed-width fields shrink their text rather than cut it.
  field->setAdjustsFontSizeToFitWidth(true);
  field->setMinimumScaleFactor(0.6);
  field->setUserInteractionEnabled(false);
  addSubview(field);
  return field;
}

void JWQChartIndicatorHeaderView::setTitle1(std::optional<std::string> title) {
  title1_ = std::move(title);
  // Without a field the title is just stored until the next updateHeaderLayout. An existing field
  // keeps its frame, so a longer text is shrunk, not given more room.
  if (!lblTitle1_) return;
  if (title1_) {
    lblTitle1_->setText(*title1_);
    lblTitle1_->setTextColor(title1Color_);
  } else {
    lblTitle1_->removeFromSuperview();
    lblTitle1_.reset();
  }
}

void JWQChartIndicatorHeaderView::setTitle2(std::optional<std::string> title) {
  title2_ = std::move(title);
  if (!lblTitle2_) return;
  if (title2_) {
    lblTitle2_->setText(*title2_);
    lblTitle2_->setTextColor(title2Color_);
  } else {
    lblTitle2_->removeFromSuperview();
    lblTitle2_.reset();
  }
}

void JWQChartIndicatorHeaderView::setTitle1Color(std::optional<Color> color) {
  title1Color_ = color.value_or(Color::whiteColor());
  if (lblTitle1_) lblTitle1_->setTextColor(title1Color_);
}

void JWQChartIndicatorHeaderView::setTitle2Color(std::optional<Color> color) {
  title2Color_ = color.value_or(Color::whiteColor());
  if (lblTitle2_) lblTitle2_->setTextColor(title2Color_);
}

void JWQChartIndicatorHeaderView::removeNameFields() {
  for (auto& f : aryButton_) f->removeFromSuperview();
  aryButton_.clear();
}

void JWQChartIndicatorHeaderView::setAryButtonTitle(const std::vector<std::string>& titles) {
  if (titles.empty()) {
    removeNameFields();
    return;
  }
  aryButtonTitle_ = titles;
  // A list of another length is stored but leaves the fields alone; updateHeaderLayout then makes
  // the right number of them.
  if (aryButton_.size() == titles.size())
    for (size_t i = 0; i < titles.size(); ++i) aryButton_[i]->setText(titles[i]);
}

void JWQChartIndicatorHeaderView::setAryButtonTitleColor(const std::vector<Color>& colors) {
  if (colors.empty()) {
    removeNameFields();
    return;
  }
  aryButtonTitleColor_ = colors;
  // Both lists must match, because one colour serves the name and the value of a line.
  if (aryButton_.size() == colors.size() && aryButtonDetailLabel_.size() == colors.size()) {
    for (size_t i = 0; i < colors.size(); ++i) {
      aryButton_[i]->setTextColor(colors[i]);
      aryButtonDetailLabel_[i]->setTextColor(colors[i]);
    }
  }
}

void JWQChartIndicatorHeaderView::setAryButtonStatus(const std::vector<int>& status) {
  aryButtonStatus_ = status;
  // The status is applied to the fields that exist now. Fields made by a later updateHeaderLayout
  // do not take it over, so it is set after the layout.
  if (status.empty() || status.size() != aryButton_.size()) return;
  for (size_t i = 0; i < status.size(); ++i) {
    aryButton_[i]->setUserInteractionEnabled(status[i] != 0);
    if (i < aryButtonDetailLabel_.size()) aryButtonDetailLabel_[i]->setHidden(status[i] == 0);
  }
}

void JWQChartIndicatorHeaderView::updateButtonDetailLabelWithValue(const std::optional<std::vector<std::string>>& values) {
  if (!values) {
    for (auto& f : aryButtonDetailLabel_) f->setText("");
    return;
  }
  if (values->size() != aryButtonDetailLabel_.size()) return;
  for (size_t i = 0; i < values->size(); ++i) aryButtonDetailLabel_[i]->setText((*values)[i]);
}

void JWQChartIndicatorHeaderView::updateHeaderLayout() {
  const double H = bounds().height();
  // A strip 14 high gives (14 - 10) / 2 = 2; a strip lower than a field gives 0, not a negative
  // offset.
  const double centredY = std::max(0.0, (H - kFieldHeight) / 2);
  removeNameFields();
  for (auto& f : aryButtonDetailLabel_) f->removeFromSuperview();
  aryButtonDetailLabel_.clear();
  if (lblTitle1_) lblTitle1_->removeFromSuperview();
  if (lblTitle2_) lblTitle2_->removeFromSuperview();
  lblTitle1_.reset();
  lblTitle2_.reset();

  if (title1_) {
    const auto w = measuredWidth(*title1_);
    // An unmeasured title gets a field titleWidth_ wide and 20 high from the top edge, without
    // centring.
    const Rect frame = w ? Rect{kInset, centredY, *w, kFieldHeight} : Rect{kInset, 0, titleWidth_, 20};
    lblTitle1_ = makeField(frame, *title1_, title1Color_);
  }
  if (title2_) {
    const double first = lblTitle1_ ? lblTitle1_->frame().width() : titleWidth_;
    // titleWidth_ is the least room for the first title, so short titles do not shift the second.
    // With a first title 50 wide and titleWidth_ 80, x is 6 + 80 + 6 = 92; with one 100 wide it is
    // 112.
    const double x = kInset + std::max(first, titleWidth_) + kInset;
    Rect frame;
    if (auto w = measuredWidth(*title2_)) {
      frame = {x, centredY, std::max(*w, titleWidth_), kFieldHeight};
    } else if (lblTitle1_) {
      // An unmeasured second title takes the size and height of the first, so the two stay on one
      // line.
      const Rect t1 = lblTitle1_->frame();
      frame = {x, t1.y(), t1.width(), t1.height()};
    } else {
      frame = {x, 0, titleWidth_, 20};
    }
    lblTitle2_ = makeField(frame, *title2_, title2Color_);
  }

  double x = kInset;
  double y = centredY;
  const Field& lastTitle = lblTitle2_ ? lblTitle2_ : lblTitle1_;
  if (lastTitle) {
    const double edge = lastTitle->frame().maxX();
    // The names start at buttonWidth_ at the earliest. A single title 50 wide ends at 56, so they
    // start at 80; a last title ending at 172 pushes them to 178.
    x = edge > buttonWidth_ ? edge + kInset : buttonWidth_;
    y = lastTitle->frame().y();
  } else if (!aryButtonTitle_.empty()) {
    // Without titles the first name decides the height at which all pairs start.
    y = measuredWidth(aryButtonTitle_.front()) ? centredY : 0;
  }

  const Color fallback = JWTheme::currentTheme().chartValueNormalColor0();
  for (size_t i = 0; i < aryButtonTitle_.size(); ++i) {
    const auto measured = measuredWidth(aryButtonTitle_[i]);
    const double w = measured ? *measured : kUnmeasuredNameWidth;
    const double h = measured ? kFieldHeight : kUnmeasuredNameHeight;
    const Color color = i < aryButtonTitleColor_.size() ? aryButtonTitleColor_[i] : fallback;
    // Names and values are added in step, so the same index in both lists belongs to one indicator
    // line.
    aryButton_.push_back(makeField({x, y, w, h}, aryButtonTitle_[i], color));
    // A pair normally takes buttonWidth_ in all: with 80, a name 30 wide leaves 50 for the value.
    // A name 95 wide would leave -15, so the value gets 70 and the pair takes 165.
    double valueWidth = buttonWidth_ - w;
    if (valueWidth < 0) valueWidth = kWideNameValueWidth;
    aryButtonDetailLabel_.push_back(makeField({x + w, y, valueWidth, h}, "", color));
    x += w + valueWidth;
  }
}

// ---- status fields ----

void JWQChartIndicatorHeaderView::stopObservingQuoteStatus() {
  quoteObservations_.clear();
  didObserveQuoteKeyPath_ = false;
}

void JWQChartIndicatorHeaderView::setHasQuoteStatusLabel(bool has) {
  hasQuoteStatusLabel_ = has;
  // Old observations go first; otherwise a second call would add another set to them and each
  // change would be handled twice.
  if (didObserveQuoteKeyPath_) stopObservingQuoteStatus();
  if (!has) return;
  const double W = bounds().width();
  const double y = (bounds().height() - kFieldHeight) / 2;
  const Color color = JWTheme::currentTheme().chartValueNormalColor0();
  for (Field* f : {&lblServerTime_, &lblMarketStatus_, &lblQuoteStatus_})
    if (*f) (*f)->removeFromSuperview();
  // The three fields sit side by side, counted from the right edge. With W = 375 the quote notice
  // spans 177 to 247, the market state 247 to 285 and the server time 285 to 371.
  lblServerTime_ = makeField({W - 90, y, 86, kFieldHeight}, "", color, uikit::TextAlignment::Right);
  lblMarketStatus_ = makeField({W - 128, y, 38, kFieldHeight}, "", color, uikit::TextAlignment::Center);
  lblQuoteStatus_ = makeField({W - 198, y, 70, kFieldHeight}, "", color, uikit::TextAlignment::Center);
  // Observing starts last, because quoteStatusChanged does nothing without the flag and
  // updateQuoteStatusWithType does nothing without the field.
  auto* data = JQAppData::shareInstance();
  for (int type = 0; type < 3; ++type) {
    quoteObservations_.push_back(data->observe(kQuoteKeyPaths[type],
                                               platform::ObservingOptions::New | platform::ObservingOptions::Initial,
                                               [this, type](const platform::ObservedChange&) { quoteStatusChanged(type); }));
  }
  didObserveQuoteKeyPath_ = true;
}

void JWQChartIndicatorHeaderView::quoteStatusChanged(int type) {
  if (!hasQuoteStatusLabel_) return;
  // The change itself is ignored and just its type is passed on, so an update that waited in the
  // queue shows the value current when it runs.
  auto main = platform::mainQueue();
  if (main->isCurrent()) {
    updateQuoteStatusWithType(type);
    return;
  }
  // The queued block can outlive the header, so it holds a weak pointer and does nothing once the
  // header is gone.
  std::weak_ptr<uikit::View> weak = weak_from_this();
  main->async([weak, type] {
    if (auto self = weak.lock()) static_cast<JWQChartIndicatorHeaderView&>(*self).updateQuoteStatusWithType(type);
  });
}

void JWQChartIndicatorHeaderView::updateQuoteStatusWithType(int type) {
  auto* data = JQAppData::shareInstance();
  switch (type) {
    case 0: {
      if (!lblServerTime_) return;
      std::string text;
      if (const auto t = data->serverTime()) {
        // Made for the first server time and kept, so the format is set up once and not on every
        // tick.
        if (!serverTimeFormatter_) {
          serverTimeFormatter_ = std::make_unique<JQHKTDateFormatter>();
          serverTimeFormatter_->setDateFormat("yyyy/MM/dd HH:mm:ss");
        }
        // Fractions of a second are dropped downwards, 12.9 becoming 12. A time that does not
        // convert leaves the text empty.
        if (const auto seconds = chartnum::truncateTo<int64_t>(std::floor(*t)))
          text = serverTimeFormatter_->stringFromDate(*seconds);
      }
      lblServerTime_->setText(text);
      break;
    }
    case 1:
      if (lblMarketStatus_) lblMarketStatus_->setText(data->marketStateString().value_or(""));
      break;
    case 2:
      if (lblQuoteStatus_) {
        const auto user = data->user();
        // Without a user, or with undelayed quotes, the text is emptied; the field itself stays.
        lblQuoteStatus_->setText(user && user->isQuoteServerDelay() ? uikit::localized("行情延时15分钟") : "");
        lblQuoteStatus_->setTextColor(JWTheme::currentTheme().chartValueNormalColor0());
      }
      break;
    default:
      break;
  }
}
