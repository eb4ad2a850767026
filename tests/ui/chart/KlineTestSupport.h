#pragma once

// Helpers of the K-line tests: a graphics context that records what is
// drawn (paths with their colours, rectangles, texts), a data source that
// hands the panes items and positions directly, K-line bars with indicator
// values, and tick tables in the application data.

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/chart/JQIndicatorItem.h"
#include "engine/chart/JQIndicatorSettingController.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "ui/chart/JWQKlineIndicatorView.h"
#include "ui/chart/JWQKlineMainView.h"
#include "ui/uikit/GraphicsContext.h"

namespace klinetest {

// The shared indicator settings back at the class defaults: nothing is
// stored in the test process's fresh database, but a test may have switched
// lines off.
inline void useDefaultIndicatorSettings() {
  for (int type = 1; type <= 12; ++type)
    JQIndicatorSettingController::shareInstance()->getIndicatorSettingOfType(type)->resetParamaters();
}

// Everything a drawing pass did, in order.
class RecordingContext : public uikit::GraphicsContext {
 public:
  enum class Kind { FillRect, StrokeRect, FillPath, StrokePath, Text, Image, Gradient };
  struct Op {
    Kind kind;
    uikit::Path path;
    uikit::Rect rect;
    uikit::Color stroke, fill;
    double lineWidth = 1;
    std::string text;
    uikit::AffineTransform transform;
    bool antialias = true;
    uikit::Font font = uikit::Font::systemFont(17);
  };

  void save() override { stack_.push_back(state_); }
  void restore() override {
    if (stack_.empty()) {
      ++unbalancedRestores;
      return;
    }
    state_ = stack_.back();
    stack_.pop_back();
  }
  void concatTransform(const uikit::AffineTransform& t) override { state_.transform = t.concat(state_.transform); }
  uikit::AffineTransform currentTransform() const override { return state_.transform; }
  void setAlpha(double a) override { state_.alpha = a; }
  double alpha() const override { return state_.alpha; }
  void beginTransparencyLayer(double) override {}
  void endTransparencyLayer() override {}
  void setFillColor(const uikit::Color& c) override { state_.fill = c; }
  void setStrokeColor(const uikit::Color& c) override { state_.stroke = c; }
  void setLineWidth(double w) override { state_.lineWidth = w; }
  void setLineDash(double, const std::vector<double>&) override {}
  void setLineCap(uikit::LineCap) override {}
  void setLineJoin(uikit::LineJoin) override {}
  void setShouldAntialias(bool on) override { state_.antialias = on; }
  bool shouldAntialias() const override { return state_.antialias; }
  void fillRect(const uikit::Rect& r) override { add(Kind::FillRect, {}, r, {}); }
  void strokeRect(const uikit::Rect& r) override { add(Kind::StrokeRect, {}, r, {}); }
  void fillPath(const uikit::Path& p, bool) override { add(Kind::FillPath, p, {}, {}); }
  void strokePath(const uikit::Path& p) override { add(Kind::StrokePath, p, {}, {}); }
  void clipToRect(const uikit::Rect&) override {}
  void clipToPath(const uikit::Path&) override {}
  void drawLinearGradient(const std::vector<uikit::GradientStop>&, uikit::Point, uikit::Point) override {
    add(Kind::Gradient, {}, {}, {});
  }
  void drawRadialGradient(const std::vector<uikit::GradientStop>&, uikit::Point, double) override {
    add(Kind::Gradient, {}, {}, {});
  }
  void drawImage(const uikit::Image&, const uikit::Rect& r) override { add(Kind::Image, {}, r, {}); }
  void drawText(const std::string& text, const uikit::Rect& r, const uikit::TextStyle& style) override {
    add(Kind::Text, {}, r, text);
    ops.back().font = style.font;
  }
  // Texts wider in their font than their box (a point spare on either side).
  std::vector<std::string> textsWiderThanTheirBox() const {
    std::vector<std::string> out;
    for (const auto& op : ops)
      if (op.kind == Kind::Text && op.font.sizeOfText(op.text).width > op.rect.width() - 2 + 1e-9)
        out.push_back(op.text);
    return out;
  }

  std::vector<Op> ops;
  int unbalancedRestores = 0;
  size_t depth() const { return stack_.size(); }

  // Path operations (fills and strokes), the ones that cost per call.
  size_t pathCalls() const {
    size_t n = 0;
    for (const auto& op : ops) n += op.kind == Kind::FillPath || op.kind == Kind::StrokePath;
    return n;
  }
  std::vector<const Op*> strokesIn(const uikit::Color& c) const {
    std::vector<const Op*> out;
    for (const auto& op : ops)
      if (op.kind == Kind::StrokePath && op.stroke == c) out.push_back(&op);
    return out;
  }
  std::vector<const Op*> fillsIn(const uikit::Color& c) const {
    std::vector<const Op*> out;
    for (const auto& op : ops)
      if (op.kind == Kind::FillPath && op.fill == c) out.push_back(&op);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& op : ops)
      if (op.kind == Kind::Text) out.push_back(op.text);
    return out;
  }
  // Every coordinate of every path is finite.
  bool allFinite() const {
    for (const auto& op : ops)
      for (const auto& e : op.path.elements())
        for (const auto& p : {e.p1, e.p2, e.p3})
          if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
  }

 private:
  struct State {
    uikit::AffineTransform transform;
    double alpha = 1;
    uikit::Color fill, stroke;
    double lineWidth = 1;
    bool antialias = true;
  };
  void add(Kind kind, const uikit::Path& p, const uikit::Rect& r, const std::string& text) {
    ops.push_back({kind, p, r, state_.stroke, state_.fill, state_.lineWidth, text, state_.transform, state_.antialias,
                   uikit::Font::systemFont(17)});
  }
  State state_;
  std::vector<State> stack_;
};

// The rectangles a path was made of (each a move, three lines and a close).
inline std::vector<uikit::Rect> rectsOf(const uikit::Path& path) {
  using K = uikit::Path::Kind;
  std::vector<uikit::Rect> out;
  const auto& e = path.elements();
  for (size_t i = 0; i + 4 < e.size(); ++i) {
    if (e[i].kind == K::MoveTo && e[i + 1].kind == K::LineTo && e[i + 2].kind == K::LineTo &&
        e[i + 3].kind == K::LineTo && e[i + 4].kind == K::Close) {
      const auto a = e[i].p1, c = e[i + 2].p1;
      out.push_back({a.x, a.y, c.x - a.x, c.y - a.y});
      i += 4;
    }
  }
  return out;
}

// The segments of a path of move-line pairs.
struct Segment {
  uikit::Point from, to;
};
inline std::vector<Segment> segmentsOf(const uikit::Path& path) {
  using K = uikit::Path::Kind;
  std::vector<Segment> out;
  const auto& e = path.elements();
  for (size_t i = 0; i + 1 < e.size(); ++i)
    if (e[i].kind == K::MoveTo && e[i + 1].kind == K::LineTo) out.push_back({e[i].p1, e[i + 1].p1});
  return out;
}

// The points of a polyline (a move, then lines).
inline std::vector<uikit::Point> pointsOf(const uikit::Path& path) {
  std::vector<uikit::Point> out;
  for (const auto& e : path.elements())
    if (e.kind == uikit::Path::Kind::MoveTo || e.kind == uikit::Path::Kind::LineTo) out.push_back(e.p1);
  return out;
}

inline size_t subpathCount(const uikit::Path& path) {
  size_t n = 0;
  for (const auto& e : path.elements()) n += e.kind == uikit::Path::Kind::MoveTo;
  return n;
}

// A bar of the given prices (thousandths).
inline std::shared_ptr<JQKLineItem> bar(uint32_t open, uint32_t close, uint32_t high, uint32_t low, uint64_t volume = 0,
                                        uint32_t time = 0) {
  auto k = std::make_shared<JQKLineItem>();
  k->setOpenPrice(open);
  k->setPrice(close);
  k->setHighestPrice(high);
  k->setLowestPrice(low);
  k->setVolume(volume);
  k->setTime(time);
  return k;
}

// A placeholder of a time still to come.
inline std::shared_ptr<JQSnapshotItem> future(uint32_t time = 0) {
  auto f = std::make_shared<JQSnapshotItem>();
  f->setItemType(JQChartDataItemTypeFuture);
  f->setTime(time);
  return f;
}

inline void setValues(JQSnapshotItem& item, int type, const std::vector<double>& values) {
  auto v = std::make_shared<JQIndicatorItem>();
  v->setAryValue(values);
  item.dicIndicatorItems()[static_cast<unsigned>(type)] = v;
}

constexpr double kNo = kJQIndicatorNoValueDouble;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Items and positions handed straight to the panes.
class FakeSource : public JWQKlineMainViewDataSource, public JWQKlineIndicatorViewDataSource {
 public:
  JQChartItems items;
  std::vector<double> xs;
  double display = 5, gap = 1, pitch = 6;
  bool risingUp = true;
  int32_t overlay = 0;
  std::shared_ptr<JQStock> theStock;
  uint32_t leftPrice = 0;

  // n positions `pitch` apart, centred in their slots.
  void placeEvenly() {
    xs.clear();
    for (size_t i = 0; i < items.size(); ++i) xs.push_back(pitch * (static_cast<double>(i) + 0.5));
  }

  const JQChartItems& aryCachedVisibleItems() const override { return items; }
  const std::vector<double>& aryItemCenterX() const override { return xs; }
  double itemDisplayWidth() const override { return display; }
  double itemGap() const override { return gap; }
  double itemWidth() const override { return pitch; }
  bool isStockRisingUp() const override { return risingUp; }
  int32_t mainViewIndicatorType() const override { return overlay; }
  std::shared_ptr<JQStock> stock() const override { return theStock; }
  bool showPriceLine() const override { return false; }
  int32_t chartType() const override { return 2; }
  uint32_t theLeftInvisibleItemPrice() const override { return leftPrice; }
};

// Tick tables under their keys: {key, [(upper bound, tick), ...]}.
inline void setTickTables(const std::vector<std::pair<int, std::vector<std::pair<uint32_t, uint32_t>>>>& tables) {
  auto json = std::make_shared<nlohmann::json>(nlohmann::json::object());
  for (const auto& [key, bands] : tables) {
    auto list = nlohmann::json::array();
    for (const auto& [upper, tick] : bands) list.push_back({{"price", upper}, {"diff", tick}});
    (*json)[std::to_string(key)] = list;
  }
  JQAppData::shareInstance()->setSpreads(json);
}

// The Hong Kong table's first bands (thousandths).
inline std::vector<std::pair<uint32_t, uint32_t>> hongKongBands() {
  return {{250, 1}, {500, 5}, {10000, 10}, {20000, 20}, {100000, 50}, {200000, 100}, {500000, 200}, {1000000, 500},
          {2000000, 1000}, {5000000, 2000}, {9995000, 5000}};
}

}  // namespace klinetest
