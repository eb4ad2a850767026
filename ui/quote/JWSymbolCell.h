#pragma once

// One row of the watch list: the stock's name and code, its live price with
// a short rise or fall flash, market and position marks, and the value
// column. A left swipe slides in three buttons (drag, move to top, delete);
// only one row at a time shows them, and a tap on any row closes them. The
// row holds its stock's price subscription exactly while it holds the stock.
// Main thread only.

#include <memory>
#include <string>

#include "platform/NotificationCenter.h"
#include "platform/Observable.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/quote/WatchListAccess.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"

class JQStock;
class JWSymbolCell;
class JWSymbolTransformView;

// Posted by a row (the row is the notification's object): kKeyActionType.
inline constexpr const char* kNotifySymbolsCellResponse = "kNotifySymbolsCellResponse";
inline constexpr const char* kKeyActionType = "kKeyActionType";

class JWSymbolCellDelegate {
 public:
  virtual ~JWSymbolCellDelegate() = default;
  virtual void cellDidShowButtons(JWSymbolCell& cell) = 0;
  virtual void cellDidTouchedTopButton(JWSymbolCell& cell) = 0;
};

class JWSymbolCell : public JWAnoleTableViewCell, public uikit::GestureRecognizerDelegate {
 public:
  static constexpr const char* kIdentifier = "JWSymbolNormalCell";
  static constexpr int kActionTap = 0;
  static constexpr int kActionSwipe = 1;
  static constexpr int kActionTop = 3;
  static constexpr int kActionDelete = 4;

  JWSymbolCell();
  ~JWSymbolCell() override;

  void setDelegate(std::weak_ptr<JWSymbolCellDelegate> delegate) { delegate_ = std::move(delegate); }
  // Where the delete button removes the stock; the engine's unless the
  // list hands its own.
  void setWatchListAccess(watchlistaccess::Access access) { watchList_ = std::move(access); }
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  bool showButtons() const { return showButtons_; }
  // Tells the delegate, then slides the buttons in or out.
  void setShowButtons(bool show);
  void refreshViewState();
  void updatePositionIndicator();
  // The current user's real Hong Kong or US account holds some of `stock`
  // (a position of it with a quantity above 0).
  static bool userHoldsStock(const JQStock& stock);
  // "hk_symbol.png", "us_symbol.png" or none, by market.
  static std::string imageForMaketIndicator(const JQStock& stock);
  // The price text of a stock: two decimals for an index, three otherwise;
  // "停牌" while suspended.
  static std::string priceText(const JQStock& stock);

  // Shared by every row: the stock whose row shows its buttons, and whether
  // any row does.
  static const std::shared_ptr<JQStock>& openStock();
  static bool buttonsOpen();

  // Actions.
  void handleSwipGes();
  void handleTapGes();
  void handleTopButton();
  void handleDeleteButton();

  // Parts.
  uikit::Label* nameLabel() const { return nameLabel_.get(); }
  uikit::Label* codeLabel() const { return codeLabel_.get(); }
  uikit::Label* priceLabel() const { return priceLabel_.get(); }
  uikit::ImageView* colorImageView() const { return colorImageView_.get(); }
  uikit::ImageView* positionIndicator() const { return positionIndicator_.get(); }
  uikit::ImageView* marketIndicator() const { return marketIndicator_.get(); }
  JWSymbolTransformView* transformView() const { return transformView_.get(); }
  uikit::Button* dragButton() const { return dragButton_.get(); }
  uikit::Button* topButton() const { return topButton_.get(); }
  uikit::Button* deleteButton() const { return deleteButton_.get(); }

  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override;
  bool gestureRecognizerShouldRecognizeSimultaneously(uikit::GestureRecognizer& recognizer,
                                                      uikit::GestureRecognizer& other) override;
  void layoutSubviews() override;

 private:
  void handleNotify(const platform::Notification& notification);
  void priceChanged(const platform::ObservedChange& change);
  void makeButtons();
  void dropButtons();
  void postAction(int action);
  void applyOpenState();

  std::weak_ptr<JWSymbolCellDelegate> delegate_;
  watchlistaccess::Access watchList_;
  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<uikit::Label> nameLabel_;
  std::shared_ptr<uikit::Label> codeLabel_;
  std::shared_ptr<uikit::Label> priceLabel_;
  std::shared_ptr<uikit::ImageView> colorImageView_;
  std::shared_ptr<uikit::ImageView> positionIndicator_;
  std::shared_ptr<uikit::ImageView> marketIndicator_;
  std::shared_ptr<JWSymbolTransformView> transformView_;
  std::shared_ptr<uikit::Button> dragButton_;
  std::shared_ptr<uikit::Button> topButton_;
  std::shared_ptr<uikit::Button> deleteButton_;
  std::shared_ptr<uikit::GestureRecognizer> swipe_;
  std::shared_ptr<uikit::GestureRecognizer> tap_;
  bool showButtons_ = false;
  platform::ObserverToken priceObservation_;
  platform::ObserverToken accountObservation_;
  platform::ObserverToken usAccountObservation_;
  platform::ObserverToken cellNotice_;
  platform::ObserverToken accountNotice_;
  platform::ObserverToken themeNotice_;
};
