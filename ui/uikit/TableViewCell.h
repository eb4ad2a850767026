#pragma once

// A row of a table: a content view with a text label, an optional detail
// label and image, a reuse identifier, and highlighted and selected states
// shown with the selected background.

#include <memory>
#include <string>

#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"

namespace uikit {

enum class TableViewCellSelectionStyle { None, Blue, Gray };

class TableViewCell : public View {
 public:
  explicit TableViewCell(std::string reuseIdentifier = {});

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  View* contentView() const { return contentView_.get(); }
  Label* textLabel();
  Label* detailTextLabel();
  ImageView* imageView();

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style);
  void setBackgroundView(std::shared_ptr<View> view);
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  // Called before the table hands the cell out again.
  virtual void prepareForReuse();

  // Editing mode, set by the table. A cell whose row the data source lets
  // move shows its reorder control on the right while editing; a subclass may
  // move or restyle the control in its own layout.
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated = false);
  bool showsReorderControl() const { return showsReorderControl_; }
  void setShowsReorderControl(bool shows);
  // Created on first use; the table drags the row by it.
  View* reorderControl();
  static constexpr double kReorderControlWidth = 44;

  void layoutSubviews() override;

 private:
  void showSelection();

  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  std::shared_ptr<View> reorderControl_;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  bool showsReorderControl_ = false;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
};

}  // namespace uikit
