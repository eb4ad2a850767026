#pragma once

// The drawn rows of the dark lists: a flat fill, a lighter fill while the row
// is touched or selected (or is a tall row), and a 0.5-point hairline along
// the bottom. The rows draw their state themselves, so they show no
// selection background of the toolkit's. Main thread only.
//
// JWTableCellBackgroundView  background view of the order and position rows
// JWTableViewCell            base of the trade-tick and trade rows; noDataCell()
// JWAnoleTableViewCell       base of the watch-list, search, news and warrant rows
// JWAnoleTableViewCellNoSeparator  rows without hairline that never stay selected
// JWPopoverTableViewCell     a row of the warrant finder's pop-over lists

#include <memory>
#include <string>

#include "ui/uikit/TableView.h"
#include "ui/uikit/TableViewCell.h"

namespace jwcell {

// The row colours shared by every drawn row.
uikit::Color rowFill();
uikit::Color activeFill();
uikit::Color hairlineColor();
inline constexpr double kHairline = 0.5;
// Rows taller than this draw in the active fill even when idle.
inline constexpr double kTallRow = 70;

// The fill over `bounds`, then the hairline along its bottom edge.
void drawRow(uikit::GraphicsContext& context, const uikit::Rect& bounds, const uikit::Color& fill, bool hairline);

// A section-header look for a plain cell: the title image behind it and its
// plain labels in bold 16 (nothing in the screens uses it).
void setHeaderCellBackgroundImageAndTitle(uikit::TableViewCell& cell);

}  // namespace jwcell

class JWTableCellBackgroundView : public uikit::View {
 public:
  explicit JWTableCellBackgroundView(const uikit::Rect& frame = {});
  bool highlighted() const { return highlighted_; }
  // Does not redraw by itself.
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  bool highlighted_ = false;
};

class JWTableViewCell : public uikit::TableViewCell {
 public:
  explicit JWTableViewCell(std::string reuseIdentifier = {});

  // The one row of a list with nothing to show: "暂无相关数据", centred.
  static std::shared_ptr<JWTableViewCell> noDataCell();
  static constexpr const char* kNoDataIdentifier = "JWNoDataCell";
  // The same, taken from the table's pool of `identifier` when it holds one.
  // A caller that restyles it passes an identifier of its own.
  static std::shared_ptr<JWTableViewCell> noDataCell(uikit::TableView& table,
                                                     const std::string& identifier = kNoDataIdentifier);
  // The same row where the list could not be loaded, so a failure does not
  // read as an empty answer.
  static constexpr const char* kLoadFailedText = "加载失败，请稍后重试";
  static std::shared_ptr<JWTableViewCell> loadFailedCell();
  // The same, taken from the table's pool of no-data rows.
  static std::shared_ptr<JWTableViewCell> loadFailedCell(uikit::TableView& table);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  // Keeps the content full-width and the text label centred.
  void layoutSubviews() override;

 private:
  static std::shared_ptr<JWTableViewCell> noDataStyle(std::shared_ptr<JWTableViewCell> cell);
};

class JWAnoleTableViewCell : public uikit::TableViewCell {
 public:
  explicit JWAnoleTableViewCell(std::string reuseIdentifier = {});
  void setHighlighted(bool highlighted, bool animated = false) override;
  void setSelected(bool selected, bool animated = false) override;
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
};

class JWAnoleTableViewCellNoSeparator : public uikit::TableViewCell {
 public:
  explicit JWAnoleTableViewCellNoSeparator(std::string reuseIdentifier = {});
  bool enableShowHighlighted() const { return enableShowHighlighted_; }
  void setEnableShowHighlighted(bool enable) { enableShowHighlighted_ = enable; }
  void setHighlighted(bool highlighted, bool animated = false) override;
  // Such a row never stays selected.
  void setSelected(bool selected, bool animated = false) override;
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  bool enableShowHighlighted_ = false;
};

class JWPopoverTableViewCell : public uikit::TableViewCell {
 public:
  explicit JWPopoverTableViewCell(std::string reuseIdentifier = {});
  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  // Where the text is drawn; (0, 0) stands for (10, 6).
  uikit::Point textLeftEdgeInset() const { return textLeftEdgeInset_; }
  void setTextLeftEdgeInset(uikit::Point inset);
  // The point the text is drawn at now.
  uikit::Point textOrigin() const;
  void setHighlighted(bool highlighted, bool animated = false) override;
  void setSelected(bool selected, bool animated = false) override;
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  std::string text_;
  uikit::Point textLeftEdgeInset_;
};
