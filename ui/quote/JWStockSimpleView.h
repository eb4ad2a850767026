#pragma once

// The key-figure grid of the quote screen's top part: up to ten label and
// value cells in three columns, chosen by the kind of security when the stock
// is set, and redrawn on every change of the stock's quote snapshot. Index
// futures also follow the index "800000" to show their premium. Observing the
// snapshot is the stock's snapshot subscription; the host passes none when it
// goes away. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/uikit/View.h"

class JQStock;

// One cell: where its value comes from and the label drawn before it.
struct JWStockSimpleCell {
  std::string keyPath;
  std::string label;
  friend bool operator==(const JWStockSimpleCell&, const JWStockSimpleCell&) = default;
};

class JWStockSimpleView : public uikit::View {
 public:
  enum class Kind { Stock, Warrant, BullBear, HengSengIndex, IndexFutures };

  // What one cell shows. No text: only the label is drawn.
  struct CellValue {
    std::string label;
    std::optional<std::string> text;
    uikit::Color color;
    bool dateFont = false;
  };

  explicit JWStockSimpleView(const uikit::Rect& frame = {});
  ~JWStockSimpleView() override;

  // The same stock again changes nothing; none ends every observation.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // The index "800000", held while index futures are shown.
  const std::shared_ptr<JQStock>& hengzhiStock() const { return hengzhiStock_; }
  const std::vector<JWStockSimpleCell>& contents() const { return contents_; }

  // The premium of index futures over the index, in whole index points:
  // the label ("高   水:" or "低   水:"), the text, and its colour. Without the
  // index there is nothing to compare with: the label alone.
  static CellValue premiumOfFutures(const JQStock& futures, const JQStock* index);

  // The cell at `index` as it reads now.
  CellValue valueAtIndex(std::size_t index) const;
  // Where the cell at `index` starts: three columns, rows 17 points apart.
  static uikit::Point pointForIndex(std::size_t index);
  static Kind kindOfStock(const JQStock* stock);
  static std::vector<JWStockSimpleCell> cellsForKind(Kind kind);

  // Where the value of a cell labelled `label` that starts at `point` is
  // drawn, and in what font: it keeps to its column (up to the next one, or
  // the view's edge), shrinking to as little as 0.7 of its size to fit.
  struct ValuePlacement {
    uikit::Rect rect;
    uikit::Font font;
  };
  ValuePlacement valuePlacement(const CellValue& value, uikit::Point point) const;

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  void drawKeyPathAtIndex(uikit::GraphicsContext& context, std::size_t index, uikit::Point point);

 private:
  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JQStock> hengzhiStock_;
  std::vector<JWStockSimpleCell> contents_;
  platform::ObserverToken simpleObservation_;
  platform::ObserverToken indexObservation_;
};
